#include "kube/spdy/frame.h"

namespace veltrane::kube::spdy {
namespace {

constexpr uint16_t kVersion = 3;
constexpr size_t kHeadBytes = 8;
constexpr uint32_t kStreamIdMask = 0x7fffffff;

uint32_t Word(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
  };
  return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

void AppendWord(std::string& out, uint32_t word) {
  out.push_back(static_cast<char>(word >> 24));
  out.push_back(static_cast<char>(word >> 16));
  out.push_back(static_cast<char>(word >> 8));
  out.push_back(static_cast<char>(word));
}

void AppendHead(std::string& out, uint32_t first, uint8_t flags, size_t length) {
  AppendWord(out, first);
  AppendWord(out, (static_cast<uint32_t>(flags) << 24) | static_cast<uint32_t>(length));
}

std::string ControlFrame(FrameType type, uint8_t flags, std::string_view payload) {
  std::string out;
  out.reserve(kHeadBytes + payload.size());
  AppendHead(out, 0x80000000U | (kVersion << 16) | static_cast<uint16_t>(type), flags,
             payload.size());
  out.append(payload);
  return out;
}

std::string Words(std::initializer_list<uint32_t> words) {
  std::string out;
  for (const uint32_t word : words) AppendWord(out, word);
  return out;
}

Status NeedBytes(std::string_view payload, size_t bytes, std::string_view frame) {
  if (payload.size() < bytes) return Fail("malformed SPDY {} frame", frame);
  return {};
}

}  // namespace

Result<SynStream> ReadSynStream(std::string_view payload) {
  TRY(NeedBytes(payload, 10, "SYN_STREAM"));
  return SynStream{Word(payload, 0) & kStreamIdMask, Word(payload, 4) & kStreamIdMask,
                   payload.substr(10)};
}

Result<StreamHeaders> ReadStreamHeaders(std::string_view payload) {
  TRY(NeedBytes(payload, 4, "SYN_REPLY or HEADERS"));
  return StreamHeaders{Word(payload, 0) & kStreamIdMask, payload.substr(4)};
}

Result<StreamCode> ReadStreamCode(std::string_view payload) {
  TRY(NeedBytes(payload, 8, "RST_STREAM or WINDOW_UPDATE"));
  return StreamCode{Word(payload, 0) & kStreamIdMask, Word(payload, 4)};
}

Result<uint32_t> ReadWord(std::string_view payload) {
  TRY(NeedBytes(payload, 4, "PING or GOAWAY"));
  return Word(payload, 0);
}

std::string DataFrame(uint32_t stream_id, std::string_view data, bool fin) {
  std::string out;
  out.reserve(kHeadBytes + data.size());
  AppendHead(out, stream_id & kStreamIdMask, fin ? kFlagFin : 0, data.size());
  out.append(data);
  return out;
}

std::string SynStreamFrame(uint32_t stream_id, std::string_view header_block, bool fin) {
  // No associated stream; priority 0 and no credential slot.
  std::string payload = Words({stream_id, 0});
  payload.append(2, '\0');
  payload.append(header_block);
  return ControlFrame(FrameType::kSynStream, fin ? kFlagFin : 0, payload);
}

std::string SynReplyFrame(uint32_t stream_id, std::string_view header_block, bool fin) {
  std::string payload = Words({stream_id});
  payload.append(header_block);
  return ControlFrame(FrameType::kSynReply, fin ? kFlagFin : 0, payload);
}

std::string RstStreamFrame(uint32_t stream_id, uint32_t code) {
  return ControlFrame(FrameType::kRstStream, 0, Words({stream_id, code}));
}

std::string PingFrame(uint32_t id) { return ControlFrame(FrameType::kPing, 0, Words({id})); }

std::string GoAwayFrame(uint32_t last_stream_id) {
  return ControlFrame(FrameType::kGoAway, 0, Words({last_stream_id, 0}));
}

std::string WindowUpdateFrame(uint32_t stream_id, uint32_t delta) {
  return ControlFrame(FrameType::kWindowUpdate, 0, Words({stream_id, delta}));
}

Result<std::optional<Frame>> FrameReader::Next() {
  const std::string_view rest = std::string_view(buffer_).substr(consumed_);
  if (rest.size() < kHeadBytes) {
    // Keep what is left at the front, so that the buffer does not grow for ever.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    return std::nullopt;
  }
  const uint32_t first = Word(rest, 0);
  const uint32_t second = Word(rest, 4);
  const size_t length = second & 0xffffff;
  if (length > kMostFrameBytes) return Fail("SPDY frame of {} bytes is too large", length);

  Frame frame{.flags = static_cast<uint8_t>(second >> 24)};
  if ((first & 0x80000000U) != 0) {
    const uint32_t version = (first >> 16) & 0x7fff;
    if (version != kVersion) return Fail("SPDY frame of version {} is not supported", version);
    // A type that is not known is to be ignored, so it is passed on as it is.
    frame.type = static_cast<FrameType>(first & 0xffff);
    if (frame.type == FrameType::kData) return Fail("SPDY control frame of type 0");
  } else {
    frame.stream_id = first & kStreamIdMask;
    if (frame.stream_id == 0) return Fail("SPDY data frame on stream 0");
  }
  if (rest.size() < kHeadBytes + length) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    return std::nullopt;
  }
  frame.payload.assign(rest.substr(kHeadBytes, length));
  consumed_ += kHeadBytes + length;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return frame;
}

}  // namespace veltrane::kube::spdy
