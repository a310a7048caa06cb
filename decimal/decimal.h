// Decimal text of binary floating-point numbers, the project's own: printf's
// %.Ng and %.Nf exactly, the shortest text that reads back, and a correctly
// rounded reader. Pure functions with no state, no allocation and no C library
// formatting, shared by the export, the lesson's JSON and the page's wasm.
#ifndef DECIMAL_DECIMAL_H
#define DECIMAL_DECIMAL_H

#include <cstdarg>

// Room for any text below, its NUL included.
constexpr int DECIMAL_TEXT_MAX = 40;

// v as printf("%.<digits>g") writes it (digits 1..17; exact value rounded half
// to even; "inf", "-inf", "nan"), NUL-terminated into out (DECIMAL_TEXT_MAX
// bytes). Returns the length.
int decimalG(char *out, double v, int digits);

// v as printf("%.<decimals>f") writes it, decimals 0..17, for |v| < 1e17
// (larger values give "inf" or "-inf"). Returns the length.
int decimalF(char *out, double v, int decimals);

// The shortest %.Ng (N from 1) that reads back as v: as a double, or as a
// float when asFloat (v then holds a float's value, N at most 9). Returns the length.
int decimalShortest(char *out, double v, bool asFloat);

// Reads [+-]digits[.digits][(e|E)[+-]digits] (at least one digit before the
// exponent) at s, rounded to the nearest double, or float, ties to even, as
// strtod and strtof do; up to 40 significant digits are read exactly, more as
// a sticky tail. *end (if given) is set past the number, or to s if none.
double decimalToDouble(const char *s, const char **end);
float decimalToFloat(const char *s, const char **end);

// The one rule for every number read from outside (links, command lines):
// its canonical decimal, -?(0|[1-9][0-9]*)(.[0-9]*[1-9])?, i.e. no '+', a '-'
// only where negative values are allowed and never on zero, no leading zeros,
// no trailing zeros after the point, no lone point, no exponent, no hex, and
// at most `whole` digits before the point and `decimals` after it. The text
// ends at s's first character that is neither a letter, a digit nor a point.
// Returns true with *value the double nearest it and *end (if given) past it;
// false for any other text, *end then s.
bool decimalCanonical(const char *s, const char **end, int whole, int decimals, bool negative, double *value);

// printf's text, numbers by the printer above, for the conversions the export
// and the lesson write: %s and %.*s, %c, %d and %u (with l, ll or z), %.Ng and
// %.Nf (N digits or *; N at most 17), %%. Writes at most room - 1 bytes and a
// NUL (room > 0), also when it fails; returns the whole text's length, or -1
// for any other conversion or precision.
int formatText(char *out, int room, const char *format, va_list args);

// Appends formatText's text at *at in out (capacity bytes), keeping a NUL after
// it; once it no longer fits, *at becomes -1 and every later call fails.
bool appendText(char *out, int capacity, int *at, const char *format, ...);

#endif
