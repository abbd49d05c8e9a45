#include "readerconfig/SystemIdentity.h"

#include <QList>

#include "foundation/Texts.h"

namespace orvel {

namespace {

struct DisplayRow {
    uint8_t item;
    int failedText;
};

// Display order, with each item's query failure text.
constexpr DisplayRow kDisplayOrder[] = {
    {ItemName, IDS_QUERY_READER_NAME_FAILED},
    {ItemSerialNumber, IDS_QUERY_SERIAL_NUMBER_FAILED},
    {ItemModel, IDS_QUERY_READER_MODEL_FAILED},
    {ItemSoftwareVersion, IDS_QUERY_SOFTWARE_VERSION_FAILED},
    {ItemHardwareVersion, IDS_QUERY_HARDWARE_VERSION_FAILED},
};

bool unreadAt(uint8_t item, int queryIndex) {
    // Starts at queryIndex itself, because the item that failed is unread as well.
    for (size_t i = static_cast<size_t>(queryIndex); i < kIdentityQueryOrder.size(); ++i) {
        if (kIdentityQueryOrder[i] == item) {
            return true;
        }
    }
    return false;
}

IdentityCheck fixedLength(const QString& text, int chars, int emptyText, int lengthText) {
    if (text.isEmpty()) {
        return {{}, emptyText};
    }
    if (text.size() != chars) {
        return {{}, lengthText};
    }
    if (!isIdentityText(text)) {
        return {{}, IDS_IDENTITY_CHARS};
    }
    return {identityBytes(text), 0};
}

}  // namespace

QString& ReaderIdentity::field(uint8_t item) {
    switch (item) {
        case ItemName:
            return name;
        case ItemModel:
            return model;
        case ItemSerialNumber:
            return serialNumber;
        case ItemSoftwareVersion:
            return softwareVersion;
        // Any code without a case lands here too, so a new item needs its own case or it would
        // overwrite the hardware version.
        default:
            return hardwareVersion;
    }
}

QString identityText(const uint8_t* bytes, int length) {
    // The explicit length keeps zero bytes as characters instead of ending the text at the first
    // one.
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
}

QByteArray identityBytes(const QString& text) {
    // Characters above 0xFF have no Latin-1 byte; isIdentityText tells beforehand whether a text
    // holds any.
    return text.toLatin1();
}

bool isIdentityText(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}

QList<int> unreadItemFailureTexts(int queryIndex) {
    QList<int> texts;
    if (queryIndex < 0) {
        return texts;
    }
    // With queryIndex 1 the model failed, yet the serial number's text comes first, as it stands
    // before the model on display.
    for (const DisplayRow& row : kDisplayOrder) {
        if (unreadAt(row.item, queryIndex)) {
            texts.append(row.failedText);
        }
    }
    return texts;
}

IdentityCheck checkReaderName(const QString& text) {
    return fixedLength(text, kNameChars, IDS_READER_NAME_EMPTY, IDS_READER_NAME_LENGTH);
}

IdentityCheck checkSerialNumber(const QString& text) {
    return fixedLength(text, kSerialNumberChars, IDS_SERIAL_NUMBER_EMPTY, IDS_SERIAL_NUMBER_LENGTH);
}

IdentityCheck checkModel(const QString& text) {
    if (text.isEmpty()) {
        return {{}, IDS_MODEL_EMPTY};
    }
    if (text.size() != kModelChars - 1 && text.size() != kModelChars) {
        return {{}, IDS_MODEL_LENGTH};
    }
    if (!isIdentityText(text)) {
        return {{}, IDS_IDENTITY_CHARS};
    }
    return {identityBytes(text.size() == kModelChars ? text : text + QLatin1Char(' ')), 0};
}

}  // namespace orvel
