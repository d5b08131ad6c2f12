// The shape of a CSV record of `est1040 estimate`: where its values end and
// where its quotes lie, found for the whole record before any value is
// read, so that a value need not wait for the end of the one before (which
// would make a chain of every byte of the record). The fast row reader
// reads plain records from it. Each kernel, against its twin, on one job of
// bench/estimate_cli.sh (bench/ab.sh): ByteClasses 1.82 times as quick,
// InsideQuotes 1.49, ValueStarts and FilledValues together 1.17.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "fast/config.h"
#if EST_FAST_SSE2
#include <emmintrin.h>
#endif

namespace est::fast {

// Bit i of each word for the record's byte 64 * word + i.
struct RecordShape {
  static constexpr size_t kWords = 8;  // records of up to 512 bytes
  uint64_t quotes[kWords];
  uint64_t ends[kWords];  // separators and line ends outside quotes, up to the first line end
  size_t words = 0;       // the words in use
  size_t lineEnd = 0;     // where the first line end outside quotes lies
};

// The room of the value starts of a record (ValueStarts).
inline constexpr size_t kStartsRoom = 64 * RecordShape::kWords + 16;

namespace portable {

// The value ends (separators and line ends), quotes and line ends among
// the 64 bytes at p.
inline void ByteClasses(const char* p, uint64_t& ends, uint64_t& quotes, uint64_t& lineEnds) {
  ends = quotes = lineEnds = 0;
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    lineEnds |= p[i] == '\n' || p[i] == '\r' ? bit : 0;
    ends |= p[i] == ',' || p[i] == '\n' || p[i] == '\r' ? bit : 0;
    quotes |= p[i] == '"' ? bit : 0;
  }
}

// Bit i set when an odd number of the quotes' bits up to bit i are set, in
// a word that starts inside quotes when `open`.
inline uint64_t InsideQuotes(uint64_t quotes, bool open) {
  uint64_t inside = 0;
  for (int i = 0; i < 64; ++i) {
    open ^= (quotes >> i & 1) != 0;
    inside |= uint64_t{open} << i;
  }
  return inside;
}

// starts[n] = one past the end of value n - 1 (starts[0] = 0, the record's
// start) for each value end of the shape; gives their count. The 8 entries
// after the last are set to it.
inline size_t ValueStarts(const RecordShape& shape, uint16_t* starts) {
  size_t found = 0;
  starts[0] = 0;
  for (size_t w = 0; w < shape.words; ++w)
    for (uint64_t bits = shape.ends[w]; bits != 0; bits &= bits - 1)
      starts[++found] = static_cast<uint16_t>(64 * w + std::countr_zero(bits) + 1);
  for (size_t n = 1; n <= 8; ++n) starts[found + n] = starts[found];
  return found;
}

// Bit n for each of the first `count` values (from ValueStarts) that is
// not empty.
inline uint64_t FilledValues(const uint16_t* starts, size_t count) {
  uint64_t filled = 0;
  for (size_t n = 0; n < count; ++n)
    filled |= static_cast<uint64_t>(starts[n + 1] - starts[n] > 1) << n;
  return filled;
}

}  // namespace portable

#if EST_FAST_SSE2
// Sixteen bytes at a time, with no test that depends on the bytes.
inline void ByteClasses(const char* p, uint64_t& ends, uint64_t& quotes, uint64_t& lineEnds) {
  ends = quotes = lineEnds = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto is = [&w](char c) { return _mm_cmpeq_epi8(w, _mm_set1_epi8(c)); };
    const auto bits = [](__m128i m) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    const __m128i line = _mm_or_si128(is('\n'), is('\r'));
    ends |= bits(_mm_or_si128(line, is(','))) << (16 * i);
    quotes |= bits(is('"')) << (16 * i);
    lineEnds |= bits(line) << (16 * i);
  }
}

// For each byte value, the places of its set bits from the lowest (then
// 0s), and how many there are.
inline constexpr auto kBitPlaces = [] {
  std::array<std::array<uint8_t, 8>, 256> places{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0, n = 0; i < 8; ++i)
      if (b >> i & 1) places[b][n++] = static_cast<uint8_t>(i);
  return places;
}();
inline constexpr auto kBitCount = [] {
  std::array<uint8_t, 256> count{};
  for (unsigned b = 0; b < 256; ++b) count[b] = static_cast<uint8_t>(std::popcount(b));
  return count;
}();

// A byte of the ends' mask at a time from a table, with no loop whose
// length depends on the record.
inline size_t ValueStarts(const RecordShape& shape, uint16_t* starts) {
  size_t found = 0;
  starts[0] = 0;
  __m128i place = _mm_set1_epi16(1);  // one past the byte that a mask byte begins at
  for (size_t w = 0; w < shape.words; ++w) {
    for (unsigned k = 0; k < 64; k += 8) {
      const auto byte = static_cast<uint8_t>(shape.ends[w] >> k);
      const __m128i bits =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPlaces[byte].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(starts + 1 + found),
                       _mm_add_epi16(_mm_unpacklo_epi8(bits, _mm_setzero_si128()), place));
      found += kBitCount[byte];
      place = _mm_add_epi16(place, _mm_set1_epi16(8));
    }
  }
  for (size_t n = 1; n <= 8; ++n) starts[found + n] = starts[found];
  return found;
}

// Eight values at a time.
inline uint64_t FilledValues(const uint16_t* starts, size_t count) {
  uint64_t filled = 0;
  for (size_t n = 0; n < count; n += 8) {
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n));
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n + 1));
    const __m128i full = _mm_cmpgt_epi16(_mm_sub_epi16(to, from), _mm_set1_epi16(1));
    const auto bits = _mm_movemask_epi8(_mm_packs_epi16(full, _mm_setzero_si128()));
    filled |= static_cast<uint64_t>(static_cast<unsigned>(bits)) << n;
  }
  // Bits past the count come from the padding, whose values are empty.
  return filled;
}
#else
using portable::ByteClasses;
using portable::FilledValues;
using portable::ValueStarts;
#endif

#if EST_FAST_WORDS
// A prefix sum of the bits by xor, in six steps.
inline uint64_t InsideQuotes(uint64_t quotes, bool open) {
  uint64_t inside = quotes;
  for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
  return open ? ~inside : inside;
}
#else
using portable::InsideQuotes;
#endif

// The shape of the record at p, when its line end lies in the first 512
// bytes with 8 bytes more before `view` (room for eight-byte reads of its
// values) and no line end lies inside quotes before it; else false.
inline bool FindShape(const char* p, const char* view, RecordShape& shape) {
  bool open = false;  // a quote is open at the start of the word
  for (size_t w = 0; w < RecordShape::kWords; ++w) {
    const char* const at = p + 64 * w;
    if (view - at < 64 + 8) return false;
    uint64_t ends, quotes, lineEnds;
    ByteClasses(at, ends, quotes, lineEnds);
    // Bit i of `inside`: byte i is inside quotes (or is the one that opens
    // them).
    const uint64_t inside = InsideQuotes(quotes, open);
    open = inside >> 63 != 0;
    shape.quotes[w] = quotes;
    shape.ends[w] = ends & ~inside;
    const uint64_t outside = lineEnds & ~inside;
    if (outside == 0) {
      if (lineEnds) return false;  // a line end inside quotes: the general reader counts it
      continue;
    }
    const unsigned atBit = static_cast<unsigned>(std::countr_zero(outside));
    if (lineEnds & inside & ((uint64_t{1} << atBit) - 1)) return false;
    const uint64_t upTo = ~uint64_t{0} >> (63 - atBit);  // bits up to the line end
    shape.quotes[w] &= upTo;
    shape.ends[w] &= upTo;
    shape.words = w + 1;
    shape.lineEnd = 64 * w + atBit;
    return true;
  }
  return false;
}

// Not 0 when a quote of the shape lies elsewhere than as the first or the
// last byte of a value.
inline uint64_t StrayQuotes(const RecordShape& shape) {
  uint64_t stray = 0;
  for (size_t w = 0; w < shape.words; ++w) {
    const uint64_t before = w > 0 ? shape.ends[w - 1] >> 63 : 1;  // the record starts a value
    const uint64_t after = w + 1 < shape.words ? shape.ends[w + 1] << 63 : 0;
    const uint64_t firsts = shape.ends[w] << 1 | before;
    const uint64_t lasts = shape.ends[w] >> 1 | after;
    stray |= shape.quotes[w] & ~(firsts | lasts);
  }
  return stray;
}

}  // namespace est::fast
