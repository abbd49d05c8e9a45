// A beeper that records every beep (from any thread). Installs itself for its lifetime.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "foundation/Beeper.h"

namespace orvel::test {

// Registers itself with Beeper on construction and sets the instance to null on destruction, so a
// recorder installed earlier is not put back. One mutex guards the list, and beeps() returns a
// copy, so a test can compare it while other threads go on beeping.
class RecordingBeeper : public Beeper {
public:
    struct Beep {
        int hz;
        int ms;
        bool operator==(const Beep&) const = default;
    };

    RecordingBeeper() { Beeper::setInstance(this); }
    ~RecordingBeeper() override { Beeper::setInstance(nullptr); }

    void beep(int hz, int ms) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_beeps.push_back({hz, ms});
    }
    std::vector<Beep> beeps() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_beeps;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_beeps.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Beep> m_beeps;
};

}  // namespace orvel::test
