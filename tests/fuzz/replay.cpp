// Runs a fuzz target over files and folders of inputs without libFuzzer, so
// that the kept corpus (crashes found included) is a test of every build:
// usage: <replayer> PATH...; aborts on the first input that breaks a promise.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

// Every input under path, read before the target starts (it may change folder).
static void collect(const std::string &path, std::vector<std::vector<char>> *inputs)
{
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                collect(path + "/" + e->d_name, inputs);
        closedir(d);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    inputs->emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int main(int argc, char **argv)
{
    std::vector<std::vector<char>> inputs;
    for (int i = 1; i < argc; i++)
        collect(argv[i], &inputs);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const std::vector<char> &bytes : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    std::printf("%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
