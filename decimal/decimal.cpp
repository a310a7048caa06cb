// Decimal text of doubles and floats by exact integer arithmetic (a double is
// m * 2^e, so its decimal digits and the binary nearest a decimal text can be
// found with big whole numbers, with no rounding on the way), and printf's text over it.
#include "decimal/decimal.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A whole number of up to 72 32-bit words, least significant first; n words in
// use, the top one nonzero. Enough for 2^1024 times 10^40 and for the
// 1074-bit fraction of the least double times 10.
constexpr int WORDS = 72;
struct Big {
    // Words at index n and above are left as they were, so code must not read them as zero.
    std::uint32_t w[WORDS];
    // Zero is n == 0, with no words in use.
    int n;
};

// Restores the rule that the top word in use is nonzero; bigBits and bigCmp give wrong answers
// without it.
static void trim(Big &a)
{
    while (a.n > 0 && a.w[a.n - 1] == 0)
        a.n--;
}

// A v of 0 runs no step and leaves n at 0, the form zero has everywhere here.
static void bigSet(Big &a, std::uint64_t v)
{
    a.n = 0;
    while (v) {
        a.w[a.n++] = static_cast<std::uint32_t>(v);
        v >>= 32;
    }
}

// The length in bits, 0 for zero: 2^32 has two words with a top word of 1, so 32 + 1 = 33.
static int bigBits(const Big &a)
{
    if (a.n == 0)
        return 0;
    int bits = 32 * (a.n - 1);
    for (std::uint32_t top = a.w[a.n - 1]; top; top >>= 1)
        bits++;
    return bits;
}

// a * m + add.
static void bigMulAdd(Big &a, std::uint32_t m, std::uint32_t add)
{
    std::uint64_t carry = add;
    for (int i = 0; i < a.n; i++) {
        // Cannot overflow: the largest product plus a full 32-bit carry, (2^32 - 1)^2 + (2^32 -
        // 1), is still below 2^64.
        carry += static_cast<std::uint64_t>(a.w[i]) * m;
        a.w[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    // The number grows by one word at most. A zero a skips the loop, and a nonzero add becomes its
    // first word here.
    if (carry)
        a.w[a.n++] = static_cast<std::uint32_t>(carry);
}

static void bigMulPow10(Big &a, int e)
{
    // 10^9 is the largest power of ten that fits a 32-bit word, so e = 23 takes two of these steps
    // and then 10^5 from the table.
    for (; e >= 9; e -= 9)
        bigMulAdd(a, 1000000000u, 0);
    static const std::uint32_t POW10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (e > 0)
        bigMulAdd(a, POW10[e], 0);
}

static void bigShl(Big &a, int s)
{
    if (a.n == 0 || s == 0)
        return;
    int ws = s / 32, bs = s % 32;
    int n = a.n + ws + 1;
    // From the top down, because the shift is in place: word i is built from words i - ws and i -
    // ws - 1, which must not be overwritten yet.
    for (int i = n - 1; i >= 0; i--) {
        int k = i - ws;
        std::uint32_t hi = (k >= 0 && k < a.n) ? a.w[k] : 0;
        std::uint32_t lo = (k - 1 >= 0 && k - 1 < a.n) ? a.w[k - 1] : 0;
        // A shift by whole words is a case of its own, since lo >> 32 on a 32-bit word is
        // undefined.
        a.w[i] = bs ? (hi << bs) | (lo >> (32 - bs)) : hi;
    }
    a.n = n;
    trim(a);
}

static void bigShr1(Big &a)
{
    // Upwards here, so that word i + 1 still holds its old value when its lowest bit moves into
    // word i.
    for (int i = 0; i < a.n; i++)
        a.w[i] = (a.w[i] >> 1) | (i + 1 < a.n ? a.w[i + 1] << 31 : 0);
    trim(a);
}

static int bigCmp(const Big &a, const Big &b)
{
    // More words means larger only because both numbers are trimmed.
    if (a.n != b.n)
        return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; i--)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// a - b, for a >= b.
static void bigSub(Big &a, const Big &b)
{
    std::int64_t borrow = 0;
    for (int i = 0; i < a.n; i++) {
        // The least value is 0 - (2^32 - 1) - 1 = -2^32, so one borrow of 2^32 brings it back into
        // range.
        std::int64_t d = static_cast<std::int64_t>(a.w[i]) - (i < b.n ? b.w[i] : 0) - borrow;
        borrow = d < 0;
        a.w[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    trim(a);
}

// a % d, leaving a / d in a.
static std::uint32_t bigDivSmall(Big &a, std::uint32_t d)
{
    std::uint64_t rem = 0;
    for (int i = a.n - 1; i >= 0; i--) {
        // rem is below d, so the two-word value is below d * 2^32 and its quotient fits the one
        // word it is stored in.
        rem = (rem << 32) | a.w[i];
        a.w[i] = static_cast<std::uint32_t>(rem / d);
        rem %= d;
    }
    trim(a);
    return static_cast<std::uint32_t>(rem);
}

// The bits of a from bit k up (a small number here), cleared from a.
static std::uint32_t bigTakeFrom(Big &a, int k)
{
    int wk = k / 32, bk = k % 32;
    std::uint64_t v = 0;
    // expand calls this with a below 10 * 2^k, so at most two words are gathered and v loses
    // nothing.
    for (int i = a.n - 1; i >= wk; i--)
        v = (v << 32) | a.w[i];
    std::uint32_t above = static_cast<std::uint32_t>(v >> bk);
    // With fewer words than this, a is already below 2^k and there is nothing to clear.
    if (wk < a.n) {
        a.w[wk] &= bk ? (1u << bk) - 1 : 0;
        a.n = wk + 1;
        trim(a);
    }
    return above;
}

static std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    // Copying the bytes is the defined way to see a double's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The decimal digits of |v| = m * 2^e (m > 0), most significant first, as
// values 0..9: dig[0] != 0 stands at 10^exp10, each next one tenfold lower.
// Stops after `most` digits or below the position 10^lowest; `sticky` tells
// whether anything nonzero lies beyond the last digit given.
struct Expansion {
    unsigned char dig[400];
    int count;
    int exp10;
    bool sticky;
};

static void expand(std::uint64_t m, int e, int most, int lowest, Expansion &x)
{
    // Dropping factors of two leaves the value alone and shortens the fraction, so more numbers
    // qualify for the 64-bit path: 0.5 arrives as 2^52 * 2^-53 and becomes 1 * 2^-1.
    while ((m & 1) == 0 && e < 0) {
        m >>= 1;
        e++;
    }
    x.count = 0;
    x.sticky = false;
    // Stays only if no nonzero digit turns up at or above 10^lowest; decimalF recognizes that case
    // by the negative keep it leads to.
    x.exp10 = lowest - 1;
    // Most numbers (heights, normals, the lesson's) have few bits below the
    // point: 64-bit words then do, with the same digits.
    if (e < 0 && e >= -60) {
        // With k at most 60 the fraction is below 2^60, and ten times that still fits 64 bits.
        int k = -e;
        std::uint64_t whole = m >> k, frac = m & ((std::uint64_t{1} << k) - 1);
        if (whole) {
            unsigned char rev[20];
            int n = 0;
            for (; whole; whole /= 10)
                rev[n++] = static_cast<unsigned char>(whole % 10);
            x.exp10 = n - 1;
            // The digits were produced last first, so they are copied in reverse; those beyond
            // `most` count only through sticky.
            int take = n < most ? n : most;
            for (int i = 0; i < take; i++)
                x.dig[x.count++] = rev[n - 1 - i];
            for (int i = n - 1 - take; i >= 0; i--)
                x.sticky = x.sticky || rev[i] != 0;
            if (take < n) {
                x.sticky = x.sticky || frac != 0;
                return;
            }
        }
        // Multiplying by ten pushes the next digit above bit k. For 5 * 2^-5 = 0.15625: 50 >> 5 =
        // 1 leaves 18, 180 >> 5 = 5 leaves 20, and so on through 6, 2, 5 until frac is 0.
        for (int pos = -1; frac && x.count < most && pos >= lowest; pos--) {
            frac *= 10;
            unsigned char d = static_cast<unsigned char>(frac >> k);
            frac &= (std::uint64_t{1} << k) - 1;
            // Zeros before the first nonzero digit are not stored, only passed over, and they
            // still use up positions towards lowest.
            if (x.count == 0 && d == 0)
                continue;
            if (x.count == 0)
                x.exp10 = pos;
            x.dig[x.count++] = d;
        }
        x.sticky = x.sticky || frac != 0;
        return;
    }
    Big whole, frac;
    int k = 0;  // frac holds k bits below the point
    if (e >= 0) {
        bigSet(whole, m);
        bigShl(whole, e);
        frac.n = 0;
    } else {
        k = -e;
        // k can reach 1074, and shifting a 64-bit word by 64 or more is undefined; m has at most
        // 53 bits, so the whole part is 0 there.
        bigSet(whole, k < 64 ? m >> k : 0);
        bigSet(frac, k < 64 ? m & ((std::uint64_t{1} << k) - 1) : m);
    }
    if (whole.n) {
        // The largest double has 309 digits before the point.
        unsigned char rev[330];
        int n = 0;
        while (whole.n)
            rev[n++] = static_cast<unsigned char>(bigDivSmall(whole, 10));
        x.exp10 = n - 1;
        int take = n < most ? n : most;
        for (int i = 0; i < take; i++)
            x.dig[x.count++] = rev[n - 1 - i];
        for (int i = n - 1 - take; i >= 0; i--)
            x.sticky = x.sticky || rev[i] != 0;
        if (take < n) {
            x.sticky = x.sticky || frac.n != 0;
            return;
        }
    }
    // The same digit loop as above on big numbers: bigTakeFrom hands over the digit and leaves the
    // fraction below 2^k for the next round.
    for (int pos = -1; frac.n && x.count < most && pos >= lowest; pos--) {
        bigMulAdd(frac, 10, 0);
        unsigned char d = static_cast<unsigned char>(bigTakeFrom(frac, k));
        if (x.count == 0 && d == 0)
            continue;
        if (x.count == 0)
            x.exp10 = pos;
        x.dig[x.count++] = d;
    }
    x.sticky = x.sticky || frac.n != 0;
}

// Rounds x to its first `keep` digits (keep >= 0), half to even; a carry out
// of the first digit makes it 1 at the next power of ten. Returns keep, one
// more after such a carry when `fixed` (the count follows the position).
static int roundTo(Expansion &x, int keep, bool fixed)
{
    // The first digit dropped decides, except for an exact 5: 2.5 to one digit stays 2, 1.5
    // becomes 2, and anything nonzero after the 5 rounds up. With keep = 0 the digit before counts
    // as even, so 0.5 becomes 0.
    unsigned char guard = keep < x.count ? x.dig[keep] : 0;
    bool rest = x.sticky;
    for (int i = keep + 1; i < x.count; i++)
        rest = rest || x.dig[i] != 0;
    bool odd = keep > 0 && keep <= x.count && (x.dig[keep - 1] & 1);
    bool up = guard > 5 || (guard == 5 && (rest || odd));
    // A number with fewer digits than asked is filled with zeros, so callers can read dig[0] to
    // dig[keep - 1].
    for (int i = x.count; i < keep; i++)
        x.dig[i] = 0;
    x.count = keep;
    if (!up)
        return keep;
    // The carry runs left through the nines; i ends at -1 when all the kept digits were 9 or none
    // were kept.
    int i = keep - 1;
    while (i >= 0 && x.dig[i] == 9)
        x.dig[i--] = 0;
    if (i >= 0) {
        x.dig[i]++;
        return keep;
    }
    // 99.9 up to 100: one digit more in front, the last one (a 0) dropped for %g.
    for (int j = keep; j > 0; j--)
        x.dig[j] = x.dig[j - 1];
    x.dig[0] = 1;
    x.exp10++;
    if (fixed)
        keep++;
    x.count = keep;
    return keep;
}

// Sign, and the special values; returns the length written, or -1 for a finite nonzero v.
static int special(char *out, double v, std::uint64_t *m, int *e, bool *negative, bool gStyle, int decimals)
{
    std::uint64_t b = bitsOf(v);
    *negative = (b >> 63) != 0;
    int field = static_cast<int>((b >> 52) & 0x7FF);
    std::uint64_t f = b & ((std::uint64_t{1} << 52) - 1);
    char *p = out;
    if (*negative && !(field == 0x7FF && f != 0))
        *p++ = '-';
    if (field == 0x7FF) {
        if (f != 0 && *negative)
            *p++ = '-';
        std::strcpy(p, f ? "nan" : "inf");
        return static_cast<int>(p - out) + 3;
    }
    // Zero has no first digit for expand to find, so it is written here, keeping the sign of a
    // negative zero.
    if (field == 0 && f == 0) {
        *p++ = '0';
        if (!gStyle && decimals > 0) {
            *p++ = '.';
            for (int i = 0; i < decimals; i++)
                *p++ = '0';
        }
        *p = 0;
        return static_cast<int>(p - out);
    }
    *m = field ? f | (std::uint64_t{1} << 52) : f;
    *e = field ? field - 1075 : -1074;
    // The minus sign is already at out[0]; callers start their digits one place further on for a
    // negative value. Subnormals come without the implied top bit and with exponent -1074.
    return -1;
}

int decimalG(char *out, double v, int digits)
{
    if (digits < 1)
        digits = 1;
    if (digits > 17)
        digits = 17;
    std::uint64_t m = 0;
    int e = 0;
    bool negative = false;
    int n = special(out, v, &m, &e, &negative, true, 0);
    if (n >= 0)
        return n;
    Expansion x;
    // One digit more than printed serves as the rounding digit. Position -2000 lies far below the
    // least double, so only the count ends the expansion.
    expand(m, e, digits + 1, -2000, x);
    roundTo(x, digits, false);
    // Read after roundTo, since a carry can move it: 999999.5 to 6 digits rounds to 1 at 10^6,
    // which then prints as 1e+06.
    int exp10 = x.exp10;
    // Significant digits without the trailing zeros that %g drops.
    int sig = digits;
    while (sig > 1 && x.dig[sig - 1] == 0)
        sig--;
    char *p = out + (negative ? 1 : 0);
    // The %g choice: plain notation for exponents from -4 up to digits - 1, else an exponent of at
    // least two digits.
    if (exp10 < digits && exp10 >= -4) {
        if (exp10 < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > exp10; i--)
                *p++ = '0';
            for (int i = 0; i < sig; i++)
                *p++ = static_cast<char>('0' + x.dig[i]);
        } else {
            // Runs to the units place even past sig, so 100 with sig = 1 still gets its two zeros.
            for (int i = 0; i <= exp10; i++)
                *p++ = static_cast<char>('0' + x.dig[i]);
            if (sig > exp10 + 1) {
                *p++ = '.';
                for (int i = exp10 + 1; i < sig; i++)
                    *p++ = static_cast<char>('0' + x.dig[i]);
            }
        }
    } else {
        *p++ = static_cast<char>('0' + x.dig[0]);
        if (sig > 1) {
            *p++ = '.';
            for (int i = 1; i < sig; i++)
                *p++ = static_cast<char>('0' + x.dig[i]);
        }
        *p++ = 'e';
        *p++ = exp10 < 0 ? '-' : '+';
        int a = exp10 < 0 ? -exp10 : exp10;
        if (a >= 100)
            *p++ = static_cast<char>('0' + a / 100);
        *p++ = static_cast<char>('0' + a / 10 % 10);
        *p++ = static_cast<char>('0' + a % 10);
    }
    *p = 0;
    return static_cast<int>(p - out);
}

int decimalF(char *out, double v, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 17)
        decimals = 17;
    std::uint64_t m = 0;
    int e = 0;
    bool negative = false;
    int n = special(out, v, &m, &e, &negative, false, decimals);
    if (n >= 0)
        return n;
    // Larger magnitudes are written as infinities, over the sign already there, which bounds the
    // whole part at 17 digits.
    if (v >= 1e17 || v <= -1e17) {
        std::strcpy(out, negative ? "-inf" : "inf");
        return negative ? 4 : 3;
    }
    Expansion x;
    // Goes one place past the last decimal printed, to give roundTo its deciding digit; 400 is
    // more than can occur here.
    expand(m, e, 400, -(decimals + 1), x);
    // Digits from the first one down to the last decimal: 12.375 with 2 decimals has exp10 = 1, so
    // keep = 4, and the tie on 5 rounds 1237 to 1238, giving 12.38.
    int keep = x.exp10 + 1 + decimals;
    // Nothing nonzero was found even at the rounding place, so the value prints as zeros, with its
    // minus sign if it had one.
    if (keep < 0) {
        x.count = 0;
        x.exp10 = -(decimals + 1);
        keep = 0;
        x.sticky = true;
    }
    // The count can grow by one: 99.75 with no decimals goes from keep = 2 to the three digits of
    // 100.
    keep = roundTo(x, keep, true);
    // Digit at position pos (10^pos), zero outside those kept.
    auto at = [&](int pos) {
        int i = x.exp10 - pos;
        return static_cast<char>('0' + (i >= 0 && i < keep ? x.dig[i] : 0));
    };
    char *p = out + (negative ? 1 : 0);
    if (x.exp10 < 0 || keep == 0) {
        *p++ = '0';
    } else {
        for (int pos = x.exp10; pos >= 0; pos--)
            *p++ = at(pos);
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int pos = -1; pos >= -decimals; pos--)
            *p++ = at(pos);
    }
    *p = 0;
    return static_cast<int>(p - out);
}

// Tries ever more digits until the text reads back as the same value; 9 digits suffice for a float
// and 17 for a double. For asFloat the comparison is at float width, so 0.1f gives 0.1 and not
// 0.10000000149011612. Infinities and NaN do not read back, so they run through all the lengths
// with the same text each time.
int decimalShortest(char *out, double v, bool asFloat)
{
    int most = asFloat ? 9 : 17;
    int n = 0;
    for (int digits = 1; digits <= most; digits++) {
        n = decimalG(out, v, digits);
        if (asFloat ? decimalToFloat(out, nullptr) == static_cast<float>(v) : decimalToDouble(out, nullptr) == v)
            break;
    }
    return n;
}

// The nearest binary with p significant bits and least exponent emin to the
// text at s: q * 2^e2 in *q and *e2, q < 2^p (below 2^(p-1) only at emin);
// *huge when it overflows emax (q * 2^e2 >= 2^emax). Returns false for no number.
static bool readDecimal(const char *s, const char **end, int p, int emin, int emax, bool *negative, std::uint64_t *q,
                        int *e2, bool *huge)
{
    const char *c = s;
    *negative = false;
    *huge = false;
    *q = 0;
    *e2 = 0;
    if (*c == '+' || *c == '-')
        *negative = *c++ == '-';
    Big M;
    M.n = 0;
    // The value read is M * 10^exp10. `digits` counts zeros too, so that "0" is a number and "."
    // is not.
    int significant = 0, exp10 = 0, digits = 0;
    bool sticky = false;
    for (bool point = false;; c++) {
        if (*c == '.' && !point) {
            point = true;
            continue;
        }
        if (*c < '0' || *c > '9')
            break;
        digits++;
        int d = *c - '0';
        // Leading zeros only move the exponent: 0.005 ends as M = 5 with exp10 = -3.
        if (significant == 0 && d == 0) {
            if (point)
                exp10--;
            continue;
        }
        // M stops at 40 digits to stay within its words. Later digits before the point still raise
        // the exponent, and a nonzero one is remembered in sticky.
        if (significant < 40) {
            bigMulAdd(M, 10, static_cast<std::uint32_t>(d));
            significant++;
            if (point)
                exp10--;
        } else {
            sticky = sticky || d != 0;
            if (!point)
                exp10++;
        }
    }
    // Without a digit nothing is consumed: end goes back to s, and q = 0 makes the callers return
    // 0.
    if (digits == 0) {
        *negative = false;
        if (end)
            *end = s;
        return false;
    }
    if (*c == 'e' || *c == 'E') {
        const char *x = c + 1;
        bool minus = false;
        if (*x == '+' || *x == '-')
            minus = *x++ == '-';
        // An e with no digit after it is not part of the number, so for "2e+" the end is at the e.
        if (*x >= '0' && *x <= '9') {
            long ex = 0;
            // Stops growing at six digits, which keeps a very long exponent from overflowing and
            // is still far outside either width's range.
            for (; *x >= '0' && *x <= '9'; x++)
                if (ex < 100000)
                    ex = ex * 10 + (*x - '0');
            exp10 += static_cast<int>(minus ? -ex : ex);
            c = x;
        }
    }
    if (end)
        *end = c;
    // q is 0 already, and the sign stays, so "-0" reads as negative zero.
    if (M.n == 0)
        return true;
    // An extra digit 1 stands for the dropped tail, so a number whose first 40 digits form an
    // exact tie still counts as above it.
    if (sticky) {
        bigMulAdd(M, 10, 1);
        exp10--;
        significant++;
    }
    // Beyond these the value is 0 or infinite at either width.
    int magnitude = exp10 + significant;
    // The value lies from 10^(magnitude - 1) up to 10^magnitude. Settling the extremes here also
    // bounds the powers of ten built below.
    if (magnitude < -(emin < -200 ? 330 : 50))
        return true;
    if (magnitude > (emax > 200 ? 310 : 40)) {
        *huge = true;
        return true;
    }
    // The value is now exactly N / D, two whole numbers.
    Big N = M, D;
    bigSet(D, 1);
    if (exp10 > 0)
        bigMulPow10(N, exp10);
    else
        bigMulPow10(D, -exp10);
    // N / D / 2^e lies between 2^(p-1) and 2^(p+1), so the estimate is right or one too low. For
    // 0.1 as a double, 1 - 4 - 53 = -56, which is already right.
    int e = bigBits(N) - bigBits(D) - p;
    for (;;) {
        // At the least exponent the quotient may have fewer than p bits, which is how subnormals
        // arise.
        if (e < emin)
            e = emin;
        Big num = N, den = D;
        if (e >= 0)
            bigShl(den, e);
        else
            bigShl(num, -e);
        // num / den by shifts and subtractions: the quotient has at most p + 2 bits.
        std::uint64_t quotient = 0;
        int shift = bigBits(num) - bigBits(den);
        if (shift >= 0) {
            Big d = den;
            bigShl(d, shift);
            // Long division in binary: 13 / 4 starts with d = 8, leaving 5 and a bit 1, then d =
            // 4, leaving 1 and another 1, so quotient 3 and remainder 1.
            for (int i = shift; i >= 0; i--) {
                quotient <<= 1;
                if (bigCmp(num, d) >= 0) {
                    bigSub(num, d);
                    quotient |= 1;
                }
                bigShr1(d);
            }
        }
        // One bit too many: divide again from N and D with the next exponent, since shifting the
        // quotient would lose part of the remainder.
        if (quotient >> p) {
            e++;
            continue;
        }
        if (!(quotient >> (p - 1)) && e > emin) {
            e--;
            continue;
        }
        // num is the remainder now: half of den decides, ties to even.
        bigShl(num, 1);
        int half = bigCmp(num, den);
        if (half > 0 || (half == 0 && (quotient & 1)))
            quotient++;
        // Rounding up p one bits gives 2^p, which is halved exactly and the exponent raised to
        // match; the overflow test has to come after this.
        if (quotient >> p) {
            quotient >>= 1;
            e++;
        }
        *q = quotient;
        *e2 = e;
        *huge = e + p > emax;
        return true;
    }
}

double decimalToDouble(const char *s, const char **end)
{
    bool negative = false, huge = false;
    std::uint64_t q = 0;
    int e2 = 0;
    readDecimal(s, end, 53, -1074, 1024, &negative, &q, &e2, &huge);
    // With bit 52 set the number is normal: that bit is dropped and the exponent stored with its
    // bias, so 1.0 = 2^52 * 2^-52 stores 1023. A smaller q occurs only at the least exponent,
    // where q itself is the bit pattern.
    std::uint64_t bits;
    if (huge)
        bits = std::uint64_t{0x7FF} << 52;
    else if (q >> 52)
        bits = (static_cast<std::uint64_t>(e2 + 52 + 1023) << 52) | (q & ((std::uint64_t{1} << 52) - 1));
    else
        bits = q;
    bits |= static_cast<std::uint64_t>(negative) << 63;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float decimalToFloat(const char *s, const char **end)
{
    bool negative = false, huge = false;
    std::uint64_t q = 0;
    int e2 = 0;
    // Rounds straight to 24 bits; going through a double would round twice and could miss the
    // nearest float.
    readDecimal(s, end, 24, -149, 128, &negative, &q, &e2, &huge);
    std::uint32_t bits;
    if (huge)
        bits = std::uint32_t{0xFF} << 23;
    else if (q >> 23)
        bits = (static_cast<std::uint32_t>(e2 + 23 + 127) << 23) | static_cast<std::uint32_t>(q & 0x7FFFFF);
    else
        bits = static_cast<std::uint32_t>(q);
    bits |= static_cast<std::uint32_t>(negative) << 31;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Accepts just one spelling of each number: no plus sign, exponent, leading zeros, trailing zeros
// after the point or minus zero, with at most `whole` and `decimals` digits. On refusal end is at
// s and *value is untouched.
bool decimalCanonical(const char *s, const char **end, int whole, int decimals, bool negative, double *value)
{
    const char *p = s;
    if (end)
        *end = s;
    if (*p == '-' && negative)
        p++;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        p++;
    long wholeDigits = p - digits;
    if (wholeDigits == 0 || wholeDigits > whole || (*digits == '0' && wholeDigits > 1))
        return false;
    bool zero = wholeDigits == 1 && *digits == '0';
    if (*p == '.') {
        const char *first = ++p;
        for (; *p >= '0' && *p <= '9'; p++)
            zero = zero && *p == '0';
        // Refuses "1.", too many decimals and "1.50"; the first test also ensures that p[-1] is a
        // digit.
        if (p == first || p - first > decimals || p[-1] == '0')
            return false;
    }
    char c = *p;
    // The number must not run on into a letter, digit or point, so "1e5" and "1.2.3" are refused
    // whole instead of being read in part.
    bool continues = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
    if (continues || (zero && *s == '-'))
        return false;
    // The text is plain decimal now, which the reader takes digit for digit.
    *value = decimalToDouble(s, nullptr);
    if (end)
        *end = p;
    return true;
}

// Returns the full length the text needs, even when only room - 1 characters were stored, or -1
// for a conversion it does not take. With any room at all the output is terminated.
int formatText(char *out, int room, const char *format, va_list args)
{
    int n = 0;
    auto emit = [&](char c) {
        // Keeps the last byte for the terminator while n goes on counting.
        if (n < room - 1)
            out[n] = c;
        n++;
    };
    auto emitText = [&](const char *t, int most) {
        // The limit is tested before t[i] is read, so text given with a precision needs no
        // terminator within it.
        for (int i = 0; (most < 0 || i < most) && t[i]; i++)
            emit(t[i]);
    };
    auto emitUnsigned = [&](unsigned long long v, bool negative) {
        char digits[24];
        int k = 0;
        // Runs at least once, so that 0 prints a digit.
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (negative)
            emit('-');
        while (k)
            emit(digits[--k]);
    };
    for (const char *f = format; *f; f++) {
        if (*f != '%') {
            emit(*f);
            continue;
        }
        f++;
        int precision = -1;
        if (*f == '.') {
            f++;
            if (*f == '*') {
                // Taken before the value, in the order the caller passes them; a negative one
                // counts as none given.
                precision = va_arg(args, int);
                f++;
            } else {
                precision = 0;
                for (; *f >= '0' && *f <= '9'; f++)
                    precision = precision * 10 + (*f - '0');
            }
        }
        char size = 0;
        if (f[0] == 'l' && f[1] == 'l')
            size = 'L', f += 2;
        else if (*f == 'l' || *f == 'z')
            size = *f++;
        char number[DECIMAL_TEXT_MAX];
        // decimalG and decimalF take at most 17 digits; a trailing '%' is no conversion.
        bool failed = precision > 17 && (*f == 'g' || *f == 'f');
        // A precision that is too large goes to the default case, before its value is fetched from
        // args.
        switch (failed ? 0 : *f) {
        case '%':
            emit('%');
            break;
        case 's':
            emitText(va_arg(args, const char *), precision);
            break;
        case 'c':
            emit(static_cast<char>(va_arg(args, int)));
            break;
        case 'd': {
            long long v = size == 'L' ? va_arg(args, long long) : size == 'l' ? va_arg(args, long) : va_arg(args, int);
            // Negating in unsigned arithmetic also works for the least long long, whose magnitude
            // has no signed form.
            emitUnsigned(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), v < 0);
            break;
        }
        case 'u':
            emitUnsigned(size == 'L'       ? va_arg(args, unsigned long long)
                             : size == 'l' ? va_arg(args, unsigned long)
                             : size == 'z' ? va_arg(args, std::size_t)
                                           : va_arg(args, unsigned),
                         false);
            break;
        case 'g':
            decimalG(number, va_arg(args, double), precision < 0 ? 6 : precision);
            emitText(number, -1);
            break;
        case 'f':
            decimalF(number, va_arg(args, double), precision < 0 ? 6 : precision);
            emitText(number, -1);
            break;
        default:
            failed = true;
            break;
        }
        // Returning here also keeps the loop from stepping past the end of the format after a
        // trailing '%'.
        if (failed) {
            if (room > 0)
                out[n < room - 1 ? n : room - 1] = 0;
            return -1;
        }
    }
    if (room > 0)
        out[n < room - 1 ? n : room - 1] = 0;
    return n;
}

// *at is both the write position and the failure mark: after one failure it is -1 and further
// calls do nothing, so a chain of calls can be checked once at the end.
bool appendText(char *out, int capacity, int *at, const char *format, ...)
{
    if (*at < 0 || *at >= capacity)
        return false;
    va_list args;
    va_start(args, format);
    int n = formatText(out + *at, capacity - *at, format, args);
    va_end(args);
    // The terminator needs a place too: with capacity 8 and *at = 5, two characters fit and three
    // do not.
    if (n < 0 || n >= capacity - *at) {
        *at = -1;
        return false;
    }
    *at += n;
    return true;
}
