// libFuzzer target: any byte string as terrain-export's arguments (split at
// NUL bytes), read by the program's own option reading in a scratch folder.
// A refusal has a one-line reason and leaves the folder empty; for each new
// kind of reason the real binary is run on the same arguments too, and must
// refuse them with that reason, status 2 and no file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "export/cli.h"

static char folder[] = "/tmp/terrain-options-fuzz-XXXXXX";

[[noreturn]] static void broken(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "broken promise: %s: %s\n", what, detail.c_str());
    std::abort();
}

static bool folderEmpty()
{
    DIR *d = opendir(folder);
    if (!d)
        return false;
    int entries = 0;
    while (dirent *e = readdir(d))
        entries += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
    closedir(d);
    return entries == 0;
}

// The real terrain-export on argv in the scratch folder: its status and standard error.
static int runBinary(const std::vector<char *> &argv, std::string *err)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        broken("pipe", "");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(pipeFds[0]);
        std::vector<char *> args(argv);
        args[0] = const_cast<char *>(TERRAIN_EXPORT_PATH);
        execv(TERRAIN_EXPORT_PATH, args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        err->append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

static void removeFolder()
{
    rmdir(folder);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(folder) || chdir(folder) != 0)
        broken("no scratch folder", folder);
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // At most 16 arguments after the program's name.
    std::vector<std::string> words(1, "terrain-export");
    words.emplace_back();
    for (std::size_t i = 0; i < size && words.size() <= 17; i++) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    std::vector<char *> scanned(argv);  // getopt_long reorders what it is given
    scanned.push_back(nullptr);
    std::string why;
    int status = checkCommandLine(static_cast<int>(argv.size()), scanned.data(), &why);
    if (!folderEmpty())
        broken("reading the options left a file", why);
    if (status == 0)
        return 0;
    if (status != 2 || why.empty() || why.find('\n') != std::string::npos)
        broken("a refusal without a one-line reason", why);
    // The real program, once for each kind of reason (its text up to a first quote).
    static std::set<std::string> kinds;
    if (!kinds.insert(why.substr(0, why.find('"'))).second)
        return 0;
    argv.push_back(nullptr);
    std::string err;
    int real = runBinary(argv, &err);
    if (real != 2 || err.compare(0, 16 + why.size(), "terrain-export: " + why) != 0)
        broken("terrain-export refuses otherwise", why + " | " + err);
    if (!folderEmpty())
        broken("a refused command line left a file", why);
    return 0;
}
