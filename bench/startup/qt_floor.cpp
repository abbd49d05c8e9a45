// The floor of any Qt Core program's start: Qt Core loaded, a QCoreApplication made (which sets
// the locale up), one line printed. The start-up benchmark sets it against the C client.
#include <QCoreApplication>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QByteArray line = (QStringLiteral("qt_floor ") + QLatin1String(QT_VERSION_STR)).toUtf8();
    std::puts(line.constData());
    return std::fflush(stdout) == 0 ? 0 : 4;
}
