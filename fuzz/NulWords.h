// Command-line targets take their input as words cut at NUL bytes, as argv would hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bytes as they are; a word past `maxWords` - 1 collects nothing more.
inline std::vector<std::string> wordsAtNul(const uint8_t* data, size_t size, size_t maxWords) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() < maxWords; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    return words;
}

#ifdef QT_CORE_LIB  // only the targets that link Qt
#include <QString>
#include <QStringList>

// Each word decoded as UTF-8; at most `maxWords` words.
inline QStringList wordsAtNulUtf8(const uint8_t* data, size_t size, qsizetype maxWords) {
    QStringList words;
    size_t start = 0;
    for (size_t i = 0; i <= size && words.size() < maxWords; ++i) {
        if (i == size || data[i] == 0) {
            words << QString::fromUtf8(reinterpret_cast<const char*>(data + start),
                                       static_cast<qsizetype>(i - start));
            start = i + 1;
        }
    }
    return words;
}
#endif
