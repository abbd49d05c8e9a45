// How a tag is addressed: its identity type, its number as the library takes it, and its
// password, with the input rules of the tag dialogs.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Which identity of the tag is meant; the "ID类型" selector's index + 1.
enum IdType : uint8_t { IdBid = 1, IdEid = 2 };
inline uint8_t IdTypeFromIndex(int index) {
    return static_cast<uint8_t>(index + 1);
}

using TagId = std::array<uint8_t, 8>;       // bytes 0-3 zero, 4-7 the number, MSB first
using ShortTagId = std::array<uint8_t, 4>;  // the number, MSB first
using TagPassword = std::array<uint8_t, 4>;

inline constexpr int kPasswordChars = 8;
// The tags' factory password, shown in the dialogs' hints and pre-filled where they say so. It is
// a setting (VELT_TAG_DEFAULT_PWD, eight hexadecimal digits) so a site whose tags left the factory
// with another password can say so; without a valid setting the factory value stands.
inline constexpr const char* kTagDefaultPasswordKey = "VELT_TAG_DEFAULT_PWD";
inline constexpr const char* kFactoryTagPassword = "7E3A5C91";
QString DefaultTagPassword();

// A typed tag number: blanks skipped, one optional sign, the leading decimal digits (none: 0).
// Values from -2147483648 to 4294967295 are in range; number() is their 32-bit pattern, so "-1"
// and "4294967295" both address tag 4294967295.
struct TagNumber {
    int64_t value = 0;
    bool inRange = true;
    uint32_t number() const { return static_cast<uint32_t>(value); }
};
TagNumber ParseTagNumber(const QString& text);
// A tag number in its exact form, as a script must give it: the whole text decimal digits after
// one optional sign, nothing else (no blank, no empty text); nullopt otherwise. Range as above.
std::optional<TagNumber> ParseExactTagNumber(const QString& text);

TagId MakeTagId(uint32_t number);
ShortTagId MakeShortTagId(uint32_t number);
// Four pieces of two characters, each converted as "%02x" does (low eight bits; nothing
// converted: 0). For a text that passed its length check.
TagPassword ParsePassword(const QString& text);

// The checks of the tag dialogs, each with its dialog's message.
enum class PasswordCheck {
    WriteEid,     // "*标签密码必然为4个字节", in the status line
    OldPassword,  // "标签旧密码长度不足4个字节" (set password, lock/unlock)
    NewPassword,  // "标签新密码长度不足4个字节"
    UserData,     // "密码长度不足4个字节"
    EasFlag,  // empty: "标签访问密码为空"; otherwise "标签访问密码应为4个字节"
};
// nullopt when the text passes, else the message to show.
std::optional<QString> CheckPasswordLength(PasswordCheck check, const QString& text);
// The whole password check: the length check of the dialog, then eight hexadecimal digits
// ("标签密码必须为8位十六进制数字"): a password is sent as typed or not at all.
std::optional<QString> CheckPassword(PasswordCheck check, const QString& text);
// Only the hexadecimal digits 0-9, A-F, a-f (an empty text passes).
bool IsHexDigits(const QString& text);
// Tag search: nullopt, or "标签ID不能为空" for an empty text.
std::optional<QString> CheckTagIdNotEmpty(const QString& text);
// nullopt for a number in range, else the message refusing it (no operation may go to another
// tag than the one typed).
std::optional<QString> CheckTagNumberRange(const TagNumber& number);
// Write EID: tag number and new EID each from 1 to 2147483646.
bool WriteEidNumberValid(const TagNumber& number);
