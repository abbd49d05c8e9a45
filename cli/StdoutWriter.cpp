#include "cli/StdoutWriter.h"

#include "cli/CliContext.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvel::cli {

int64_t coarseMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool writeAll(int fd, const char* data, size_t size, size_t* written) {
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The command's end reports it (exit code 4) like any other failed output.
            if (fd == 1) {
                Output::noteStdoutFailure(errno);
            }
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (written != nullptr) {
        *written = done;
    }
    return ok;
}

}  // namespace orvel::cli
