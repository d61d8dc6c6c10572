#include "http/client/multiplexed_session.h"

#include <sys/eventfd.h>

#include "base/text.h"
#include "http/client/connection_settings.h"
#include "http/client/multiplexer.h"

namespace veltrane::http {
namespace {

// What a multiplexer's thread receives for a caller before it holds back. Ample, since libcurl 7.88
// may keep back the end of an HTTP/2 answer that ends while it is held back.
constexpr size_t kMostWaitingBytes = 1024 * 1024;

}  // namespace

Result<std::unique_ptr<MultiplexedSession>> MultiplexedSession::Create(
    std::shared_ptr<Multiplexer> multiplexer) {
  if (!CurlReady()) return Fail("cannot set up an HTTP connection");
  std::unique_ptr<MultiplexedSession> session(new MultiplexedSession(multiplexer->endpoint()));
  if (session->easy() == nullptr) {
    return Fail("cannot set up an HTTP connection");
  }
  Arrivals& arrivals = session->arrivals_;
  arrivals.multiplexer = std::move(multiplexer);
  arrivals.signal = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!arrivals.signal) return FailSystem("eventfd", errno);
  session->ApplyEndpoint();
  curl_easy_setopt(session->easy(), CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(session->easy(), CURLOPT_HEADERDATA, session.get());
  curl_easy_setopt(session->easy(), CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(session->easy(), CURLOPT_WRITEDATA, session.get());
  Multiplexer::Prepare(session->easy());
  return session;
}

MultiplexedSession::~MultiplexedSession() {
  if (arrivals_.multiplexer) arrivals_.multiplexer->Remove(easy());
}

Status MultiplexedSession::Submit() {
  arrivals_.multiplexer->Add(easy());
  return {};
}

Result<bool> MultiplexedSession::Receive(const Context& context) {
  if (const Status waited = context.Wait(arrivals_.signal.get(), POLLIN); !waited) {
    return Failure(waited.error().message);
  }
  eventfd_t news = 0;
  eventfd_read(arrivals_.signal.get(), &news);
  bool resume = false;
  {
    const std::lock_guard lock(arrivals_.mutex);
    if (arrivals_.has_head && !has_head_) {
      response_ = std::move(arrivals_.head);
      has_head_ = true;
    }
    if (response_.body.empty()) {
      response_.body.swap(arrivals_.body);
    } else {
      response_.body.append(arrivals_.body);
      std::exchange(arrivals_.body, {});
    }
    resume = std::exchange(arrivals_.paused, false);
    outcome_ = arrivals_.outcome;
  }
  // What the caller has not taken is held, as on a connection of its own. It passes the limit by
  // no more than the thread receives before it holds back.
  if (response_.body.size() > most_held()) {
    too_large_ = true;
    outcome_ = CURLE_WRITE_ERROR;
    return true;
  }
  if (resume) arrivals_.multiplexer->Resume(easy());
  return true;
}

void MultiplexedSession::Tell(Arrivals& arrivals) { eventfd_write(arrivals.signal.get(), 1); }

void MultiplexedSession::OnDone(CURL* easy, CURLcode outcome) {
  Session* session = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &session);
  Arrivals& arrivals = static_cast<MultiplexedSession*>(session)->arrivals_;
  const std::lock_guard lock(arrivals.mutex);
  arrivals.outcome = outcome;
  Tell(arrivals);
}

size_t MultiplexedSession::OnHeaderLine(char* data, size_t, size_t size, void* self) {
  Arrivals& arrivals = static_cast<MultiplexedSession*>(self)->arrivals_;
  const std::string_view line = Trim({data, size});
  const std::lock_guard lock(arrivals.mutex);
  if (!arrivals.has_head) TakeHeaderLine(arrivals.head, arrivals.has_head, line);
  if (arrivals.has_head) Tell(arrivals);
  return size;
}

size_t MultiplexedSession::OnBody(char* data, size_t, size_t size, void* self) {
  Arrivals& arrivals = static_cast<MultiplexedSession*>(self)->arrivals_;
  const std::lock_guard lock(arrivals.mutex);
  if (arrivals.body.size() >= kMostWaitingBytes) {
    // libcurl hands the same bytes over again once the caller has taken the rest.
    arrivals.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  arrivals.body.append(data, size);
  arrivals.multiplexer->NoteArrival();
  Tell(arrivals);
  return size;
}

}  // namespace veltrane::http
