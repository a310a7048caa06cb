// The floor for a refined PNG: the same 16-bit samples (read from terrain-export's
// .r16) written as unfiltered scanlines deflated by zlib alone at its default
// level. Prints the seconds from the samples in memory to the file closed.
#include <chrono>
#include <cstdio>
#include <vector>

#include <zlib.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zlib_floor SAMPLES.r16 OUT.z\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in)
        return 1;
    std::vector<unsigned char> words;
    unsigned char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        words.insert(words.end(), chunk, chunk + n);
    std::fclose(in);
    std::size_t samples = words.size() / 2, side = 1;
    while (side * side < samples)
        side++;
    if (side * side != samples)
        return 1;

    auto start = std::chrono::steady_clock::now();
    // Per row a filter byte 0, then big-endian samples, as the PNG's scanlines.
    std::vector<unsigned char> scanlines(side * (1 + 2 * side));
    for (std::size_t r = 0, at = 0; r < side; r++) {
        scanlines[at++] = 0;
        for (std::size_t c = 0; c < side; c++) {
            scanlines[at++] = words[2 * (r * side + c) + 1];
            scanlines[at++] = words[2 * (r * side + c)];
        }
    }
    uLongf length = compressBound(scanlines.size());
    std::vector<unsigned char> out(length);
    if (compress2(out.data(), &length, scanlines.data(), scanlines.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        return 1;
    std::FILE *file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(out.data(), 1, length, file) != length || std::fclose(file) != 0)
        return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %lu\n", seconds, static_cast<unsigned long>(length));
    return 0;
}
