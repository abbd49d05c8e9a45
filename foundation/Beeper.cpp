#include "foundation/Beeper.h"

#include <atomic>

namespace {

class SilentBeeper : public Beeper {
public:
    void beep(int, int) override {}
};

SilentBeeper g_silent;
std::atomic<Beeper*> g_beeper{nullptr};

}  // namespace

Beeper& Beeper::instance() {
    Beeper* b = g_beeper.load();
    return b ? *b : g_silent;
}

void Beeper::setInstance(Beeper* b) {
    g_beeper.store(b);
}
