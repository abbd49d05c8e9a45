// The failure text of a refused library call: "%s,[错误代码0x%02x,%s]" (message, the library's
// error code, its error text), the message alone for a zero code; at most 2047 characters. Built
// right after the failed call, on the calling thread, so the library's last error is the right one.
#pragma once

#include <QString>
#include <cstdint>

#include "rfidapi/rfidapi.h"

namespace ReaderError {

inline constexpr int kMaxChars = 2047;
inline constexpr int kMessageBufferSize = 1024;

// Asks the library (ReaderLibrary::instance()) for the handle's error text, then its code.
QString failureText(const QString& message, ReaderHandle handle);
// The same for ReaderConnection's handle.
QString failureText(const QString& message);
// The formatting alone.
QString format(const QString& message, uint32_t code, const QString& libraryText);
// Cuts text to maxChars characters without splitting a surrogate pair.
QString truncate(const QString& text, int maxChars = kMaxChars);

}  // namespace ReaderError
