#include "kube/spdy/header_block.h"

#include "results.h"

namespace veltrane::kube::spdy {
namespace {

std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
  return out;
}

// What a real client sends for its first stream of an exec.
constexpr std::string_view kErrorStreamBlock =
    "78bbe3c6a7c202a62346703a2b294a4dcc851625aca9a08006000000ffff";

TEST(SpdyHeaderBlock, IsCompressedAsTheProtocolsDictionaryWants) {
  HeaderCompressor compressor;
  EXPECT_EQ(Must(compressor.Compress({{"streamtype", "error"}})), Unhex(kErrorStreamBlock));
}

TEST(SpdyHeaderBlock, EveryBlockOfADirectionIsOneStream) {
  HeaderCompressor compressor;
  HeaderDecompressor decompressor;
  const HeaderPairs blocks[] = {
      {{"streamtype", "error"}, {"port", "8080"}, {"requestid", "0"}},
      {{"streamtype", "data"}, {"port", "8080"}, {"requestid", "0"}},
      {},
      {{"x-many", std::string("a\0b", 3)}, {"long", std::string(100000, 'v')}},
  };
  for (const auto& headers : blocks) {
    EXPECT_EQ(Must(decompressor.Decompress(Must(compressor.Compress(headers)))), headers);
  }
  EXPECT_EQ(FindHeader(blocks[3], "x-many"), "a");
  EXPECT_EQ(FindHeader(blocks[3], "absent"), "");
}

TEST(SpdyHeaderBlock, ReadsWhatTheOtherSideCompressed) {
  HeaderDecompressor decompressor;
  EXPECT_EQ(Must(decompressor.Decompress(Unhex(kErrorStreamBlock))),
            (HeaderPairs{{"streamtype", "error"}}));
}

TEST(SpdyHeaderBlock, RefusesCorruptOrMalformedBlocks) {
  HeaderDecompressor corrupt;
  EXPECT_EQ(ErrorOf(corrupt.Decompress("not zlib at all")), "corrupt SPDY header block");
  // Once a stream is broken, it stays broken.
  EXPECT_FALSE(corrupt.Decompress(Unhex(kErrorStreamBlock)));

  const std::string truncated = EncodePairs({{"name", "value"}}).substr(0, 12);
  EXPECT_EQ(ErrorOf(DecodePairs(truncated)), "malformed SPDY header block");
  EXPECT_EQ(ErrorOf(DecodePairs(EncodePairs({{"", "value"}}))), "malformed SPDY header block");
  EXPECT_EQ(ErrorOf(DecodePairs(EncodePairs({{"a", "b"}}) + "x")), "malformed SPDY header block");

  // A small block that inflates to more than a frame may hold.
  HeaderCompressor compressor;
  HeaderDecompressor bomb;
  const auto block = Must(compressor.Compress({{"a", std::string(2 << 20, 'a')}}));
  EXPECT_LT(block.size(), 10000U);
  EXPECT_EQ(ErrorOf(bomb.Decompress(block)), "SPDY header block is too large");
}

}  // namespace
}  // namespace veltrane::kube::spdy
