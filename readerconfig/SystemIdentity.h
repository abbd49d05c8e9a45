// The reader's identity as the system page handles it: the items, their texts and the whole-text
// checks of the three set commands. Shared with the command-line tool.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace orvel {

// Item codes of the system-information calls.
enum IdentityItem : uint8_t {
    ItemName = 0,
    ItemModel = 1,
    ItemSerialNumber = 2,
    ItemSoftwareVersion = 3,
    ItemHardwareVersion = 5,
};

// The order the query reads the items in; codes 4 and 6 are skipped.
inline constexpr std::array<uint8_t, 5> kIdentityQueryOrder = {
    ItemName, ItemModel, ItemSerialNumber, ItemSoftwareVersion, ItemHardwareVersion};

inline constexpr int kNameChars = 8;
inline constexpr int kSerialNumberChars = 8;
inline constexpr int kModelChars = 6;

// The identity as plain character strings: one character per byte, as the reader gives them.
struct ReaderIdentity {
    QString name;
    QString serialNumber;
    QString model;
    QString softwareVersion;
    QString hardwareVersion;

    QString& field(uint8_t item);
    bool operator==(const ReaderIdentity&) const = default;
};

// Bytes from and to the characters of an identity field, byte for byte.
QString identityText(const uint8_t* bytes, int length);
QByteArray identityBytes(const QString& text);
// Whether every character of text can be sent as one byte.
bool isIdentityText(const QString& text);

// The failure texts of the items left unread when the item at queryIndex (of
// kIdentityQueryOrder) failed: that item and those after it, in display order (name, serial
// number, model, software version, hardware version).
QList<int> unreadItemFailureTexts(int queryIndex);

// The checked form of a set command's text: the bytes to send, or the message refusing it.
struct IdentityCheck {
    QByteArray bytes;
    int refusal = 0;  // text number; 0 when the text passes
    bool ok() const { return refusal == 0; }
};
IdentityCheck checkReaderName(const QString& text);
IdentityCheck checkSerialNumber(const QString& text);
// A model of five characters gets one blank appended ("Q730A" is sent as "Q730A ").
IdentityCheck checkModel(const QString& text);

}  // namespace orvel
