// Writes the page's contract.js from web/contract.h at build time: the records'
// fields by byte offset, the worker's operations, the key codes and the limits,
// each by name. Compiled as the viewer is (wasm32, so the offsets are the
// viewer's own) and run by node. Usage: node contract.js OUT_JS
#include <cstddef>
#include <cstdio>

#include "web/contract.h"

// Expects fields as ready "name: number, " text. The trailing comma it leaves before the closing
// brace is legal in a JavaScript object literal. The _BYTES constant is the whole struct's sizeof,
// so it includes any padding.
static void record(std::FILE *out, const char *name, const char *fields, std::size_t bytes)
{
    std::fprintf(out, "export const %s = Object.freeze({ %s });\nexport const %s_BYTES = %zu;\n", name, fields, name,
                 bytes);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: contract OUT_JS\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The wasm's contract with the page, by name: written from web/contract.h at\n"
                 "// build time by web/tools/contract.cpp (edit those, not this). Records are byte\n"
                 "// offsets of doubles; OPERATION numbers the export worker's operations.\n");
    char fields[1024];
    int at = 0;
// Each expansion writes at the end of the text so far and moves at by the length written, so the
// next one overwrites the terminating null. A first field x at offset 0 gives "x: 0, " and leaves
// at as 6.
#define FIELD(name) at += std::snprintf(fields + at, sizeof fields - at, #name ": %zu, ", offsetof(WebState, name));
    WEB_STATE_FIELDS(FIELD)
#undef FIELD
    record(out, "STATE", fields, sizeof(WebState));
    // Rewinding is enough to reuse the buffer, since the next snprintf writes from the start and
    // ends the string anew.
    at = 0;
#define FIELD(name)                                                                                                    \
    at += std::snprintf(fields + at, sizeof fields - at, #name ": %zu, ", offsetof(WebLinkRequest, name));
    WEB_LINK_REQUEST_FIELDS(FIELD)
#undef FIELD
    record(out, "LINK_REQUEST", fields, sizeof(WebLinkRequest));

    std::fprintf(out, "export const OPERATION = Object.freeze({ ");
#define OPERATION(name) std::fprintf(out, #name ": %d, ", static_cast<int>(WorkerOperation::name));
    WORKER_OPERATIONS(OPERATION)
#undef OPERATION
    std::fprintf(out, "});\n");

    std::fprintf(out, "export const KEY = Object.freeze({ ");
// The key is quoted so that digits and punctuation work as property names: 'a' gives 'a': 97. A
// quote or backslash in the list would break the generated literal. The cast keeps codes above 127
// from going negative where char is signed.
#define KEY(c) std::fprintf(out, "'%c': %d, ", c, static_cast<unsigned char>(c));
    WEB_KEYS(KEY)
#undef KEY
    std::fprintf(out, "});\n");
    std::fprintf(out, "export const SPECIAL_KEY = Object.freeze({ ");
#define SPECIAL(name, code, letter) std::fprintf(out, #name ": %d, ", code);
    WEB_SPECIAL_KEYS(SPECIAL)
#undef SPECIAL
    std::fprintf(out,
                 "});\n// The special key that a link's command letter stands for.\nexport const LINK_LETTER = "
                 "Object.freeze({ ");
// Second pass over the same list, now from letter to name. The letter is written unquoted, so it
// must be valid as a bare property name. The value is a key of SPECIAL_KEY, so the two tables
// chain from letter to code.
#define SPECIAL(name, code, letter) std::fprintf(out, "%c: '" #name "', ", letter);
    WEB_SPECIAL_KEYS(SPECIAL)
#undef SPECIAL
    std::fprintf(out, "});\n");

    std::fprintf(out, "export const REFINE_LEVELS = Object.freeze([");
    for (int n : WORKER_REFINE_LEVELS)
        std::fprintf(out, "%d, ", n);
    std::fprintf(out, "]);\n");
    std::fprintf(out, "export const NAME_CAPACITY = %d;\n", WORKER_NAME_CAPACITY);
    std::fprintf(out, "export const LINK_CAPACITY = %d;\n", EXPORT_TEXT_CAPACITY);
    // Seventeen significant digits let JavaScript read back exactly the same double.
    std::fprintf(out, "export const WIDTH_MM_MAX = %.17g;\n", EXPORT_WIDTH_MM_MAX);
    std::fprintf(out, "export const BASE_MM_MAX = %.17g;\n", EXPORT_BASE_MM_MAX);
    // Closing flushes the buffered text, so a write that fails only then still gives a nonzero
    // exit status.
    return std::fclose(out) == 0 ? 0 : 1;
}
