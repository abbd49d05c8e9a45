// orvel-cli: every reader operation from the command line. This launcher answers --version on
// its own, without loading the program (Qt, the reader libraries), which takes most of a start;
// every other command runs in the program, liborvel-cli-VERSION.so, which it loads from where it
// is installed beside the launcher (lib/orvel/), or from the launcher's own folder in the build.
// It has no RUNPATH: libc, all it links, comes straight from the loader's cache.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/Version.h"

namespace {

using ProgramMain = int (*)(int argc, char* argv[], int versionError);

// The version line written whole and stdout closed, as the program does at the end of a command:
// 0, or the errno of what failed (-1 when not known).
int writeVersion() {
    static const char line[] = ORVEL_CLI_VERSION_LINE "\n";
    const size_t size = sizeof line - 1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, line + done, size - done);
        if (n <= 0) {
            return n < 0 && errno != 0 ? errno : -1;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(STDOUT_FILENO) == 0 ? 0 : (errno != 0 ? errno : -1);
}

// The program beside the launcher, or null with the reasons in why. Plain C, so that the
// launcher links libc alone.
void* loadProgram(char* why, size_t whySize) {
    char self[4096];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        std::snprintf(why, whySize, "its own location is not known (/proc/self/exe)");
        return nullptr;
    }
    self[size] = '\0';
    *(std::strrchr(self, '/') + 1) = '\0';
    static const char* const places[] = {ORVEL_CLI_PROGRAM_INSTALLED, ORVEL_CLI_PROGRAM};
    size_t said = 0;
    for (const char* place : places) {
        char path[sizeof self + 256];
        std::snprintf(path, sizeof path, "%s%s", self, place);
        if (void* program = ::dlopen(path, RTLD_LAZY)) {
            return program;
        }
        const char* error = ::dlerror();
        if (said < whySize) {
            const int n = std::snprintf(why + said, whySize - said, "%s%s", said > 0 ? "; " : "",
                                        error != nullptr ? error : path);
            said += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A closed pipe shows as a failed write, which ends the command.
    std::signal(SIGPIPE, SIG_IGN);
    // --version anywhere wins over everything else on the line, as in the program.
    int versionError = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            versionError = writeVersion();
            if (versionError == 0) {
                return 0;
            }
            break;  // the program says what failed, in its words
        }
    }
    char why[2048] = "";
    void* program = loadProgram(why, sizeof why);
    if (program == nullptr) {
        std::fprintf(stderr, "orvel-cli: the program cannot be loaded: %s\n", why);
        return 127;
    }
    const auto run = reinterpret_cast<ProgramMain>(::dlsym(program, "orvel_cli_main"));
    if (run == nullptr) {
        std::fprintf(stderr, "orvel-cli: %s is not orvel-cli's program\n", ORVEL_CLI_PROGRAM);
        return 127;
    }
    return run(argc, argv, versionError);
}
