#include "tools/fast_row_reader.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textout/decimal_text.h"

namespace est {

namespace {

// For each byte value, the places of its set bits from the lowest (then
// 0s), and how many there are: a record's value ends, eight bytes of its
// mask at a time.
constexpr auto kBitPlaces = [] {
  std::array<std::array<uint8_t, 8>, 256> places{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0, n = 0; i < 8; ++i)
      if (b >> i & 1) places[b][n++] = static_cast<uint8_t>(i);
  return places;
}();
constexpr auto kBitCount = [] {
  std::array<uint8_t, 256> count{};
  for (unsigned b = 0; b < 256; ++b) count[b] = static_cast<uint8_t>(std::popcount(b));
  return count;
}();

// The shape of a record that starts at `p`: bit i of each word for its
// byte 64 * word + i. Found sixteen bytes at a time with no test that
// depends on the bytes, so that the values' ends are known before any
// value is read: a value then need not wait for the end of the one before,
// which would make a chain of every byte of the record.
struct RecordShape {
  static constexpr size_t kWords = 8;  // records of up to 512 bytes
  uint64_t quotes[kWords];
  uint64_t ends[kWords];  // separators and line ends outside quotes, up to the first line end
  size_t words = 0;       // the words in use
  size_t lineEnd = 0;     // where the first line end outside quotes lies
};

// The value ends (separators and line ends), quotes and line ends among
// the 64 bytes at p.
inline void ByteClasses(const char* p, uint64_t& ends, uint64_t& quotes, uint64_t& lineEnds) {
  ends = quotes = lineEnds = 0;
#if defined(__SSE2__)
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
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    lineEnds |= p[i] == '\n' || p[i] == '\r' ? bit : 0;
    ends |= p[i] == ',' || p[i] == '\n' || p[i] == '\r' ? bit : 0;
    quotes |= p[i] == '"' ? bit : 0;
  }
#endif
}

// The shape of the record at p, when its line end lies in the first 512
// bytes with 8 bytes more before `view` (room for eight-byte reads) and no
// line end lies inside quotes before it; else false.
inline bool FindShape(const char* p, const char* view, RecordShape& shape) {
  uint64_t open = 0;  // all ones while a quote is open
  for (size_t w = 0; w < RecordShape::kWords; ++w) {
    const char* const at = p + 64 * w;
    if (view - at < 64 + 8) return false;
    uint64_t ends, quotes, lineEnds;
    ByteClasses(at, ends, quotes, lineEnds);
    // Bit i of `inside`: an odd number of quotes up to byte i, so byte i
    // is inside quotes (or is the one that opens them).
    uint64_t inside = quotes;
    for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
    inside ^= open;
    open = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
    shape.quotes[w] = quotes;
    shape.ends[w] = ends & ~inside;
    const uint64_t outside = lineEnds & ~inside;
    if (outside == 0) {
      if (lineEnds) return false;  // a line end inside quotes: the general reader counts it
      continue;
    }
    const unsigned at_bit = static_cast<unsigned>(std::countr_zero(outside));
    if (lineEnds & inside & ((uint64_t{1} << at_bit) - 1)) return false;
    const uint64_t upTo = ~uint64_t{0} >> (63 - at_bit);  // bits up to the line end
    shape.quotes[w] &= upTo;
    shape.ends[w] &= upTo;
    shape.words = w + 1;
    shape.lineEnd = 64 * w + at_bit;
    return true;
  }
  return false;
}

}  // namespace

FastRowReader::FastRowReader(const RowLayout& layout, const ClientRecord& fresh) : layout_(layout) {
  for (const InputColumn& col : layout.columns) {
    const auto n = static_cast<uint32_t>(&col - layout.columns.data());
    switch (col.kind) {
      case InputKind::kNumber:
        numberRules_[n] = {col.field, col.lo, col.hi};
        numberMask_ |= uint64_t{1} << n;
        if (col.lo < 0) signedMask_ |= uint64_t{1} << n;
        break;
      case InputKind::kStatus:
      case InputKind::kOwner:
      case InputKind::kYesNo: {
        CodeColumn code{n, col.field};
        const auto take = [&](char b, size_t size) {
          char c;
          if (IsCode(col, b, size, c)) code.codeOf[static_cast<unsigned char>(b)] = c;
        };
        for (int b = 0; b < 256; ++b) take(static_cast<char>(b), 1);
        for (const char end : {',', '\n', '\r'}) take(end, 0);
        codeColumns_.push_back(code);
        break;
      }
      case InputKind::kText:
        break;
      case InputKind::kCaseId:
        caseIdColumn_ = n;
        break;
    }
  }
  blankValues_ = fresh.fieldValue;
}

// Each kind of column has a loop of its own with no test that depends on
// the values, for the one-core rate of the tool.
bool FastRowReader::Read(const char*& at, const char* view, ClientRecord& rec,
                         InputRow& input) const {
  RecordShape shape;
  if (!FindShape(at, view, shape)) return false;
  const char* const row = at;
  const size_t columns = layout_.columns.size();
  // starts[n] is where value n starts, starts[n + 1] one past its end
  // (a separator, or the line end for the last). Found a byte of the
  // ends' mask at a time from a table, with no loop whose length depends
  // on the record. Bit n of `filled` for a value that is not empty.
  uint16_t starts[64 * RecordShape::kWords + 16];
  size_t found = 0;
  starts[0] = 0;
#if defined(__SSE2__)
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
#else
  for (size_t w = 0; w < shape.words; ++w)
    for (uint64_t bits = shape.ends[w]; bits != 0; bits &= bits - 1)
      starts[++found] = static_cast<uint16_t>(64 * w + std::countr_zero(bits) + 1);
#endif
  if (found != columns) return false;  // a short or long record
  uint64_t filled = 0;
  for (size_t n = 1; n <= 8; ++n) starts[found + n] = starts[found];  // read, not used
#if defined(__SSE2__)
  for (size_t n = 0; n < columns; n += 8) {
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n));
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n + 1));
    const __m128i full = _mm_cmpgt_epi16(_mm_sub_epi16(to, from), _mm_set1_epi16(1));
    const auto bits = _mm_movemask_epi8(_mm_packs_epi16(full, _mm_setzero_si128()));
    filled |= static_cast<uint64_t>(static_cast<unsigned>(bits)) << n;
  }
#else
  for (size_t n = 0; n < columns; ++n)
    filled |= static_cast<uint64_t>(starts[n + 1] - starts[n] > 1) << n;
#endif
  // The numbers: an empty one keeps its start value, 0, from the reset.
  // Those that may be negative have a loop of their own.
  rec.fieldValue = blankValues_;
  uint64_t bad = 0;
  const auto digitsAt = [&bad, row](uint32_t start, uint32_t length) {
    const uint64_t values = decimal::DigitValues(decimal::Load8(row + start));
    const uint64_t digits = decimal::Leading(values, length & 7);
    bad |= decimal::NotDigits(digits) | (length >> 3);  // 8 or more are refused
    return decimal::DigitsNumber(digits);
  };
  for (uint64_t todo = filled & numberMask_ & ~signedMask_; todo != 0; todo &= todo - 1) {
    const size_t n = static_cast<size_t>(std::countr_zero(todo));
    const NumberRule& col = numberRules_[n];
    const uint32_t v = digitsAt(starts[n], starts[n + 1] - starts[n] - 1u);
    bad |= v > static_cast<uint32_t>(col.hi);
    rec.fieldValue[col.field] = static_cast<int32_t>(v);
  }
  for (uint64_t todo = filled & signedMask_; todo != 0; todo &= todo - 1) {
    const size_t n = static_cast<size_t>(std::countr_zero(todo));
    const NumberRule& col = numberRules_[n];
    const uint32_t minus = row[starts[n]] == '-';
    const uint32_t length = starts[n + 1] - starts[n] - 1u - minus;
    const auto magnitude = static_cast<int32_t>(digitsAt(starts[n] + minus, length));
    const int32_t v = minus ? -magnitude : magnitude;
    bad |= (minus & (length == 0)) | (v < col.lo) | (v > col.hi);
    rec.fieldValue[col.field] = v;
  }
  // The codes, by their columns' tables of the one rule. A refused one
  // is stored too: its row is then read again the general way.
  for (const CodeColumn& col : codeColumns_) {
    const char code = col.codeOf[static_cast<unsigned char>(row[starts[col.n]])];
    bad |= (code == 0) | (starts[col.n + 1] - starts[col.n] > 2);  // one letter at most
    rec.fieldText[col.field][0] = code;  // one character, as the constructor left it
  }
  // Quotes only as the first and last byte of a value. The quotes inside
  // a value are even in number, as its end lies outside them, so a value
  // then has none, or is quoted whole: a text, as a number's digits and a
  // code's letter let no quote pass. The identity texts are not read;
  // CaseId is only copied.
  for (size_t w = 0; w < shape.words; ++w) {
    const uint64_t before = w > 0 ? shape.ends[w - 1] >> 63 : 1;  // the record starts a value
    const uint64_t after = w + 1 < shape.words ? shape.ends[w + 1] << 63 : 0;
    const uint64_t firsts = shape.ends[w] << 1 | before;
    const uint64_t lasts = shape.ends[w] >> 1 | after;
    bad |= shape.quotes[w] & ~(firsts | lasts);
  }
  if (layout_.hasCaseId) {
    const uint32_t start = starts[caseIdColumn_], end = starts[caseIdColumn_ + 1] - 1u;
    input.caseIdQuoted = row[start] == '"';
    input.caseId = input.caseIdQuoted ? std::string_view(row + start + 1, end - start - 2)
                                      : std::string_view(row + start, end - start);
  }
  if (bad) return false;
  at = row + shape.lineEnd;
  return true;
}

}  // namespace est
