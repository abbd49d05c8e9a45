// The command-line tool's stdout and stderr caught in memory for one call, so that a fuzz target
// can run whole command lines without flooding the terminal and can read what they said. The C
// streams are swapped (glibc lets a program assign them); libFuzzer and the sanitizers keep
// writing to the real descriptors.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class CapturedOutput {
public:
    CapturedOutput() {
        m_out = open_memstream(&m_outText, &m_outSize);
        m_err = open_memstream(&m_errText, &m_errSize);
        if (m_out == nullptr || m_err == nullptr) {
            std::abort();
        }
        m_savedOut = stdout;
        m_savedErr = stderr;
        stdout = m_out;
        stderr = m_err;
    }
    ~CapturedOutput() {
        end();
        std::free(m_outText);
        std::free(m_errText);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Puts the real streams back; the texts are complete from then on.
    void end() {
        if (m_savedOut == nullptr) {
            return;
        }
        stdout = m_savedOut;
        stderr = m_savedErr;
        m_savedOut = m_savedErr = nullptr;
        std::fclose(m_out);
        std::fclose(m_err);
    }
    std::string out() const {
        return m_outText ? std::string(m_outText, m_outSize) : std::string();
    }
    std::string err() const {
        return m_errText ? std::string(m_errText, m_errSize) : std::string();
    }

private:
    FILE* m_out = nullptr;
    FILE* m_err = nullptr;
    FILE* m_savedOut = nullptr;
    FILE* m_savedErr = nullptr;
    char* m_outText = nullptr;
    char* m_errText = nullptr;
    size_t m_outSize = 0;
    size_t m_errSize = 0;
};
