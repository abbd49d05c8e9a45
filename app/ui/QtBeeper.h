// The real beeper: the desktop's bell, rung on the window thread. There is no portable way to
// play a given frequency without a sound stack, so the tone's pitch is not reproduced; a zero
// frequency or length stays silent, as it would on a tone generator.
#pragma once

#include <atomic>

#include "app/Beeper.h"

class QtBeeper : public Beeper {
public:
    void beep(int hz, int ms) override;
    // Bells rung so far.
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};
