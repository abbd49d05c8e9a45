#include "cli/StdoutWriter.h"

#include "cli/CliContext.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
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

bool StdoutWriter::line(const std::string& text, std::string_view key) {
    m_buffer += text;
    m_buffer += '\n';
    m_pendingKeys.emplace_back(key);
    if (m_buffer.size() >= kFlushBytes) {
        return flush();
    }
    const int64_t now = coarseMilliseconds();
    if (now - m_lastFlushMs > 100) {
        m_lastFlushMs = now;
        return flush();
    }
    return m_ok;
}

bool StdoutWriter::header(const std::string& text) {
    if (!flush()) {
        return false;
    }
    const std::string line = text + '\n';
    m_ok = writeAll(m_fd, line.data(), line.size());
    return m_ok;
}

bool StdoutWriter::flush() {
    if (m_buffer.empty()) {
        return m_ok;
    }
    // Whatever went through stdio before (messages, a header) goes first.
    std::fflush(stdout);
    size_t written = 0;
    size_t whole = m_pendingKeys.size();
    if (!m_ok || !writeAll(m_fd, m_buffer.data(), m_buffer.size(), &written)) {
        // The lines that went out whole before stdout failed still count.
        whole = static_cast<size_t>(std::count(
            m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(written), '\n'));
        whole = std::min(whole, m_pendingKeys.size());
        m_ok = false;
    }
    for (size_t i = 0; i < whole; ++i) {
        m_keys.insert(std::move(m_pendingKeys[i]));
    }
    m_written += whole;
    m_pendingKeys.clear();
    m_buffer.clear();
    return m_ok;
}

}  // namespace orvel::cli
