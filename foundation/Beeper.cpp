#include "foundation/Beeper.h"

#include <atomic>

namespace {

class SilentBeeper : public Beeper {
public:
    void beep(int, int) override {}
};

// Never destroyed: a worker may still beep while the process exits.
SilentBeeper& silentBeeper() {
    static SilentBeeper* b = new SilentBeeper;
    return *b;
}

std::atomic<Beeper*> g_beeper{nullptr};

}  // namespace

Beeper& Beeper::instance() {
    Beeper* b = g_beeper.load();
    return b ? *b : silentBeeper();
}

void Beeper::setInstance(Beeper* b) {
    g_beeper.store(b);
}
