// libFuzzer target: the decimal reader and printer. Any text is read by the
// canonical reader, which agrees with the plain reader where it accepts; any
// double or float prints as its shortest text, which reads back to it, and
// as %.Ng and %.Nf exactly as the C library prints them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decimal/decimal.h"

[[noreturn]] static void broken(const char *what, const char *text)
{
    std::fprintf(stderr, "broken promise: %s: %s\n", what, text);
    std::abort();
}

static void readText(const std::uint8_t *data, std::size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const char *end = nullptr;
    double v = 0;
    bool negative = size > 0 && data[0] & 1;
    if (decimalCanonical(text.data(), &end, 17, 30, negative, &v)) {
        const char *plainEnd = nullptr;
        double plain = decimalToDouble(text.data(), &plainEnd);
        if (plainEnd != end || std::memcmp(&plain, &v, sizeof v) != 0 || (v == 0 && text[0] == '-'))
            broken("canonical and plain readings differ", text.data());
    } else if (end != text.data()) {
        broken("a refused text moves the end", text.data());
    }
    decimalToFloat(text.data(), &end);
    if (end < text.data() || end > text.data() + std::strlen(text.data()))
        broken("the end lies outside the text", text.data());
}

static void printBits(const std::uint8_t *data, std::size_t size, bool asFloat)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, size < 8 ? size : 8);
    int digits = size > 8 ? 1 + data[8] % 17 : 17;
    double v;
    if (asFloat) {
        float f;
        std::uint32_t b = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b, sizeof f);
        v = f;
    } else {
        std::memcpy(&v, &bits, sizeof v);
    }
    char text[DECIMAL_TEXT_MAX], want[400];
    if (std::isnan(v))  // the C library writes "-nan" for some; ours always "nan"
        return;
    decimalG(text, v, digits);
    std::snprintf(want, sizeof want, "%.*g", digits, v);
    if (std::strcmp(text, want) != 0)
        broken("decimalG differs from printf", want);
    if (std::fabs(v) < 1e17) {
        decimalF(text, v, digits);
        std::snprintf(want, sizeof want, "%.*f", digits, v);
        if (std::strcmp(text, want) != 0)
            broken("decimalF differs from printf", want);
    }
    if (!std::isfinite(v))
        return;
    decimalShortest(text, v, asFloat);
    bool same = asFloat ? decimalToFloat(text, nullptr) == static_cast<float>(v) : decimalToDouble(text, nullptr) == v;
    if (!same || std::signbit(decimalToDouble(text, nullptr)) != std::signbit(v))
        broken("the shortest text reads back as another number", text);
    double back = 0;
    if (!std::strchr(text, 'e') && v != 0 &&
        (!decimalCanonical(text, nullptr, 17, 30, true, &back) ||
         (asFloat ? static_cast<float>(back) != static_cast<float>(v) : back != v)))
        broken("the shortest text is not canonical", text);
}

// The first byte picks the property: text, a double's bits or a float's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0:
        readText(data + 1, size - 1);
        break;
    case 1:
        printBits(data + 1, size - 1, false);
        break;
    default:
        printBits(data + 1, size - 1, true);
        break;
    }
    return 0;
}
