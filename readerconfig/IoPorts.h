// The application page's rules without any window: the input state texts and the output actions.
#pragma once

#include <QString>
#include <cstdint>

namespace io {

// Output actions, the index of the action lists.
enum OutputAction : uint8_t { OutputLow = 0, OutputHigh = 1, PositivePulse = 2, NegativePulse = 3 };
inline constexpr int kOutputActionCount = 4;

// The text numbers of the output actions and the buzzer entries, in list order.
int outputActionTextId(int index);
int buzzerTextId(int index);  // 0 off, 1 on

// The state shown for input port 0 (bit 0) or 1 (bit 1): "高电平" when the bit is set, else
// "低电平".
QString inputStateText(uint8_t state, int port);

}  // namespace io
