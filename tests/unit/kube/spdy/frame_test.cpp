#include "kube/spdy/frame.h"

#include "results.h"

namespace veltrane::kube::spdy {
namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) out += fmt::format("{:02x}", c);
  return out;
}

std::vector<Frame> ReadAll(FrameReader& reader) {
  std::vector<Frame> frames;
  while (auto frame = Must(reader.Next())) frames.push_back(std::move(*frame));
  return frames;
}

TEST(SpdyFrame, ControlFramesHaveTheirWireForm) {
  EXPECT_EQ(Hex(PingFrame(7)), "800300060000000400000007");
  EXPECT_EQ(Hex(RstStreamFrame(3, kCancel)), "80030003000000080000000300000005");
  EXPECT_EQ(Hex(GoAwayFrame(0)),
            "800300070000000800000000"
            "00000000");
  EXPECT_EQ(Hex(WindowUpdateFrame(1, 65536)), "80030009000000080000000100010000");
  EXPECT_EQ(Hex(SynStreamFrame(1, "ab", true)),
            "800300010100000c00000001000000000000"
            "6162");
  EXPECT_EQ(Hex(DataFrame(5, "xyz", true)),
            "0000000501000003"
            "78797a");
}

TEST(SpdyFrame, IsReadWhateverPiecesItArrivesIn) {
  const std::string bytes = SynReplyFrame(1, "block", false) + DataFrame(3, "data", true) +
                            PingFrame(2) + DataFrame(3, "", true);
  for (const size_t step : {size_t{1}, size_t{5}, bytes.size()}) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (size_t at = 0; at < bytes.size(); at += step) {
      reader.Feed(std::string_view(bytes).substr(at, step));
      for (auto& frame : ReadAll(reader)) frames.push_back(std::move(frame));
    }
    ASSERT_EQ(frames.size(), 4U) << step;
    EXPECT_EQ(frames[0].type, FrameType::kSynReply);
    EXPECT_EQ(Must(ReadStreamHeaders(frames[0].payload)).header_block, "block");
    EXPECT_EQ(frames[1].type, FrameType::kData);
    EXPECT_EQ(frames[1].stream_id, 3U);
    EXPECT_EQ(frames[1].payload, "data");
    EXPECT_TRUE(frames[1].fin());
    EXPECT_EQ(Must(ReadWord(frames[2].payload)), 2U);
    EXPECT_TRUE(frames[3].payload.empty());
    EXPECT_EQ(reader.buffered(), 0U);
  }
}

TEST(SpdyFrame, RefusesWhatIsNoSpdy3FrameOrTooLarge) {
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {std::string("\x80\x02\x00\x06\x00\x00\x00\x04\x00\x00\x00\x01", 12),
       "SPDY frame of version 2 is not supported"},
      {std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8), "SPDY data frame on stream 0"},
      {std::string("\x00\x00\x00\x01\x00\x10\x00\x01", 8),
       "SPDY frame of 1048577 bytes is too large"},
      {std::string("\x80\x03\x00\x00\x00\x00\x00\x00", 8), "SPDY control frame of type 0"},
  };
  for (const auto& [bytes, error] : cases) {
    FrameReader reader;
    reader.Feed(bytes);
    EXPECT_EQ(ErrorOf(reader.Next()), error);
  }
  // A short payload is refused when it is looked into, not when it is cut out.
  EXPECT_EQ(ErrorOf(ReadStreamCode("\0\0\0\1")),
            "malformed SPDY RST_STREAM or WINDOW_UPDATE frame");
  EXPECT_EQ(ErrorOf(ReadSynStream("abc")), "malformed SPDY SYN_STREAM frame");
}

TEST(SpdyFrame, PassesOnControlFramesOfUnknownTypes) {
  FrameReader reader;
  reader.Feed(std::string("\x80\x03\x00\x0a\x00\x00\x00\x01z", 9));
  const auto frame = Must(reader.Next());
  ASSERT_TRUE(frame);
  EXPECT_EQ(static_cast<int>(frame->type), 10);
}

}  // namespace
}  // namespace veltrane::kube::spdy
