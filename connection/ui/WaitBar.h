// The running bar of the reconnection and the waiting window.
#pragma once

#include <cstdint>

class CGradientProgressCtrl;
class QWidget;

namespace waitbar {

// The period of the windows' progress timer.
constexpr int kTickMs = 200;

// Bar 1363 as both windows show it: a gradient from yellow to green over 0 to 100.
CGradientProgressCtrl* create(QWidget* parent);

// The position after one tick: 2, 4, ..., 100, then from 2 again.
uint16_t nextPosition(uint16_t position);

}  // namespace waitbar
