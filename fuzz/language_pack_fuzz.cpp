// Language packs (.qm) from any content: a pack the structure check passes is handed to the
// translator as the program does, and every text of the string table is looked up in it, so a
// pack that passes but still makes a look-up read beyond its bytes is a finding. A pack the
// check refuses must leave the texts as they were.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTranslator>
#include <cstdint>
#include <cstdlib>

#include "ScratchFile.h"
#include "foundation/LanguagePack.h"
#include "foundation/Texts.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that the sanitizer sees every read past the end.
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bytes.detach();
    const bool sound = LanguagePack::check(bytes).isEmpty();
    if (sound) {
        QTranslator translator;
        if (translator.load(reinterpret_cast<const uchar*>(bytes.constData()),
                            static_cast<int>(bytes.size()))) {
            // The program's own look-ups (a number in decimal in its context), texts with a
            // comment, a plural form, and another context.
            for (int id = 0; id < 10000; id += (id < 1300 || (id % 1000) < 700) ? 1 : 50) {
                const QByteArray source = QByteArray::number(id);
                translator.translate(kLanguageContext, source.constData());
                if (id % 97 == 0) {
                    translator.translate(kLanguageContext, source.constData(), "comment", id);
                    translator.translate("QPlatformTheme", "OK");
                }
            }
        }
    }
    // Through the file loader: a refused pack leaves the texts as they were.
    const QString path = scratchFile("orvel_language_pack_fuzz");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            return 0;
        }
    }
    clearLanguageTable();
    const QString before = Text(IDS_HELP_FILE_OPEN_ERROR);
    const bool loaded = loadLanguageFile(path);
    expect(loaded || Text(IDS_HELP_FILE_OPEN_ERROR) == before);
    expect(!loaded || sound);
    for (int id : {int(IDS_HELP_FILE_OPEN_ERROR), 1000, 1181, 2000, 4614}) {
        Text(id);
    }
    clearLanguageTable();
    return 0;
}
