// One scratch file a fuzz target rewrites for every input, made once per process in /tmp and
// removed when the process ends normally (a crashing input is kept by libFuzzer itself).
#pragma once

#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <string>

inline QString scratchFile(const char* stem) {
    static std::string path;
    if (path.empty()) {
        std::string name = std::string("/tmp/") + stem + "_XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        path = name;
        std::atexit([] { ::unlink(path.c_str()); });
    }
    return QString::fromStdString(path);
}
