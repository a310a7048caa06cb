// The project's decimal printer and reader against the C library's, which
// they replace in the browser build: byte for byte over many doubles and
// floats of every magnitude, the ties that round to even, and texts read
// exactly as strtod and strtof read them, end position included.
#include "decimal/decimal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// splitmix64: a fixed sequence, so that a failure can be replayed.
std::uint64_t state = 0x9E3779B97F4A7C15ull;
// A step of the state by an odd constant, then two xor-shift-multiply rounds and a last xor-shift,
// all modulo 2^64 by unsigned wrap-around. doubles() and texts() draw from the same state; texts()
// walks cases() before its first draw, so its strings come from the same stretch of the sequence
// whichever tests ran before.
std::uint64_t next()
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Copied with memcpy because reading the integer through a double pointer would break the aliasing
// rules. Infinities and NaNs come out too, so callers filter.
double fromBits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

float floatFromBits(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Finite doubles: any bit pattern, values near 1 (the terrain's), floats'
// values (the export's and the lesson's), and hand-picked hard ones.
std::vector<double> doubles()
{
    // The list gathers ties and switch points. 9.5 at one digit is a tie that rounds to the even
    // 10 and prints as 1e+01; 99.5 does the same at two digits. 0.0001 is the smallest power of
    // ten %g writes without an exponent, and 0.000099999 lies just under it.
    std::vector<double> v = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             2.5,
                             0.125,
                             0.375,
                             9.5,
                             99.5,
                             0.95,
                             1e23,
                             5e-324,
                             -5e-324,
                             DBL_MIN,
                             DBL_MAX,
                             -DBL_MAX,
                             0.1,
                             0.2,
                             0.3,
                             1.0 / 3,
                             2.0 / 3,
                             123456.0,
                             1234567.0,
                             0.0001,
                             0.00001,
                             0.000099999,
                             9.9999999e-5,
                             1e16,
                             1e17,
                             9007199254740993.0,
                             static_cast<double>(0.6f),
                             static_cast<double>(1.4000001f),
                             static_cast<double>(FLT_MAX),
                             static_cast<double>(FLT_MIN),
                             1e-45,
                             0.05,
                             0.15,
                             0.25,
                             0.35,
                             1.5,
                             1e21,
                             1e22,
                             4.35,
                             8.5,
                             1.05,
                             5e-5,
                             0.00015};
    // One draw feeds three or four entries per round, so the list may end a few past 300000.
    while (v.size() < 300000) {
        std::uint64_t r = next();
        double x = fromBits(r);
        if (std::isfinite(x))
            v.push_back(x);
        // The low 32 bits of r >> 11 are taken as a float's pattern, so an all-ones exponent gives
        // an infinity or a NaN; the filter after the loop drops those.
        v.push_back(static_cast<double>(floatFromBits(static_cast<std::uint32_t>(r >> 11))));
        // The top 53 bits over 2^53 lie in [0, 1), which maps to [-2, 2): r >> 11 = 2^52 gives 0.5
        // and then 0.
        v.push_back((static_cast<double>(r >> 11) / 9007199254740992.0 - 0.5) * 4.0);
        // With only the top 24 bits the result is a multiple of 2^-22 within [-2, 2), which a
        // float holds exactly, so the cast to float loses nothing.
        v.push_back(static_cast<double>(static_cast<float>((static_cast<double>(r >> 40) / 16777216.0 - 0.5) * 4.0)));
    }
    std::vector<double> finite;
    for (double x : v)
        if (std::isfinite(x))
            finite.push_back(x);
    return finite;
}

// Built on first use and kept, so the tests share one order of values. That order matters: tests
// derive the number of digits from a value's index.
const std::vector<double> &cases()
{
    static const std::vector<double> all = doubles();
    return all;
}

// format must hold one .* precision and one conversion of a double. The buffer has room to spare:
// even DBL_MAX with %f and 17 decimals takes 328 characters.
std::string printed(const char *format, int precision, double x)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, precision, x);
    return buf;
}

}  // namespace

TEST(DecimalG, EveryPrecisionMatchesPrintf)
{
    int checked = 0;
    char ours[DECIMAL_TEXT_MAX];
    for (std::size_t i = 0; i < cases().size(); i++) {
        double x = cases()[i];
        // %.9g and %.17g everywhere (the export's and a double's round trip), the others on a share.
        for (int digits : {9, 17, static_cast<int>(1 + i % 17)}) {
            // Both the text and the returned length are checked; the length leaves out the
            // terminating zero. The third precision runs through 1 to 17 with the index: i = 0
            // asks for 1 digit, i = 16 for 17.
            int n = decimalG(ours, x, digits);
            std::string want = printed("%.*g", digits, x);
            // On failure the value is shown in hex with 13 digits, which are the 52 fraction bits
            // of a double, so the message names the exact value.
            ASSERT_EQ(want, ours) << "%." << digits << "g of " << printed("%.*a", 13, x);
            ASSERT_EQ(static_cast<int>(want.size()), n);
            checked++;
        }
    }
    EXPECT_EQ(checked, static_cast<int>(3 * cases().size()));
    // Guards the test itself: a generator that yielded few values would otherwise pass unnoticed.
    EXPECT_GT(cases().size(), 250000u);
}

TEST(DecimalG, NonFiniteAsPrintf)
{
    char ours[DECIMAL_TEXT_MAX];
    // The negated NaN is here for its sign bit, which must show in the text just as the C library
    // shows it.
    for (double x : {HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan("")}) {
        decimalG(ours, x, 9);
        EXPECT_EQ(printed("%.*g", 9, x), ours);
    }
}

TEST(DecimalF, MatchesPrintfBelow1e17)
{
    char ours[DECIMAL_TEXT_MAX];
    int checked = 0;
    for (std::size_t i = 0; i < cases().size(); i++) {
        double x = cases()[i];
        // Written as a negated comparison, so a NaN would be skipped as well.
        if (!(std::fabs(x) < 1e17))
            continue;
        // One decimal for each value, plus 0 to 17 decimals in turn by index.
        for (int decimals : {1, static_cast<int>(i % 18)}) {
            decimalF(ours, x, decimals);
            ASSERT_EQ(printed("%.*f", decimals, x), ours) << "%." << decimals << "f of " << printed("%.*a", 13, x);
            checked++;
        }
    }
    // Two checks are made per value, so this needs more than 150000 values below 1e17.
    EXPECT_GT(checked, 300000);
}

// The loop the export and the lesson ran before: %.Ng from N = 1 until the C
// library reads it back.
std::string shortestByLibrary(double x, bool asFloat)
{
    // Nine digits identify any finite float and seventeen any finite double, so for finite x the
    // loop leaves by the break. 0.6f read back as a float stops at one digit, 0.6; the same value
    // read back as a double needs many more, as it is really 0.60000002384...
    char buf[64];
    for (int digits = 1; digits <= (asFloat ? 9 : 17); digits++) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, x);
        if (asFloat ? std::strtof(buf, nullptr) == static_cast<float>(x) : std::strtod(buf, nullptr) == x)
            break;
    }
    return buf;
}

TEST(DecimalShortest, SameTextAsTheLibrarysLoopForDoublesAndFloats)
{
    char ours[DECIMAL_TEXT_MAX];
    for (std::size_t i = 0; i < cases().size(); i += 3) {
        double x = cases()[i];
        decimalShortest(ours, x, false);
        ASSERT_EQ(shortestByLibrary(x, false), ours) << printed("%.*a", 13, x);
        // A double beyond the float range becomes infinite here and has no shortest text to
        // compare, so the float half is skipped for it.
        double f = static_cast<double>(static_cast<float>(x));
        if (!std::isfinite(f))
            continue;
        decimalShortest(ours, f, true);
        ASSERT_EQ(shortestByLibrary(f, true), ours) << printed("%.*a", 13, f);
    }
    // Two fixed answers that do not lean on the library's loop: one digit is enough for the first,
    // the second needs eight.
    decimalShortest(ours, static_cast<double>(0.6f), true);
    EXPECT_STREQ("0.6", ours);
    decimalShortest(ours, static_cast<double>(1.4000001f), true);
    EXPECT_STREQ("1.4000001", ours);
}

// Texts of every kind: printed numbers, random digit strings with exponents
// (halfway cases among them), and malformed or partial ones.
std::vector<std::string> texts()
{
    // Several entries sit around halfway points. 2.4703282292062327e-324 is just under half the
    // smallest double and reads as 0, while the one ending in 28 reads as that smallest double.
    // 1.000000059604644775390625 is 1 + 2^-24, a float tie that goes to 1; with 01 appended it
    // must go up. Reading that text as a double first would drop the 01 and give 1, so floats need
    // their own rounding.
    std::vector<std::string> t = {"0",
                                  "-0",
                                  "+0",
                                  ".5",
                                  "5.",
                                  "-.5e1",
                                  "1e",
                                  "1e+",
                                  "1e-",
                                  "e5",
                                  "",
                                  "-",
                                  "+",
                                  ".",
                                  "..5",
                                  "1.2.3",
                                  "9007199254740993",
                                  "9007199254740992.5",
                                  "9007199254740993.0000000001",
                                  "2.4703282292062328e-324",
                                  "2.4703282292062327e-324",
                                  "4.9406564584124654e-324",
                                  "1e-400",
                                  "1e400",
                                  "1.7976931348623157e308",
                                  "1.7976931348623158e308",
                                  "1.7976931348623159e308",
                                  "3.4028235e38",
                                  "3.4028236e38",
                                  "3.40282357e38",
                                  "1.40129846e-45",
                                  "7e-46",
                                  "7.1e-46",
                                  "1.00000005960464477539062499",
                                  "1.000000059604644775390625",
                                  "1.00000005960464477539062501",
                                  "0.6",
                                  "1.4000001",
                                  "-9.5",
                                  "-16",
                                  "00012.50e-1",
                                  "1E5",
                                  "0x10",
                                  "inf",
                                  "nan",
                                  " 1",
                                  "1 ",
                                  "12345678901234567890123456789012345",
                                  "0.000000000000000000000000000000000000000000123"};
    // Two texts per value until the list holds 60000, so only about the first 30000 values are
    // used; the rest of the walk adds nothing.
    for (double x : cases())
        if (t.size() < 60000) {
            t.push_back(printed("%.*g", 17, x));
            t.push_back(printed("%.*g", 9, x));
        }
    while (t.size() < 160000) {
        std::string s = next() % 2 ? "-" : "";
        int digits = 1 + static_cast<int>(next() % 30);
        // The point's place runs from 0 to digits. 0 gives a text such as .123, while a place
        // equal to digits is never reached by the loop and gives a text without a point.
        int point = static_cast<int>(next() % (digits + 1));
        for (int i = 0; i < digits; i++) {
            if (i == point)
                s += '.';
            s += static_cast<char>('0' + next() % 10);
        }
        // Two texts in three get an exponent from -350 to 349, wide enough to overflow and
        // underflow both double and float.
        if (next() % 3)
            s += "e" + std::to_string(static_cast<int>(next() % 700) - 350);
        t.push_back(s);
    }
    return t;
}

// Each text is read by both sides and compared in value and in the place where reading stopped:
// 1e+ must stop after the 1, 1.2.3 after 1.2, and e5 at its start.
TEST(DecimalRead, DoublesAndFloatsAsStrtodAndStrtof)
{
    for (const std::string &s : texts()) {
        // The C library takes forms the project never writes or reads: hex,
        // inf and nan words, leading spaces; ours reads none of them.
        bool plain = s.find_first_of("xX") == std::string::npos && s.find("inf") == std::string::npos &&
            s.find("nan") == std::string::npos && (s.empty() || s[0] != ' ');
        const char *ours = nullptr;
        char *theirs = nullptr;
        double d = decimalToDouble(s.c_str(), &ours);
        double want = std::strtod(s.c_str(), &theirs);
        if (plain) {
            // Compared by bytes, since == would take -0 for 0.
            ASSERT_EQ(std::memcmp(&d, &want, sizeof d), 0) << s;
            ASSERT_EQ(ours - s.c_str(), theirs - s.c_str()) << s;
        } else {
            // Of the forms left out, 0x10 may give up its leading 0 and no more; the words and the
            // leading space give at most one character too.
            EXPECT_LE(ours - s.c_str(), 1) << s;
        }
        // The float is read from the text itself and not narrowed from d, which could round twice.
        float f = decimalToFloat(s.c_str(), &ours);
        float wantF = std::strtof(s.c_str(), &theirs);
        if (plain) {
            ASSERT_EQ(std::memcmp(&f, &wantF, sizeof f), 0) << s;
            ASSERT_EQ(ours - s.c_str(), theirs - s.c_str()) << s;
        }
    }
}

// A round trip through the project's own printer and reader, with no C library between them: 17
// digits must bring back each double and 9 digits each float, the sign of zero included.
TEST(DecimalRead, PrintedDigitsReadBackExactly)
{
    char text[DECIMAL_TEXT_MAX];
    for (double x : cases()) {
        decimalG(text, x, 17);
        double back = decimalToDouble(text, nullptr);
        ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
        float f = static_cast<float>(x);
        if (!std::isfinite(f))
            continue;
        decimalG(text, static_cast<double>(f), 9);
        float fb = decimalToFloat(text, nullptr);
        ASSERT_EQ(std::memcmp(&fb, &f, sizeof f), 0) << text;
    }
}

TEST(DecimalCanonical, OneSpellingPerNumber)
{
    struct Case {
        const char *text;
        // The most digits allowed before and after the point: 12345 is refused with whole 4, and
        // 0.725 with decimals 2.
        int whole, decimals;
        // Whether a minus sign is allowed. -1 is refused without it, but -0 is refused even with
        // it, since zero is spelled 0.
        bool negative;
        double value;  // NAN: refused
    };
    // Refused spellings include leading zeros, trailing zeros after the point, a bare point, a
    // plus sign and an exponent. A comma may follow a number, so 42, is read as 42 and reading
    // stops at the comma.
    const Case cases[] = {
        {"0", 10, 0, false, 0},      {"4294967295", 10, 0, false, 4294967295.0},
        {"-357", 3, 0, true, -357},  {"-11.5", 2, 1, true, -11.5},
        {"0.73", 1, 2, false, 0.73}, {"1.8000002", 1, 9, false, 1.8000002},
        {"150", 5, 3, false, 150},   {"2.125", 5, 3, false, 2.125},
        {"42,", 2, 0, false, 42},    {"0042", 10, 0, false, NAN},
        {"01", 10, 0, false, NAN},   {"-0", 3, 0, true, NAN},
        {"-0.0", 3, 1, true, NAN},   {"-1", 3, 0, false, NAN},
        {"+1", 3, 0, true, NAN},     {"0.600", 1, 9, false, NAN},
        {"0.70", 1, 2, false, NAN},  {"1.0", 1, 2, false, NAN},
        {"1.", 1, 2, false, NAN},    {".2", 1, 2, false, NAN},
        {"-06", 2, 1, true, NAN},    {"6e-1", 1, 2, false, NAN},
        {"1e3", 5, 3, false, NAN},   {"0x10", 5, 3, false, NAN},
        {"07", 2, 0, false, NAN},    {"0.725", 1, 2, false, NAN},
        {"12345", 4, 0, false, NAN}, {"", 5, 3, false, NAN},
        {"-", 5, 3, true, NAN},      {" 1", 5, 3, false, NAN},
        {"nan", 5, 3, false, NAN},   {"inf", 5, 3, false, NAN},
    };
    for (const Case &c : cases) {
        // A start value found nowhere in the table, so a success that stored nothing would show
        // up.
        double v = -99;
        const char *end = nullptr;
        bool ok = decimalCanonical(c.text, &end, c.whole, c.decimals, c.negative, &v);
        EXPECT_EQ(ok, !std::isnan(c.value)) << c.text;
        if (ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(*end == 0 || *end == ',', true) << c.text;
        } else {
            // A refusal must leave the end at the start of the text, so a caller sees that nothing
            // was consumed.
            EXPECT_EQ(end, c.text) << c.text;
        }
    }
}

// Ties the printer to the strict reader: what decimalShortest writes must be accepted by
// decimalCanonical and give back the same number.
TEST(DecimalCanonical, ShortestTextIsCanonicalAndReadsBack)
{
    // Every shortest text without an exponent is the canonical one of its number.
    char text[DECIMAL_TEXT_MAX];
    int read = 0;
    for (double x : cases())
        for (bool asFloat : {false, true}) {
            double v = asFloat ? static_cast<double>(static_cast<float>(x)) : x;
            if (!std::isfinite(v))
                continue;
            decimalShortest(text, v, asFloat);
            // The canonical form has no exponent, and zero is left out because -0 prints with a
            // sign that the reader refuses.
            if (std::strchr(text, 'e') || v == 0)
                continue;
            double back = 0;
            // The limits cover every text that gets here. Without an exponent there are at most 17
            // whole digits, and a 17-digit number starting at the fourth decimal ends at the
            // twentieth.
            ASSERT_TRUE(decimalCanonical(text, nullptr, 17, 24, true, &back)) << text;
            // A float's short text names the float only after rounding: 0.6 read as a double is
            // not the value of 0.6f, so it is narrowed before comparing.
            EXPECT_EQ(asFloat ? static_cast<double>(static_cast<float>(back)) : back, v) << text;
            read++;
        }
    // Shows that the skips above did not leave the loop with next to nothing to check.
    EXPECT_GT(read, 1000);
}

// Turns a plain argument list into the va_list that formatText takes; va_start and va_end must
// stay paired in this one function.
static int format(char *out, int room, const char *f, ...)
{
    va_list args;
    va_start(args, f);
    int n = formatText(out, room, f, args);
    va_end(args);
    return n;
}

// An unknown conversion, too many digits, too many decimals and a lone percent sign each return
// -1, yet the buffer must still hold ab and a terminating zero.
TEST(FormatText, RefusedConversionsStillEndTheBuffer)
{
    for (const char *f : {"ab%x", "ab%.18g", "ab%.40f", "ab%"}) {
        char out[8];
        // Filled with Z first, so a zero found later must have been written by formatText.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(format(out, sizeof out, f, 1.0), -1) << f;
        EXPECT_NE(std::memchr(out, 0, sizeof out), nullptr) << f;
        EXPECT_EQ(std::strncmp(out, "ab", 2), 0) << f;
    }
    char out[4];
    // As with snprintf, the result is the full length of 6, though only three characters and the
    // zero fit in a room of 4.
    EXPECT_EQ(format(out, sizeof out, "%s", "abcdef"), 6);
    EXPECT_STREQ(out, "abc");
}
