// The frames of SPDY version 3, as bytes and back. Pure: nothing here touches a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::kube::spdy {

enum class FrameType : uint16_t {
  kData = 0,  // not a control frame; stands for one here
  kSynStream = 1,
  kSynReply = 2,
  kRstStream = 3,
  kSettings = 4,
  kPing = 6,
  kGoAway = 7,
  kHeaders = 8,
  kWindowUpdate = 9,
};

inline constexpr uint8_t kFlagFin = 0x01;

// Status codes of RST_STREAM.
inline constexpr uint32_t kProtocolError = 1;
inline constexpr uint32_t kInvalidStream = 2;
inline constexpr uint32_t kCancel = 5;

// The largest frame that is taken. A peer sends data in pieces of tens of kilobytes and header
// blocks of a few hundred bytes, so anything near this is a fault or an attack.
inline constexpr size_t kMostFrameBytes = 1 << 20;

// One frame. For a data frame `stream_id` is its stream and `payload` its data. For a control
// frame `payload` is what follows the eight bytes of its head; the fields below are read from it.
struct Frame {
  FrameType type = FrameType::kData;
  uint8_t flags = 0;
  uint32_t stream_id = 0;
  std::string payload;

  bool fin() const { return (flags & kFlagFin) != 0; }
};

// The parts of a control frame's payload. Each fails on a payload that is too short.
struct SynStream {
  uint32_t stream_id;
  uint32_t associated_id;
  std::string_view header_block;
};
Result<SynStream> ReadSynStream(std::string_view payload);
// SYN_REPLY and HEADERS.
struct StreamHeaders {
  uint32_t stream_id;
  std::string_view header_block;
};
Result<StreamHeaders> ReadStreamHeaders(std::string_view payload);
// RST_STREAM: the stream and the status; WINDOW_UPDATE: the stream and the delta.
struct StreamCode {
  uint32_t stream_id;
  uint32_t code;
};
Result<StreamCode> ReadStreamCode(std::string_view payload);
// PING's id and GOAWAY's last stream.
Result<uint32_t> ReadWord(std::string_view payload);

// The bytes of a frame, head and all.
std::string DataFrame(uint32_t stream_id, std::string_view data, bool fin);
std::string SynStreamFrame(uint32_t stream_id, std::string_view header_block, bool fin);
std::string SynReplyFrame(uint32_t stream_id, std::string_view header_block, bool fin);
std::string RstStreamFrame(uint32_t stream_id, uint32_t code);
std::string PingFrame(uint32_t id);
std::string GoAwayFrame(uint32_t last_stream_id);
std::string WindowUpdateFrame(uint32_t stream_id, uint32_t delta);

// Cuts frames out of a byte stream as it arrives.
class FrameReader {
 public:
  // Takes bytes that have arrived.
  void Feed(std::string_view bytes) { buffer_.append(bytes); }

  // The next whole frame, nothing while it is incomplete, or a failure for a frame that is no
  // SPDY/3 frame or is larger than kMostFrameBytes. After a failure the stream is lost.
  Result<std::optional<Frame>> Next();

  size_t buffered() const { return buffer_.size() - consumed_; }

 private:
  std::string buffer_;
  size_t consumed_ = 0;
};

}  // namespace veltrane::kube::spdy
