// A tone of a frequency and a length. The real one plays it on the sound device where there is
// one; tests record the calls.
#pragma once

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep(int hz, int ms) = 0;

    // The beeper in use; silent until one is installed.
    static Beeper& instance();
    // Installs b (nullptr restores the silent one). Not owned.
    static void setInstance(Beeper* b);
};
