#include "base/embedded.h"

#include <algorithm>

#define ZLIB_CONST
#include <zlib.h>

namespace veltrane {

Result<std::string> EmbeddedFile::Read() const {
  constexpr int kGzipWindow = MAX_WBITS + 16;
  constexpr size_t kStep = 256 * 1024;

  z_stream stream{};
  stream.next_in = reinterpret_cast<const Bytef*>(gzip.data());
  stream.avail_in = gzip.size();
  std::string content;
  int state = inflateInit2(&stream, kGzipWindow);
  while (state == Z_OK) {
    content.resize(stream.total_out + kStep);
    stream.next_out = reinterpret_cast<Bytef*>(&content[stream.total_out]);
    stream.avail_out = kStep;
    state = inflate(&stream, Z_NO_FLUSH);
  }
  content.resize(stream.total_out);
  inflateEnd(&stream);
  if (state != Z_STREAM_END) return Fail("cannot decompress {}: {}", name, zError(state));
  return content;
}

const EmbeddedFile* FindEmbedded(std::span<const EmbeddedFile> files, std::string_view name) {
  const auto found = std::ranges::find(files, name, &EmbeddedFile::name);
  return found == files.end() ? nullptr : &*found;
}

}  // namespace veltrane
