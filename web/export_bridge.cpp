// What the page's Download group reads: the terrain on screen (heightGrid and
// the viewer's level, H and modes) as each export file, written by the export
// library into one static buffer that the page copies out at once.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <emscripten.h>

#include "app/viewer.h"
#include "export/export.h"

// Large enough for the level-6 OBJ, the largest file; no allocation at run time.
static unsigned char buffer[EXPORT_OBJ_CAPACITY];

static ExportTerrain shown()
{
    // The page's link is the short form, which carries no command letters.
    return ExportTerrain{origin.seed,        origin.rng, viewer.detailLevel, viewer.hValue, viewer.mountainMode,
                         viewer.coloredMode, ""};
}

extern "C" {
// The buffer every webExport call writes into.
EMSCRIPTEN_KEEPALIVE unsigned char *webExportBuffer(void)
{
    return buffer;
}

// One file of the terrain shown, into the buffer; returns its length in bytes, or -1.
// what: 0 PNG scanlines (filter byte + big-endian samples per row), 1 PNG text
// ("key\0value\0" pairs), 2 .r16, 3 .json, 4 .obj, 5 .mtl, 6 .stl (widthMm, baseMm),
// 7 the file names' stem, 8 .glb; named by the terrain's recorded origin.
EMSCRIPTEN_KEEPALIVE int webExport(int what, double widthMm, double baseMm)
{
    ExportTerrain t = shown();
    char *text = reinterpret_cast<char *>(buffer);
    int capacity = static_cast<int>(sizeof buffer);
    switch (what) {
    case 0:
        return writePngScanlines(t.level, buffer, capacity);
    case 1:
        return writePngText(t, text, capacity);
    case 2:
        return writeR16(t.level, buffer, capacity);
    case 3:
        return writeR16Json(t, text, capacity);
    case 4: {
        char mtl[256];
        exportStem(mtl, sizeof mtl - 4, t);
        std::strcat(mtl, ".mtl");
        return writeObj(t, mtl, text, capacity);
    }
    case 5:
        return writeMtl(text, capacity);
    case 6:
        if (!(widthMm > 0 && widthMm <= EXPORT_WIDTH_MM_MAX && baseMm > 0 && baseMm <= EXPORT_BASE_MM_MAX))
            return -1;
        return writeStl(t, widthMm, baseMm, buffer, capacity);
    case 7:
        exportStem(text, 256, t);
        return static_cast<int>(std::strlen(text));
    case 8:
        return writeGlb(t, buffer, capacity);
    default:
        return -1;
    }
}
}
