// The real beeper: a tone of the asked frequency and length on the sound device (ALSA, loaded at
// run time when the machine has it), else the desktop's bell. Like the platform's own beep it
// sounds on the calling thread and returns when the tone has been played. A zero frequency or
// length stays silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Beeper.h"

class QtBeeper : public Beeper {
public:
    QtBeeper();
    ~QtBeeper() override;

    void beep(int hz, int ms) override;

    // What the last audible beep went to.
    enum class Output { None, SoundDevice, Bell };
    Output lastOutput() const { return m_lastOutput.load(); }

    // One tone as 16-bit mono samples at rate samples a second: ms long, a square wave of hz
    // at a moderate volume (empty for a zero frequency or length).
    static std::vector<int16_t> toneSamples(int hz, int ms, int rate);

    static constexpr int kSampleRate = 44100;

private:
    bool playOnDevice(const std::vector<int16_t>& samples);

    struct Alsa;
    Alsa* m_alsa = nullptr;
    void* m_pcm = nullptr;
    bool m_deviceFailed = false;
    std::mutex m_mutex;
    std::atomic<Output> m_lastOutput{Output::None};
};
