// The picture formatter and the plain number form. Both are built on small
// stack buffers of decimal digits so that formatting a value costs one
// string and no stream: the batch tools format amounts by the million.
#include <charconv>
#include <cmath>
#include <cstring>

#include "fast/digits.h"
#include "platform/float_text.h"
#include "textout/textout.h"

namespace est {
namespace {

// A non-negative magnitude as decimal digits: value = 0.d1 d2 ... dn x 10^pt,
// so that `pt` is the number of integer digits when pt > 0. No leading zeros;
// an empty digit string is zero.
struct Digits {
  char d[40];
  int n = 0;
  int pt = 0;
};

Digits WholeDigits(int32_t v) {
  Digits r;
  const uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (m != 0) r.n = static_cast<int>(std::to_chars(r.d, r.d + sizeof r.d, m).ptr - r.d);
  r.pt = r.n;
  return r;
}

// The 16-significant-digit decimal expansion of a binary32 value (widened
// exactly to double), locale-free and exact.
Digits FloatDigits(float v) {
  Digits r;
  double m = std::fabs(static_cast<double>(v));
  if (m == 0.0) return r;
  char buf[kFloatTextRoom];
  // buf: d.ddddddddddddddde[+-]XX
  const char* p = buf;
  const char* end = ScientificText(buf, m, 15);
  int n = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') r.d[n++] = *p;
    ++p;
  }
  int exp = 0;
  if (p < end) {
    ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    while (p < end) exp = exp * 10 + (*p++ - '0');
    if (neg) exp = -exp;
  }
  while (n > 0 && r.d[n - 1] == '0') --n;
  r.n = n;
  r.pt = exp + 1;
  return r;
}

// Keeps the first `keep` digits, rounding half away from zero on the first
// dropped digit; a carry out of the top digit becomes a new leading "1".
void RoundToKeep(Digits& x, int keep) {
  if (keep >= x.n) return;
  bool up = keep >= 0 && x.d[keep] >= '5';
  if (keep <= 0) {
    if (up) {
      x.d[0] = '1';
      x.n = 1;
      x.pt += 1;
    } else {
      x.n = 0;
      x.pt = 0;
    }
    return;
  }
  x.n = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.d[i] == '9') --i;
    if (i < 0) {
      x.d[0] = '1';
      x.n = 1;
      x.pt += 1;
    } else {
      x.d[i] += 1;
      x.n = i + 1;
    }
  }
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
  if (x.n == 0) x.pt = 0;
}

char DigitAt(const Digits& x, int i) { return i >= 0 && i < x.n ? x.d[i] : '0'; }

using Field = ParsedPicture::Field;

bool FieldStartsAt(std::string_view pic, size_t i) {
  return pic[i] == '#' || (pic[i] == '.' && i + 1 < pic.size() && pic[i + 1] == '#');
}

// The next numeric field at or after `from`; false when there is none.
bool NextField(std::string_view pic, size_t from, Field& f) {
  size_t i = from;
  while (i < pic.size() && !FieldStartsAt(pic, i)) ++i;
  if (i >= pic.size()) return false;
  f = Field{};
  f.begin = i;
  if (pic[i] == '#') {
    while (i < pic.size() && (pic[i] == '#' || pic[i] == ',')) {
      if (pic[i] == ',') f.thousands = true;
      ++f.intPositions;
      ++i;
    }
  }
  if (i + 1 < pic.size() && pic[i] == '.' && pic[i + 1] == '#') {
    f.hasPoint = true;
    ++i;
    while (i < pic.size() && pic[i] == '#') {
      ++f.decimals;
      ++i;
    }
  }
  f.end = i;
  return true;
}

// The most bytes one formatted value takes; no value's text comes near it
// (a binary32 in full is under 80).
constexpr size_t kValueTextMax = 128;

// Where one formatted value is written: straight into the caller's text, a
// report formats two amounts per record, a million records at a time. The
// caller's room (ParsedPicture::Room) leaves at least 16 bytes past any
// text, so a short run of one character is written 16 wide.
struct ValueText {
  char* d;
  void push_back(char c) { *d++ = c; }
  void append(size_t count, char c) {
    if (count <= 16)
      std::memset(d, c, 16);
    else
      std::memset(d, c, count);
    d += count;
  }
  ValueText& operator+=(std::string_view text) {
    std::memcpy(d, text.data(), text.size());
    d += text.size();
    return *this;
  }
};

void AppendIntegerText(ValueText& out, const Digits& x, int k, bool thousands) {
  // The digits left before the next thousands comma (never 0 without them).
  int group = thousands ? (k % 3 == 0 ? 3 : k % 3) : k + 1;
  for (int i = 0; i < k; ++i) {
    if (group == 0) {
      out.push_back(',');
      group = 3;
    }
    out.push_back(DigitAt(x, i));
    --group;
  }
}

void AppendDecimals(ValueText& out, const Digits& x, int decimals) {
  out.push_back('.');
  for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(x, x.pt + i));
}

void AppendExponential(ValueText& out, Digits x, bool negative, const Field& f) {
  // A field of one integer position (or none) still shows one digit: the
  // form needs a digit for its exponent to mean anything.
  int intDigits = f.intPositions - 1 < 1 ? 1 : f.intPositions - 1;
  int significant = intDigits + (f.hasPoint ? f.decimals : 0);
  RoundToKeep(x, significant);
  out.push_back('%');
  out.push_back(negative ? '-' : ' ');
  for (int i = 0; i < intDigits; ++i) out.push_back(DigitAt(x, i));
  if (f.hasPoint) {
    out.push_back('.');
    for (int i = 0; i < f.decimals; ++i) out.push_back(DigitAt(x, intDigits + i));
  }
  int exp = x.n == 0 ? 0 : x.pt - intDigits;
  out.push_back('E');
  out.push_back(exp < 0 ? '-' : '+');
  // At least two exponent digits.
  const int e = exp < 0 ? -exp : exp;
  if (e < 10) out.push_back('0');
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, e).ptr;
  out += std::string_view(digits, static_cast<size_t>(end - digits));
}

// A whole number that fits its field, written from its left end: blanks,
// the sign, the digits with their commas, then the point and zeros. False,
// with nothing written, when it does not fit. The names report formats two
// a record: its digits are set into the text one by one, with the commas
// between them (a buffer of bytes copied out sixteen at once would wait on
// the stores that filled it; bench/names_export.sh).
[[gnu::always_inline]] inline bool FormatFittingWhole(ValueText& out, int32_t v, const Field& f) {
  const bool negative = v < 0;
  const uint32_t m = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  const int W = f.intPositions;
  char digits[10];
  int n = 0;
  if (m != 0)
    n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
  else if (W > 0)
    digits[n++] = '0';  // zero shows one digit where the field has room
  const int commas = f.thousands && n > 0 ? (n - 1) / 3 : 0;
  const int used = n + commas + (negative ? 1 : 0);
  if (used > W) return false;
  out.append(static_cast<size_t>(W - used), ' ');
  if (negative) out.push_back('-');
  // The digits left before the next comma (never 0 without commas).
  int group = n - 3 * commas;
  for (int i = 0; i < n; ++i) {
    if (group == 0) {
      out.push_back(',');
      group = 3;
    }
    out.push_back(digits[i]);
    --group;
  }
  if (f.hasPoint) {
    out.push_back('.');
    out.append(static_cast<size_t>(f.decimals), '0');
  }
  return true;
}

void FormatInto(ValueText& out, const PictureValue& v, const Field& f) {
  if (!v.isFloat && FormatFittingWhole(out, v.whole, f)) return;
  bool negative;
  Digits raw;
  if (v.isFloat) {
    if (std::isnan(v.real) || std::isinf(v.real)) {
      // Never produced by the estimate; shown rather than mangled.
      out += std::isnan(v.real) ? "%NaN" : (v.real < 0 ? "%-Inf" : "%Inf");
      return;
    }
    negative = v.real < 0;
    raw = FloatDigits(v.real);
  } else {
    negative = v.whole < 0;
    raw = WholeDigits(v.whole);
  }
  const int decimals = f.hasPoint ? f.decimals : 0;
  // A whole number has no digits after the point to round away: it is used
  // as it is, without a copy.
  Digits rounded;
  if (v.isFloat) {
    rounded = raw;
    RoundToKeep(rounded, rounded.pt + decimals);
  }
  const Digits& x = v.isFloat ? rounded : raw;
  const int k = x.n == 0 ? 0 : (x.pt > 0 ? x.pt : 0);
  const int intTextLen = k + (f.thousands && k > 0 ? (k - 1) / 3 : 0);
  const int needed = intTextLen + (negative ? 1 : 0);
  const int W = f.intPositions;

  if (needed <= W) {
    int blanks = W - needed;
    bool zero = k == 0 && needed < W;
    if (zero) --blanks;
    out.append(static_cast<size_t>(blanks), ' ');
    if (negative) out.push_back('-');
    if (zero) out.push_back('0');
    AppendIntegerText(out, x, k, f.thousands);
    if (f.hasPoint) AppendDecimals(out, x, decimals);
  } else if (needed - W <= 4) {
    out.push_back('%');
    if (negative) out.push_back('-');
    AppendIntegerText(out, x, k, f.thousands);
    if (f.hasPoint) AppendDecimals(out, x, decimals);
  } else {
    AppendExponential(out, raw, negative, f);
  }
}

}  // namespace

std::string PictureFormat(std::string_view picture, std::initializer_list<PictureValue> values) {
  std::string out;
  PictureFormatTo(out, picture, values);
  return out;
}

void PictureFormatTo(std::string& out, std::string_view picture,
                     std::initializer_list<PictureValue> values) {
  const ParsedPicture parsed(picture);
  const size_t size = out.size();
  out.resize(size + parsed.Room(values.size()));
  char* const start = out.data() + size;
  out.resize(size + static_cast<size_t>(parsed.FormatAt(start, values) - start));
}

ParsedPicture::ParsedPicture(std::string_view picture) : text_(picture) {
  Field f;
  for (size_t pos = 0; NextField(text_, pos, f); pos = f.end) fields_.push_back(f);
  lone_ = fields_.size() == 1 && fields_[0].begin == 0 && fields_[0].end == text_.size();
}

// Each value takes at most the whole picture and its own text.
size_t ParsedPicture::Room(size_t count) const {
  return (text_.size() + kValueTextMax) * (count + 1);
}

// Each value takes the next field, with the text before it when it is the
// first field and the text up to the next field (or the picture's end)
// after it; more values than fields start the picture again. A picture
// without a field gives its text alone.
char* ParsedPicture::FormatAt(char* out, std::initializer_list<PictureValue> values) const {
  ValueText text{out};
  if (values.size() == 0) return text.d;
  if (fields_.empty()) {
    text += text_;
    return text.d;
  }
  const std::string_view picture = text_;
  size_t k = 0;
  for (const PictureValue& v : values) {
    const Field& f = fields_[k];
    if (k == 0) text += picture.substr(0, f.begin);
    FormatInto(text, v, f);
    k = k + 1 < fields_.size() ? k + 1 : 0;
    const size_t stop = k != 0 ? fields_[k].begin : picture.size();
    text += picture.substr(f.end, stop - f.end);
  }
  return text.d;
}

char* ParsedPicture::FormatFittingWholeAt(char* out, int32_t v) const {
  if (!lone_) return nullptr;
  ValueText text{out};
  return FormatFittingWhole(text, v, fields_[0]) ? text.d : nullptr;
}

size_t PutPlainNumber(int32_t v, char* out) {
  const uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  out[0] = v < 0 ? '-' : ' ';
  static_assert(kPlainNumberMax >= 1 + 10 + 1);  // sign, the digits' room, blank
  char* const end = fast::PutUnsigned(out + 1, m);
  *end = ' ';
  return static_cast<size_t>(end + 1 - out);
}

std::string PlainNumber(int32_t v) {
  char buf[kPlainNumberMax];
  return std::string(buf, PutPlainNumber(v, buf));
}

}  // namespace est
