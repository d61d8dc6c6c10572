#include "http/client/multiplexer.h"

#include <algorithm>

#include "base/thread.h"
#include "base/thread_cache.h"
#include "http/client/multiplexed_session.h"

namespace veltrane::http {
namespace {

// The server's own limit is what counts; where that is reached, libcurl opens another connection.
constexpr long kMostStreams = 1 << 20;
// Nothing needs the thread while nothing happens, but libcurl closes idle connections only when it
// is called.
constexpr int kQuietTurnMs = 30'000;
constexpr int kPendingTurnMs = 10;

}  // namespace

Result<std::shared_ptr<Multiplexer>> Multiplexer::Start(const Endpoint& endpoint) {
  std::shared_ptr<Multiplexer> multiplexer(new Multiplexer(endpoint));
  if (multiplexer->multi_ == nullptr) return Fail("cannot set up an HTTP connection");
  curl_multi_setopt(multiplexer->multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multiplexer->multi_, CURLMOPT_MAX_CONCURRENT_STREAMS, kMostStreams);
  multiplexer->thread_ = TRY(StartThread([raw = multiplexer.get()] { raw->Drive(); }));
  return multiplexer;
}

Multiplexer::Multiplexer(Endpoint endpoint)
    : endpoint_(std::move(endpoint)), multi_(curl_multi_init()) {}

Multiplexer::~Multiplexer() {
  if (thread_.joinable()) {
    stopping_ = true;
    curl_multi_wakeup(multi_);
    thread_.join();
  }
  curl_multi_cleanup(multi_);
}

void Multiplexer::Prepare(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
  // A request that comes while the first connection is being made waits to learn whether it can
  // share it, instead of making one of its own.
  curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
}

void Multiplexer::Add(CURL* easy) { Ask(Change::kAdd, easy); }

void Multiplexer::Resume(CURL* easy) { Ask(Change::kResume, easy); }

void Multiplexer::Remove(CURL* easy) {
  std::unique_lock lock(mutex_);
  changes_.emplace_back(Change::kRemove, easy);
  const uint64_t ticket = ++asked_;
  curl_multi_wakeup(multi_);
  caught_up_.wait(lock, [&] { return applied_ >= ticket; });
}

void Multiplexer::Ask(Change change, CURL* easy) {
  const std::lock_guard lock(mutex_);
  changes_.emplace_back(change, easy);
  ++asked_;
  curl_multi_wakeup(multi_);
}

void Multiplexer::ApplyChanges() {
  std::vector<std::pair<Change, CURL*>> changes;
  {
    const std::lock_guard lock(mutex_);
    changes.swap(changes_);
  }
  for (const auto& [change, easy] : changes) {
    switch (change) {
      case Change::kAdd:
        if (const CURLMcode code = curl_multi_add_handle(multi_, easy); code != CURLM_OK) {
          MultiplexedSession::OnDone(easy, CURLE_FAILED_INIT);
        } else {
          added_.push_back(easy);
        }
        break;
      case Change::kRemove:
        curl_multi_remove_handle(multi_, easy);
        std::erase(added_, easy);
        break;
      case Change::kResume:
        // May hand over what the pause held back, from here.
        curl_easy_pause(easy, CURLPAUSE_CONT);
        break;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    applied_ += changes.size();
  }
  caught_up_.notify_all();
}

void Multiplexer::Drive() {
  while (!stopping_) {
    ApplyChanges();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE)
        MultiplexedSession::OnDone(message->easy_handle, message->data.result);
    }
    // libcurl reads only so much at a time, and may leave what TLS has decrypted waiting. It is
    // looked at again soon, but not at once: a transfer held back for its caller leaves it there.
    // Where a transfer took bytes, there may be more behind them, and it is called again at once.
    const bool pending = std::ranges::any_of(added_, HasPendingTls);
    const int turn = std::exchange(arrived_, false) ? 0 : pending ? kPendingTurnMs : kQuietTurnMs;
    // Before what may be a long wait, as every thread that relays a stream does.
    if (turn == kQuietTurnMs) ReleaseThreadCache();
    curl_multi_poll(multi_, nullptr, 0, turn, nullptr);
  }
  ApplyChanges();
}

}  // namespace veltrane::http
