/*
 * Writes a fixed reference text to the settings folder when the file is not there yet. ensure()
 * builds the path from the program folder and passes it to ensureFile(), which leaves an existing
 * file alone whatever it contains. A true result means the file was already present or was written
 * in full.
 */
#include "foundation/DefaultSettingIni.h"

#include <QFile>

namespace {

// setting.ini is laid out for the user but never read by the program; it records the settings
// keys that the program reads from Ini/sysit.cfg, as a reference.
constexpr char kContent[] =
    "; Orvel\r\n"
    "; The program reads its settings from sysit.cfg in this folder, section\r\n"
    "; [VELT-Q730B Reader]. Keys:\r\n"
    ";   VELT_PORT_TYPE        TCP, UDP, COM or USB\r\n"
    ";   VELT_HOST_NAME        reader address, dotted IPv4\r\n"
    ";   VELT_TCP_PORT         TCP port\r\n"
    ";   VELT_UDP_PORT         UDP port\r\n"
    ";   VELT_COM_NUMBER       serial port (COM1 is /dev/ttyS0, or a device path)\r\n"
    ";   VELT_COM_ADDR         bus address\r\n"
    ";   VELT_COM_BAUD         baud rate\r\n"
    ";   VELT_TEST_ENABLE      0 ordinary, 1 test mode, 2 customer demonstration\r\n"
    ";   VELT_RECORDTIME       ms between read-record saves (0 = 5000, negative = none)\r\n"
    ";   VELT_CLEARTIME        ms between automatic clears of the tag table (-1 = never)\r\n"
    ";   VELT_SEND_HEART       0 = no heartbeat while reading\r\n"
    ";   VELT_HEARTCHECK_TIME  ms between heartbeats (0 = 6000)\r\n"
    ";   VELT_FRENY            beep frequency in Hz for a tag report\r\n"
    ";   VELT_DURATION         beep length in ms for a tag report\r\n"
    "[Orvel]\r\n"
    "Version=2.0\r\n";

}  // namespace

namespace DefaultSettingIni {

QByteArray content() {
    // sizeof counts the terminating null of the literal; subtracting 1 keeps it out of the file.
    return QByteArray(kContent, sizeof(kContent) - 1);
}

QString path(const QString& programFolder) {
    QString folder = programFolder;
    // An empty folder gets no slash, so the result stays relative, "Ini/setting.ini", and does not
    // point at the root. "/opt/a" gives "/opt/a/Ini/setting.ini".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder + QStringLiteral("Ini/setting.ini");
}

bool ensure(const QString& programFolder) {
    return ensureFile(path(programFolder));
}

bool ensureFile(const QString& file) {
    if (QFile::exists(file)) {
        return true;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;  // no Ini/ folder: nothing is created
    }
    const QByteArray bytes = content();
    // QFile buffers writes, so write() can accept every byte before the system has taken them;
    // flush() brings out a failure such as a full disk.
    return out.write(bytes) == bytes.size() && out.flush();
}

}  // namespace DefaultSettingIni
