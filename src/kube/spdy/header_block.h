// The name/value header blocks of SPDY/3: counted pairs, compressed with zlib and the protocol's
// dictionary. Each direction of a connection is one zlib stream, so one compressor and one
// decompressor belong to one connection, each used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane::kube::spdy {

// Names are in lower case. A value with several parts holds them separated by NUL bytes.
using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// The first value of `name`, or an empty text.
std::string_view FindHeader(const HeaderPairs& headers, std::string_view name);

// The uncompressed block, and back. Parsing fails on a block that is cut short or has bytes left.
std::string EncodePairs(const HeaderPairs& headers);
Result<HeaderPairs> DecodePairs(std::string_view block);

class HeaderCompressor {
 public:
  HeaderCompressor();
  ~HeaderCompressor();
  HeaderCompressor(const HeaderCompressor&) = delete;
  HeaderCompressor& operator=(const HeaderCompressor&) = delete;

  // The block of `headers`, sync-flushed so that the peer can read it at once.
  Result<std::string> Compress(const HeaderPairs& headers);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class HeaderDecompressor {
 public:
  HeaderDecompressor();
  ~HeaderDecompressor();
  HeaderDecompressor(const HeaderDecompressor&) = delete;
  HeaderDecompressor& operator=(const HeaderDecompressor&) = delete;

  // Every block that arrives must pass through here, in order, also those of no interest: they
  // all belong to one zlib stream. Fails on corrupt data and on a block that inflates to more
  // than kMostFrameBytes.
  Result<HeaderPairs> Decompress(std::string_view block);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veltrane::kube::spdy
