/*
 * Builds the bar both windows share and steps its position.
 */
#include "connection/ui/WaitBar.h"

#include <QColor>

#include "widgets/CGradientProgressCtrl.h"

namespace waitbar {

CGradientProgressCtrl* create(QWidget* parent) {
    auto* bar = new CGradientProgressCtrl(parent);
    bar->setProperty("controlId", 1363);
    bar->setStartColor(QColor(255, 255, 0));
    bar->setEndColor(QColor(0, 147, 0));
    bar->setRange(0, 100);
    bar->setMinimumSize(360, 24);
    return bar;
}

uint16_t nextPosition(uint16_t position) {
    // Only exactly 100 wraps, so positions must stay even: 99 would give 101 and run past the
    // range.
    if (position == 100) {
        position = 0;
    }
    return static_cast<uint16_t>(position + 2);
}

}  // namespace waitbar
