// A language pack (a Qt .qm translation file) is data from outside the program: Qt's translator
// trusts every length and offset in it, so one changed byte can make a look-up read far beyond
// the file. check() walks the whole structure first, every block and every message's fields, and
// only a pack it passes is handed to the translator.
#pragma once

#include <QByteArray>
#include <QString>

namespace LanguagePack {

// Empty when the pack is sound; otherwise why it is refused ("block 0x69 at byte 4123: ...").
QString check(const QByteArray& bytes);

}  // namespace LanguagePack
