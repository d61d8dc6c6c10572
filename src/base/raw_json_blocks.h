// What each byte of a block of 64 is, at a few instructions a block, for RawObjectReader. Private
// to it; defined here, inline, so that they join its loop over the blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrane {

// The bytes of a block of 64 that are of each kind, one bit for each, the first byte lowest.
struct BlockKinds {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t opener = 0;     // '{' and '['
  uint64_t closer = 0;     // '}' and ']'
  uint64_t separator = 0;  // ':' and ','
  uint64_t control = 0;    // below 0x20
};

// The kinds of the 64 bytes from `block`, all of which must be readable.
inline BlockKinds Classify(const char* block) {
  BlockKinds kinds;
#if defined(__SSE2__)
  const auto bits = [](__m128i matches, int lane) {
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(matches))} << (16 * lane);
  };
#pragma GCC unroll 4
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
    const auto is = [](__m128i lanes, char c) { return _mm_cmpeq_epi8(lanes, _mm_set1_epi8(c)); };
    // '[' and '{', ']' and '}' differ only in the bit 0x20.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i highest_control = _mm_set1_epi8(0x1f);
    kinds.quote |= bits(is(bytes, '"'), lane);
    kinds.backslash |= bits(is(bytes, '\\'), lane);
    kinds.opener |= bits(is(folded, '{'), lane);
    kinds.closer |= bits(is(folded, '}'), lane);
    kinds.separator |= bits(_mm_or_si128(is(bytes, ':'), is(bytes, ',')), lane);
    kinds.control |=
        bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes, highest_control), highest_control), lane);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(block[i]);
    const uint64_t bit = uint64_t{1} << i;
    if (c == '"') kinds.quote |= bit;
    if (c == '\\') kinds.backslash |= bit;
    if ((c | 0x20) == '{') kinds.opener |= bit;
    if ((c | 0x20) == '}') kinds.closer |= bit;
    if (c == ':' || c == ',') kinds.separator |= bit;
    if (c < 0x20) kinds.control |= bit;
  }
#endif
  return kinds;
}

// The bytes that a backslash escapes. `carry` is 1 when the block's first byte is escaped, and
// becomes whether the next block's is.
inline uint64_t Escaped(uint64_t backslash, uint64_t& carry) {
  uint64_t escaped = std::exchange(carry, 0);
  for (uint64_t escapes = backslash & ~escaped; escapes != 0;) {
    const int at = std::countr_zero(escapes);
    if (at == 63) {
      carry = 1;
      break;
    }
    escaped |= uint64_t{2} << at;
    escapes &= ~(uint64_t{3} << at);
  }
  return escaped;
}

// The bits that are set. std::popcount is a call into libgcc on plain x86-64.
inline int CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// Each bit set where an odd number of bits at or below it are set.
inline uint64_t PrefixXor(uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

}  // namespace veltrane
