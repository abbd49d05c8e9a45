// Tick count and local time through one seam, so timer logic is tested without sleeping.
#pragma once

#include <QDateTime>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
    virtual uint32_t tickCount() const = 0;
    virtual QDateTime localTime() const = 0;

    // The clock in use; the system clock until another is installed.
    static Clock& instance();
    // Installs c (nullptr restores the system clock). Not owned.
    static void setInstance(Clock* c);
};
