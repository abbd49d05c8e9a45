// The settings reader over any file content: a read returns at most the characters asked, the
// numbers load, and a value written into the file reads back as written.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "ScratchFile.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"

namespace {

QString scratchPath() {
    return scratchFile("orvel_settings_fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = scratchPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const int maxChars = size > 0 ? data[0] % 64 : 8;
    const QString value = IniFile::readString(path, QStringLiteral("SYSTEM"),
                                              QStringLiteral("VELT_TCP_PORT"), QString(), maxChars);
    if (value.size() > maxChars) {
        std::abort();
    }
    Settings::load(path);
    (void)Settings::readSetting(path, QStringLiteral("VELT_HOST_NAME"));

    const QString written = QStringLiteral("v%1").arg(size);
    if (IniFile::writeString(path, QStringLiteral("FUZZ"), QStringLiteral("K"), written) &&
        IniFile::readString(path, QStringLiteral("FUZZ"), QStringLiteral("K"), QString(), 255) !=
            written) {
        std::abort();  // what was written must read back
    }
    return 0;
}
