#include "http/client/inflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "base/raw_json.h"
#include "base/text.h"

namespace veltrane::http {
namespace {

// Unpacked at a time onto the body, when its room runs out.
constexpr size_t kLeastRoom = 64 * 1024;
constexpr size_t kTrailerBytes = 8;  // a gzip member's sum and length, least significant first
// The most of a gzip member that is held packed until its end.
constexpr size_t kMostDeferred = 8 << 20;

std::unexpected<Error> Failed(const z_stream& stream) {
  return Fail(
      "Error while processing content unencoding: {}",
      stream.msg != nullptr ? stream.msg : "Unknown failure within decompression software.");
}

uint32_t LittleEndian(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

struct Inflater::State {
  z_stream stream{};
  bool known = false;      // an encoding that it unpacks; a body in any other is refused
  bool gzip = false;       // a "gzip" encoding: a gzip member or, as libcurl allows, a zlib stream
  bool began = false;      // the first byte has been seen
  bool own_check = false;  // a gzip member, whose sum is ours to check
  bool raw = false;        // "deflate" without its zlib wrapping, which some servers send
  bool ended = false;
  uint32_t sum = 0;                                 // of what the member unpacked to
  std::array<unsigned char, kTrailerBytes> last{};  // the last bytes taken in
  // A gzip member is held packed until it has all arrived, then unpacked at once.
  bool deferred = false;
  std::string packed;

  ~State() { inflateEnd(&stream); }

  void Keep(const unsigned char* end, size_t taken) {
    // The trailer may come in two pieces.
    const size_t kept = std::min(taken, kTrailerBytes);
    std::memmove(last.data(), last.data() + kept, kTrailerBytes - kept);
    std::memcpy(last.data() + kTrailerBytes - kept, end - kept, kept);
  }
};

Result<std::unique_ptr<Inflater>> Inflater::For(std::string_view encoding) {
  const std::string name = ToLower(Trim(encoding));
  if (name.empty() || name == "identity") return nullptr;
  auto state = std::make_unique<State>();
  state->gzip = name == "gzip" || name == "x-gzip";
  state->known = state->gzip || name == "deflate";
  // Either wrapping for "gzip", as libcurl takes it; the zlib wrapping for "deflate".
  if (state->known &&
      inflateInit2(&state->stream, state->gzip ? MAX_WBITS + 32 : MAX_WBITS) != Z_OK) {
    return Failed(state->stream);
  }
  return std::unique_ptr<Inflater>(new Inflater(std::move(state)));
}

Inflater::Inflater(std::unique_ptr<State> state) : state_(std::move(state)) {}

Inflater::~Inflater() = default;

Result<bool> Inflater::Write(std::string_view data, std::string& body, size_t most) {
  State& state = *state_;
  if (data.empty()) return true;
  if (state.gzip && !state.began && state.packed.empty() &&
      static_cast<unsigned char>(data[0]) == 0x1f) {
    state.deferred = true;
  }
  if (state.deferred) {
    if (state.packed.size() + data.size() <= kMostDeferred) {
      state.packed.append(data);
      return true;
    }
    // Too long to hold packed: unpacked as it arrives from here on.
    state.deferred = false;
    const std::string packed = std::exchange(state.packed, {});
    if (!TRY(Stream(packed, body, most))) return false;
  }
  return Stream(data, body, most);
}

Result<bool> Inflater::Finish(std::string& body, size_t most) {
  State& state = *state_;
  if (!state.deferred) return true;
  state.deferred = false;
  const std::string packed = std::exchange(state.packed, {});
  // The member's last four bytes give its length, which a scan of it needs room beyond.
  if (packed.size() >= kTrailerBytes && body.empty()) {
    const size_t length =
        LittleEndian(reinterpret_cast<const unsigned char*>(packed.data() + packed.size() - 4));
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> unpacker(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (length <= most && unpacker) {
      body.reserve(length + kScanPadding);
      size_t taken = 0;
      size_t made = 0;
      libdeflate_result outcome = LIBDEFLATE_BAD_DATA;
      body.resize_and_overwrite(length, [&](char* text, size_t room) {
        outcome = libdeflate_gzip_decompress_ex(unpacker.get(), packed.data(), packed.size(), text,
                                                room, &taken, &made);
        return outcome == LIBDEFLATE_SUCCESS ? made : 0;
      });
      if (outcome == LIBDEFLATE_SUCCESS && taken == packed.size() && made == length) {
        state.ended = true;
        return true;
      }
      body.clear();
    }
  }
  // Anything else, whether broken or longer than its most, is streamed through zlib, whose words
  // a failure keeps.
  return Stream(packed, body, most);
}

Result<bool> Inflater::Stream(std::string_view data, std::string& body, size_t most) {
  State& state = *state_;
  z_stream& stream = state.stream;
  if (data.empty()) return true;
  if (!state.known) {
    return Fail(
        "Unrecognized content encoding type. libcurl understands deflate, gzip content "
        "encodings.");
  }
  // libcurl takes nothing after the end of the stream.
  if (state.ended) return Fail("Failed writing received data to disk/application");
  const bool first = !state.began;
  if (first) {
    state.began = true;
    state.own_check = state.gzip && static_cast<unsigned char>(data[0]) == 0x1f;
    if (state.own_check) inflateValidate(&stream, 0);
  }
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  stream.next_in = const_cast<unsigned char*>(in);
  stream.avail_in = static_cast<uInt>(data.size());
  while (stream.avail_in > 0 && !state.ended) {
    if (body.size() > most) return false;
    if (body.capacity() - body.size() < kLeastRoom) {
      body.reserve(std::max(body.capacity() * 2, body.size() + kLeastRoom));
    }
    const size_t before = body.size();
    // What the body can still take, and one byte more to tell that it has passed its most.
    const size_t left = most - std::min(most, before);
    const size_t room = std::min(body.capacity() - before, left == SIZE_MAX ? left : left + 1);
    int code = Z_OK;
    const unsigned char* taken_from = stream.next_in;
    body.resize_and_overwrite(before + room, [&](char* text, size_t) {
      stream.next_out = reinterpret_cast<unsigned char*>(text + before);
      stream.avail_out = static_cast<uInt>(std::min<size_t>(room, UINT_MAX));
      code = inflate(&stream, Z_SYNC_FLUSH);
      return static_cast<size_t>(reinterpret_cast<char*>(stream.next_out) - text);
    });
    const size_t unpacked = body.size() - before;
    if (state.own_check) {
      state.sum = libdeflate_crc32(state.sum, body.data() + before, unpacked);
    }
    state.Keep(stream.next_in, stream.next_in - taken_from);
    if (code == Z_DATA_ERROR && !state.gzip && !state.raw && first) {
      // As libcurl does, on the first piece: the same bytes again, as deflate without its wrapping.
      state.raw = true;
      inflateEnd(&stream);
      stream = {};
      if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Failed(stream);
      stream.next_in = const_cast<unsigned char*>(in);
      stream.avail_in = static_cast<uInt>(data.size());
      continue;
    }
    if (code == Z_STREAM_END) {
      state.ended = true;
      if (state.own_check && LittleEndian(state.last.data()) != state.sum) {
        return Fail("Error while processing content unencoding: incorrect data check");
      }
      if (state.own_check &&
          LittleEndian(state.last.data() + 4) != (stream.total_out & 0xffffffff)) {
        return Fail("Error while processing content unencoding: incorrect length check");
      }
    } else if (code != Z_OK && !(code == Z_BUF_ERROR && stream.avail_out == 0)) {
      return Failed(stream);
    }
  }
  if (stream.avail_in > 0) return Fail("Failed writing received data to disk/application");
  return body.size() <= most;
}

}  // namespace veltrane::http
