// The settings file on disk: a write replaces the file through a rename and keeps the bytes of
// every line it does not change; only a regular file of bounded size is read, once per load,
// without waiting on a FIFO; a refused file is neither read nor written and the log says so once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>
#include <string>

#include "core/ScopedTempDir.h"
#include "foundation/IniFile.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/TextFile.h"

using orvel::test::ScopedTempDir;

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct stat statOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

QStringList logTexts() {
    QStringList texts;
    for (const OperationLog::Row& row : OperationLog::instance().rows()) {
        texts << row.text;
    }
    return texts;
}

// Bytes this process has read through system calls so far.
qint64 bytesReadByProcess() {
    const QByteArray io = readBytes(QStringLiteral("/proc/self/io"));
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

class CoreIniFile : public ::testing::Test {
protected:
    void SetUp() override {
        TextFile::setEncodingName(QStringLiteral("UTF-8"));
        folder = QString::fromStdString(dir.str());
        file = folder + QStringLiteral("/sysit.cfg");
        OperationLog::instance().clear();
    }
    void TearDown() override { TextFile::setEncodingName(QString()); }

    ScopedTempDir dir;
    QString folder;
    QString file;
};

TEST_F(CoreIniFile, WriteKeepsTheBytesOfEveryLineItDoesNotChange) {
    // A comment in GBK (not UTF-8), mixed line ends, a blank with trailing tabs, a byte-order
    // mark and no line end on the last line: all of it stays as it was, byte for byte.
    const QByteArray gbkComment("; \xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD");
    const QByteArray before = "\xEF\xBB\xBF[VELT-Q730B Reader]\r\n" + gbkComment +
                              "\r\n"
                              "VELT_PORT_TYPE = TCP ; \xB6\xCB\xBF\xDA\n"
                              " \t\r\n"
                              "VELT_HOST_NAME=10.0.0.1\r\n"
                              "[Other]\r\n"
                              "X=\xC4\xE3";
    writeBytes(file, before);
    Settings::writeSetting(file, QStringLiteral("VELT_HOST_NAME"), QStringLiteral("10.0.0.2"));
    QByteArray expected = before;
    expected.replace("VELT_HOST_NAME=10.0.0.1", "VELT_HOST_NAME=10.0.0.2");
    EXPECT_EQ(readBytes(file), expected);
    // The section is found behind the mark; a new key goes to its end, ending as its lines do.
    EXPECT_EQ(Settings::readSetting(file, QStringLiteral("VELT_PORT_TYPE")), QStringLiteral("TCP"));
    Settings::writeSetting(file, QStringLiteral("VELT_COM_NUMBER"), QStringLiteral("/dev/ttyS0"));
    expected.replace("VELT_HOST_NAME=10.0.0.2\r\n",
                     "VELT_HOST_NAME=10.0.0.2\r\nVELT_COM_NUMBER=/dev/ttyS0\r\n");
    EXPECT_EQ(readBytes(file), expected);
    // A key of the last section goes after the last line, which gets its line end first.
    EXPECT_TRUE(IniFile::writeString(file, QStringLiteral("Other"), QStringLiteral("Y"),
                                     QStringLiteral("1")));
    expected += "\r\nY=1\r\n";
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(CoreIniFile, WriteReplacesTheFileThroughARename) {
    writeBytes(file, "[VELT-Q730B Reader]\r\nA=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const struct stat before = statOf(file);
    // Another handle on the old file still sees it whole: it was not truncated and rewritten.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));

    Settings::writeSetting(file, QStringLiteral("A"), QStringLiteral("2"));

    const struct stat after = statOf(file);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(old.readAll(), QByteArray("[VELT-Q730B Reader]\r\nA=1\r\n"));
    EXPECT_EQ(readBytes(file), QByteArray("[VELT-Q730B Reader]\r\nA=2\r\n"));
    // Nothing is left beside it.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{QStringLiteral("sysit.cfg")});
}

TEST_F(CoreIniFile, WriteThroughALinkUpdatesItsTarget) {
    const QString target = folder + QStringLiteral("/real.cfg");
    writeBytes(target, "[VELT-Q730B Reader]\r\nA=1\r\n");
    ASSERT_EQ(::symlink("real.cfg", QFile::encodeName(file).constData()), 0);
    Settings::writeSetting(file, QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_TRUE(S_ISLNK(statOf(file).st_mode));
    EXPECT_EQ(readBytes(target), QByteArray("[VELT-Q730B Reader]\r\nA=2\r\n"));
}

TEST_F(CoreIniFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    auto read = std::async(std::launch::async, [this] {
        return Settings::readSetting(file, QStringLiteral("VELT_TEST_ENABLE"));
    });
    const bool done = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!done) {
        // Give the blocked reader its writer and an end, so that the test ends.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ASSERT_TRUE(done) << "the read waited for a writer of the FIFO";
    EXPECT_EQ(read.get(), QStringLiteral("0"));
    // Neither is it written: the FIFO is still there.
    Settings::writeSetting(file, QStringLiteral("VELT_PORT_TYPE"), QStringLiteral("TCP"));
    EXPECT_TRUE(S_ISFIFO(statOf(file).st_mode));
    const QString line =
        QStringLiteral("设置文件 %1 不是普通文件,不读也不写,各项设置取默认值").arg(file);
    EXPECT_EQ(logTexts(), QStringList{line});  // once, not for every key
    EXPECT_EQ(Settings::fileProblem(), line);
}

TEST_F(CoreIniFile, ADeviceAndAFolderAreRefused) {
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(file).constData()), 0);
    IniFile::Status status = IniFile::Status::Ok;
    EXPECT_EQ(IniFile::readString(file, "S", "K", "d", 259, &status), QStringLiteral("d"));
    EXPECT_EQ(status, IniFile::Status::NotRegular);
    EXPECT_FALSE(IniFile::writeString(file, "S", "K", "v", &status));
    EXPECT_TRUE(S_ISLNK(statOf(file).st_mode));

    const QString sub = folder + QStringLiteral("/folder.cfg");
    ASSERT_TRUE(QDir().mkpath(sub));
    EXPECT_EQ(IniFile::readString(sub, "S", "K", "d", 259, &status), QStringLiteral("d"));
    EXPECT_EQ(status, IniFile::Status::NotRegular);
}

TEST_F(CoreIniFile, AFileAboveTheLimitIsRefusedAndKept) {
    const QByteArray head = "[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=1\r\n;";
    QByteArray atLimit = head + QByteArray(IniFile::kMaxFileBytes - head.size(), 'x');
    ASSERT_EQ(atLimit.size(), IniFile::kMaxFileBytes);
    writeBytes(file, atLimit);
    EXPECT_EQ(Settings::load(file).testLevel, 1);  // at the limit: read
    EXPECT_TRUE(logTexts().isEmpty());

    const QByteArray above = atLimit + "y";
    writeBytes(file, above);
    EXPECT_EQ(Settings::load(file).testLevel, 0);
    Settings::writeSetting(file, QStringLiteral("VELT_PORT_TYPE"), QStringLiteral("TCP"));
    EXPECT_EQ(readBytes(file), above);
    const QString line =
        QStringLiteral("设置文件 %1 大于 1 MB,不读也不写,各项设置取默认值").arg(file);
    EXPECT_EQ(logTexts(), QStringList{line});

    // Once it reads again the problem is gone, and a new refusal is said again.
    writeBytes(file, head);
    EXPECT_EQ(Settings::load(file).testLevel, 1);
    EXPECT_TRUE(Settings::fileProblem().isEmpty());
    writeBytes(file, above);
    Settings::load(file);
    EXPECT_EQ(logTexts(), QStringList({line, line}));
}

TEST_F(CoreIniFile, AnUnreadableFileIsSaidAndKept) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    writeBytes(file, "[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=2\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0200), 0);
    EXPECT_EQ(Settings::load(file).testLevel, 0);
    Settings::writeSetting(file, QStringLiteral("VELT_TEST_ENABLE"), QStringLiteral("1"));
    ::chmod(QFile::encodeName(file).constData(), 0600);
    EXPECT_EQ(readBytes(file), QByteArray("[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=2\r\n"));
    EXPECT_EQ(
        logTexts(),
        QStringList{QStringLiteral("设置文件 %1 无法读取,也不改写,各项设置取默认值").arg(file)});
}

TEST_F(CoreIniFile, LoadReadsTheFileOnce) {
    // A large file just below the limit, the keys at its end: one load reads it once, not once
    // for every key.
    const QByteArray keys =
        "[VELT-Q730B Reader]\r\nVELT_RECORDTIME=700\r\nVELT_FRENY=900\r\n"
        "VELT_DURATION=30\r\nVELT_HOST_NAME=10.1.2.3\r\n";
    const QByteArray padding = ';' + QByteArray(IniFile::kMaxFileBytes - keys.size() - 3, 'p');
    writeBytes(file, padding + "\r\n" + keys);
    const qint64 before = bytesReadByProcess();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    const Settings::Values v = Settings::load(file);
    const qint64 read = bytesReadByProcess() - before;
    EXPECT_EQ(v.recordTime, 700);
    EXPECT_EQ(v.beepFrequency, 900);
    EXPECT_EQ(v.beepDuration, 30);
    EXPECT_EQ(v.hostAddress, 0x0A010203u);
    EXPECT_LT(read, 2 * IniFile::kMaxFileBytes) << read << " bytes read";
}

}  // namespace

// A file saved by an editor that ends lines with CR alone, LF alone or CR LF, or a mix: every
// key reads, and a write keeps each line's own end.
TEST_F(CoreIniFile, EveryLineEndIsALineEnd) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray afterWrite;  // once VELT_RECORDTIME is set to 7
    };
    const Case cases[] = {
        {"CR", "[VELT-Q730B Reader]\rVELT_TEST_ENABLE=2\rVELT_RECORDTIME=300\r",
         "[VELT-Q730B Reader]\rVELT_TEST_ENABLE=2\rVELT_RECORDTIME=7\r"},
        {"LF", "[VELT-Q730B Reader]\nVELT_TEST_ENABLE=2\nVELT_RECORDTIME=300\n",
         "[VELT-Q730B Reader]\nVELT_TEST_ENABLE=2\nVELT_RECORDTIME=7\n"},
        {"CR LF", "[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=2\r\nVELT_RECORDTIME=300",
         "[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=2\r\nVELT_RECORDTIME=7"},
        {"mixed", "[VELT-Q730B Reader]\rVELT_TEST_ENABLE=2\nVELT_RECORDTIME=300\r\n",
         "[VELT-Q730B Reader]\rVELT_TEST_ENABLE=2\nVELT_RECORDTIME=7\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, c.bytes);
        EXPECT_EQ(Settings::readSetting(file, QStringLiteral("VELT_TEST_ENABLE")),
                  QStringLiteral("2"));
        EXPECT_EQ(Settings::readSetting(file, QStringLiteral("VELT_RECORDTIME")),
                  QStringLiteral("300"));
        Settings::writeSetting(file, QStringLiteral("VELT_RECORDTIME"), QStringLiteral("7"));
        EXPECT_EQ(readBytes(file), c.afterWrite);
        // A new key ends as the file's first line does.
        Settings::writeSetting(file, QStringLiteral("VELT_CLEARTIME"), QStringLiteral("-1"));
        EXPECT_EQ(Settings::readSetting(file, QStringLiteral("VELT_CLEARTIME")),
                  QStringLiteral("-1"));
    }
}
