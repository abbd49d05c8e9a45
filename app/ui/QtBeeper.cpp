#include "app/ui/QtBeeper.h"

#include <QApplication>

#include "app/WindowMessenger.h"

void QtBeeper::beep(int hz, int ms) {
    if (hz <= 0 || ms <= 0) {
        return;
    }
    m_count.fetch_add(1);
    // The bell belongs to the display connection, which lives on the window thread.
    WindowMessenger::post([] { QApplication::beep(); });
}
