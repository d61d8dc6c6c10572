/*
 * Packs text with zlib and feeds it to Inflater in pieces of various sizes, checking the unpacked
 * body or the exact failure. Packed and Sample make the input, and Unpacked drives the usual order
 * of calls: For once, Write for each piece, then Finish. The body is appended to by the caller's
 * reference across those calls. One test makes the calls itself to look at the body before Finish.
 */
#include "http/client/inflater.h"

#include <zlib.h>

#include "results.h"

namespace veltrane::http {
namespace {

// `text` packed by zlib: 31 bits of window for gzip, 15 for zlib's wrapping, -15 for none.
std::string Packed(std::string_view text, int window_bits) {
  // Zeroed fields make zlib use its own allocator.
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives an upper limit for this stream's settings, so a single deflate call with
  // Z_FINISH has room to complete; total_out then trims the rest.
  std::string packed(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

std::string Sample() {
  std::string text;
  // 7919 and 10007 share no factor, so the numbers run through all 10007 values before they
  // repeat. The text stays compressible but is no short loop.
  for (int i = 0; i < 40'000; ++i)
    text += "{\"name\":\"pod-" + std::to_string(i * 7919 % 10007) + "\"},";
  return text;
}

// What the body comes to when `packed` arrives in pieces of `piece` bytes, or the failure.
Result<std::string> Unpacked(std::string_view encoding, std::string_view packed, size_t piece,
                             size_t most = SIZE_MAX) {
  // For gives null for an empty encoding and for "identity", so those must not be passed to this
  // helper.
  auto inflater = TRY(Inflater::For(encoding));
  std::string body;
  // A piece of SIZE_MAX means everything at once: substr cuts it to what is there, and the next
  // offset lies past the end.
  for (size_t at = 0; at < packed.size(); at += piece) {
    if (!TRY(inflater->Write(packed.substr(at, piece), body, most))) return Fail("too large");
  }
  if (!TRY(inflater->Finish(body, most))) return Fail("too large");
  return body;
}

TEST(Inflater, UnpacksEveryEncodingThatLibcurlDoesInAnyPieces) {
  const std::string text = Sample();
  // The label does not settle the wrapping: "gzip" also unpacks zlib's format, and "deflate" works
  // with or without it. Case and surrounding spaces do not matter.
  for (const auto& [encoding, bits] :
       std::initializer_list<std::pair<std::string_view, int>>{{"gzip", 31},
                                                               {"x-gzip", 31},
                                                               {" GZIP ", 31},
                                                               {"gzip", 15},
                                                               {"deflate", 15},
                                                               {"deflate", -15}}) {
    for (const size_t piece : {1UL, 7UL, 16'384UL, SIZE_MAX}) {
      // Without its wrapping, deflate is told apart on the first piece only, as libcurl does.
      if (bits < 0 && piece < 16'384) continue;
      EXPECT_EQ(Must(Unpacked(encoding, Packed(text, bits), piece)), text)
          << encoding << " " << bits << " " << piece;
    }
  }
  EXPECT_EQ(Must(Inflater::For("")), nullptr);
  EXPECT_EQ(Must(Inflater::For("identity")), nullptr);
}

TEST(Inflater, UnpacksAMemberTooLongToHoldAsItArrives) {
  // Past 8 MB packed, what arrives is unpacked as it comes: noise does not pack.
  std::string noise(9 << 20, '\0');
  // A fixed seed gives the same noise on every run. The top byte of each state is taken, as the
  // low bits of such a generator repeat quickly.
  uint64_t seed = 1;
  for (char& c : noise) c = static_cast<char>((seed = seed * 6364136223846793005 + 1) >> 56);
  const std::string packed = Packed(noise, 31);
  auto inflater = Must(Inflater::For("gzip"));
  std::string body;
  for (size_t at = 0; at < packed.size(); at += 1 << 20) {
    EXPECT_TRUE(
        Must(inflater->Write(std::string_view(packed).substr(at, 1 << 20), body, SIZE_MAX)));
  }
  // Output before Finish shows that the member was not held back whole until its end.
  EXPECT_GT(body.size(), 0U);
  EXPECT_TRUE(Must(inflater->Finish(body, SIZE_MAX)));
  EXPECT_EQ(body, noise);
}

TEST(Inflater, RefusesWhatLibcurlRefusesInItsWords) {
  const std::string packed = Packed(Sample(), 31);
  // Flips bits in one byte counted from the end. A gzip member closes with a four-byte checksum
  // and a four-byte length, so 8 hits the first and 4 the second.
  const auto changed = [&](size_t from_end, char by) {
    std::string text = packed;
    text[text.size() - from_end] ^= by;
    return text;
  };
  const std::string prefix = "Error while processing content unencoding: ";
  struct Case {
    std::string_view encoding;
    std::string packed;
    std::string failure;
  };
  // In the deflate case 78 9c is a valid zlib header. The space after it, 0x20, announces a stored
  // block, whose two length fields, "an" and "d ", are not complements of each other. "br" is
  // refused by For before a byte is read.
  for (const auto& [encoding, bytes, failure] : std::initializer_list<Case>{
           {"gzip", changed(8, 1), prefix + "incorrect data check"},
           {"gzip", changed(4, 1), prefix + "incorrect length check"},
           {"gzip", "not packed at all", prefix + "incorrect header check"},
           {"gzip", packed + "x", "Failed writing received data to disk/application"},
           {"deflate", "\x78\x9c and then nonsense", prefix + "invalid stored block lengths"},
           {"br", packed,
            "Unrecognized content encoding type. libcurl understands deflate, gzip content "
            "encodings."}}) {
    // Byte by byte or whole, the failure must read the same.
    for (const size_t piece : {1UL, SIZE_MAX}) {
      EXPECT_EQ(ErrorOf(Unpacked(encoding, bytes, piece)), failure) << encoding << " " << piece;
    }
  }
}

TEST(Inflater, StopsOnceTheBodyPassesItsMost) {
  const std::string text = Sample();
  const std::string packed = Packed(text, 31);
  // The limit is inclusive: one byte less than the text fails, and its exact size passes, also
  // when the body builds up over many writes.
  EXPECT_EQ(ErrorOf(Unpacked("gzip", packed, SIZE_MAX, text.size() - 1)), "too large");
  EXPECT_EQ(Must(Unpacked("gzip", packed, 100, text.size())), text);
}

}  // namespace
}  // namespace veltrane::http
