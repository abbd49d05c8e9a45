// The window program holds a site's tag password (the settings' default), so the running window,
// demo reader up, has core dumps off: its core size limit is 0, soft and hard, even when the
// limit it was started with allowed them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <chrono>
#include <thread>

#include "core/ScopedTempDir.h"

namespace {

QByteArray procFile(qint64 pid, const char* name) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sockets the process holds: the demo reader's listeners once it is up.
int socketsOf(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    int count = 0;
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        char target[64] = {};
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, static_cast<int>(n)).startsWith("socket:")) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST(ProgramSecrets, TheRunningWindowDumpsNoCore) {
    static int argc = 1;
    static char name[] = "program_secrets_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    rlimit allowed{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
    if (allowed.rlim_max == 0) {
        GTEST_SKIP() << "core dumps are off for every process here: nothing to tell apart";
    }

    orvel::test::ScopedTempDir home;
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.str()));
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    // Started as a shell would start it for someone who allows core dumps.
    window.setChildProcessModifier([max = allowed.rlim_max] {
        const rlimit open{max, max};
        ::setrlimit(RLIMIT_CORE, &open);
    });
    window.start(QStringLiteral(ORVEL_WINDOW), {QStringLiteral("--demo"), QStringLiteral("--home"),
                                                QString::fromStdString(home.str())});
    ASSERT_TRUE(window.waitForStarted(10000));
    const qint64 pid = window.processId();

    // Up: past its folders (the settings file is made) and the demo reader listening.
    const QString settings =
        QString::fromStdString(home.str()) + QStringLiteral("/Ini/setting.ini");
    bool up = false;
    for (int i = 0; i < 600 && !up && window.state() == QProcess::Running; ++i) {
        up = QFile::exists(settings) && socketsOf(pid) >= 2;
        if (!up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(up) << "the window did not come up: " << window.readAll().toStdString();
    const QString limits = QString::fromLatin1(procFile(pid, "limits"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Max core file size\\s+0\\s+0\\s"))
                    .match(limits)
                    .hasMatch())
        << limits.toStdString();
    EXPECT_EQ(window.state(), QProcess::Running);

    window.terminate();
    if (!window.waitForFinished(10000)) {
        window.kill();
        window.waitForFinished(5000);
    }
}
