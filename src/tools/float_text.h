#pragma once

// The shortest decimal text of a binary32 float, as the plain
// std::to_chars(first, last, float) writes it: the fewest significant digits
// that read back as the same float (the nearest such decimal, ties to even),
// in fixed or scientific form, whichever is shorter (fixed on a tie). The
// batch estimate writes a rate or two on every row, and the library call is
// several times the cost of this one.

namespace est {

// Writes the text at p and returns its end. The text is at most 15
// characters; the writer may store up to 24 bytes from p (fixed-size
// blocks), so p must have room for 24.
char* PutShortest(char* p, float v);

}  // namespace est
