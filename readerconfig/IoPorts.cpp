/*
 * Maps list positions and a port's bit to text numbers and texts; an output action outside the
 * list gives 0.
 */
#include "readerconfig/IoPorts.h"

#include "foundation/Texts.h"

namespace io {

int outputActionTextId(int index) {
    static constexpr int kIds[kOutputActionCount] = {IDS_OUTPUT_LOW_LEVEL, IDS_OUTPUT_HIGH_LEVEL,
                                                     IDS_OUTPUT_POSITIVE_PULSE,
                                                     IDS_OUTPUT_NEGATIVE_PULSE};
    return index >= 0 && index < kOutputActionCount ? kIds[index] : 0;
}

int buzzerTextId(int index) {
    return index == 1 ? IDS_BUZZER_ON : IDS_BUZZER_OFF;
}

QString inputStateText(uint8_t state, int port) {
    // State 2 reads low on port 0 (2 & 1 = 0) and high on port 1 (2 & 2 = 2).
    const bool high = (state & (1u << port)) != 0;
    return Text(high ? IDS_HIGH_LEVEL : IDS_LOW_LEVEL);
}

}  // namespace io
