// The GeoTIFF through libtiff, which seeks: it writes the header, the strips
// in order, then the directory's values and the directory after them, and
// last links the directory from the header. The strips go on to the sink as
// they come; the directory's few kilobytes wait until libtiff closes; the
// header's link is written ahead, where the strips end, and libtiff's own is
// checked against it, so a file streams through a sink of any size.
#include "export/geotiff.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

// What libtiff writes to, by offset in the file.
struct Stream {
    ExportSink *sink;
    toff_t directory;                 // where libtiff will put the directory: after the strips
    toff_t streamed;                  // bytes handed to the sink
    std::vector<unsigned char> tail;  // from `directory` on, held until the end
    toff_t at;                        // libtiff's position
    bool failed;
};

static const char *program = "terrain-export";
static const ExportSink *current = nullptr;  // the file's sink: once it fails, its failure is the one reported

static tmsize_t readNothing(thandle_t, void *, tmsize_t)
{
    return 0;
}

static tmsize_t writeAt(thandle_t handle, void *data, tmsize_t size)
{
    auto *s = static_cast<Stream *>(handle);
    const auto *bytes = static_cast<const unsigned char *>(data);
    const toff_t n = static_cast<toff_t>(size);
    if (s->at == 0 && n == 8 && s->streamed == 0) {
        // The header, its link to the directory written ahead.
        unsigned char header[8];
        std::memcpy(header, bytes, 4);
        for (int k = 0; k < 4; k++)
            header[4 + k] = static_cast<unsigned char>(s->directory >> (8 * k));
        s->failed = s->failed || !sinkBytes(s->sink, header, 8);
        s->streamed = 8;
    } else if (s->at == 4 && n == 4) {
        for (int k = 0; k < 4; k++)
            s->failed = s->failed || bytes[k] != static_cast<unsigned char>(s->directory >> (8 * k));
    } else if (s->at == s->streamed && s->at + n <= s->directory) {
        s->failed = s->failed || !sinkBytes(s->sink, bytes, static_cast<int>(size));
        s->streamed += n;
    } else if (s->at >= s->directory) {
        const std::size_t from = static_cast<std::size_t>(s->at - s->directory);
        if (s->tail.size() < from + static_cast<std::size_t>(n))
            s->tail.resize(from + static_cast<std::size_t>(n), 0);
        std::memcpy(s->tail.data() + from, bytes, static_cast<std::size_t>(n));
    } else {
        s->failed = true;  // not the order planned for
    }
    s->at += n;
    return s->failed ? -1 : size;
}

static toff_t end(const Stream *s)
{
    return s->tail.empty() ? s->streamed : s->directory + s->tail.size();
}

static toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto *s = static_cast<Stream *>(handle);
    s->at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->at + offset : end(s) + offset;
    return s->at;
}

static int closeNothing(thandle_t)
{
    return 0;
}

static toff_t sizeOf(thandle_t handle)
{
    return end(static_cast<Stream *>(handle));
}

static int mapNothing(thandle_t, void **, toff_t *)
{
    return 0;
}

static void unmapNothing(thandle_t, void *, toff_t) {}

static void complain(const char *module, const char *format, va_list args)
{
    if (current && current->failed)
        return;
    std::fprintf(stderr, "%s: libtiff: %s: ", program, module ? module : "");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
}

// The GeoTIFF tags, unknown to libtiff itself.
static const TIFFFieldInfo GEO_FIELDS[] = {
    {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("ModelPixelScaleTag")},
    {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("ModelTiepointTag")},
    {34735, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoKeyDirectoryTag")},
};

bool encodeTif(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink, const char *programName)
{
    static TifFields f;
    static float row[(1 << TERRAIN_LEVEL_MAX) + 1];
    program = programName;
    current = sink;
    TIFFSetErrorHandler(complain);
    TIFFSetWarningHandler(complain);
    tifFields(t, g, step, &f);
    const toff_t strips = 8 + 4 * static_cast<toff_t>(f.side) * static_cast<toff_t>(f.side);
    Stream s = {sink, strips + (strips & 1), 0, {}, 0, false};
    TIFF *tif = TIFFClientOpen("terrain.tif", "wl", &s, readNothing, writeAt, seekTo, closeNothing, sizeOf, mapNothing,
                               unmapNothing);
    if (!tif)
        return false;
    bool ok = TIFFMergeFieldInfo(tif, GEO_FIELDS, 3) == 0;
    const std::uint32_t side = static_cast<std::uint32_t>(f.side);
    // Set in this order: libtiff writes the values of its own kind of field in the order set.
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side) &&
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) &&
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(f.rowsPerStrip)) &&
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, f.description) &&
        TIFFSetField(tif, TIFFTAG_SOFTWARE, EXPORT_SOFTWARE) && TIFFSetField(tif, 33550, 3, f.pixelScale) &&
        TIFFSetField(tif, 33922, 6, f.tiepoint) && TIFFSetField(tif, 34735, 12, f.geoKeys);
    for (int r = 0; ok && r < f.side; r++) {
        heightRow(g, step, r, row);
        ok = TIFFWriteScanline(tif, row, static_cast<std::uint32_t>(r), 0) == 1;
    }
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    ok =
        ok && !s.failed && s.streamed == s.directory && sinkBytes(sink, s.tail.data(), static_cast<int>(s.tail.size()));
    return ok && !sink->failed;
}
