// Sinks: a caller's buffer that is either a whole file or, drained each time
// it fills, the window through which a file of any size is written.
#include "export/export.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    // A second try after draining, for text that did not fit the rest of the buffer.
    for (int attempt = 0; attempt < 2 && !sink->failed; attempt++) {
        int room = sink->capacity - sink->at;
        va_list args;
        va_start(args, format);
        int n = room > 0 ? std::vsnprintf(reinterpret_cast<char *>(sink->buffer) + sink->at,
                                          static_cast<std::size_t>(room), format, args)
                         : -1;
        va_end(args);
        if (n >= 0 && n < room) {
            sink->at += n;
            return true;
        }
        if (!sink->drain || sink->at == 0 || !sinkFlush(sink))
            break;
    }
    sink->failed = true;
    return false;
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
