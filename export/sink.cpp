// Sinks: a caller's buffer that is either a whole file or, drained each time
// it fills, the window through which a file of any size is written.
#include "export/export.h"

#include <cstdarg>
#include <cstring>

#include "decimal/decimal.h"

ExportSink fixedSink(void *buffer, int capacity)
{
    return ExportSink{static_cast<unsigned char *>(buffer), capacity, 0, 0, nullptr, nullptr, false};
}

bool sinkFlush(ExportSink *sink)
{
    if (sink->failed)
        return false;
    if (!sink->drain || sink->at == 0)
        return true;
    if (!sink->drain(sink->context, sink->buffer, sink->at)) {
        sink->failed = true;
        return false;
    }
    sink->drained += sink->at;
    sink->at = 0;
    return true;
}

bool sinkPrint(ExportSink *sink, const char *format, ...)
{
    if (sink->failed)
        return false;
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int room = sink->capacity - sink->at;
    int n = formatText(reinterpret_cast<char *>(sink->buffer) + sink->at, room > 0 ? room : 0, format, args);
    va_end(args);
    bool ok = n >= 0 && n < room;
    if (ok) {
        sink->at += n;
    } else if (n >= 0 && sink->drain) {
        // Text longer than the buffer's rest goes through a scratch of its own.
        static char scratch[EXPORT_TEXT_CAPACITY];
        ok = n < static_cast<int>(sizeof scratch) &&
            formatText(scratch, static_cast<int>(sizeof scratch), format, again) == n && sinkBytes(sink, scratch, n);
    }
    va_end(again);
    if (!ok)
        sink->failed = true;
    return ok;
}

bool sinkBytes(ExportSink *sink, const void *bytes, int length)
{
    const unsigned char *from = static_cast<const unsigned char *>(bytes);
    while (!sink->failed && length > 0) {
        int room = sink->capacity - sink->at;
        if (room == 0) {
            if (!sink->drain || !sinkFlush(sink))
                break;
            continue;
        }
        int n = length < room ? length : room;
        std::memcpy(sink->buffer + sink->at, from, static_cast<std::size_t>(n));
        sink->at += n;
        from += n;
        length -= n;
    }
    if (length > 0)
        sink->failed = true;
    return !sink->failed;
}
