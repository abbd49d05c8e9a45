// The guarded reader every file of the programs goes through, against files that are not what
// their name says and files of the wrong size: each is refused at once with a message naming the
// file (and the limit), and nothing of it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>

#include "foundation/GuardedFile.h"
#include "foundation/TextFile.h"

namespace {

using GuardedFile::Kind;
using GuardedFile::Status;

class CoreGuardedFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QByteArray native(const char* name) const { return QFile::encodeName(path(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file of `size` bytes that takes no room on the disk.
    void sparse(const char* name, qint64 size) const {
        const int fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
};

// Runs the read on its own thread and gives it ten seconds: a reader that waits on a FIFO's
// writer or reads a device forever fails here instead of hanging the test.
GuardedFile::Result boundedRead(const QString& file, Kind kind) {
    auto read = std::async(std::launch::async, [&] { return GuardedFile::read(file, kind); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Give a reader blocked on a FIFO its writer, so that the test ends.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        ADD_FAILURE() << "the read of " << file.toStdString() << " did not end";
        read.wait();
        return {};
    }
    return read.get();
}

TEST_F(CoreGuardedFile, HostileFilesAreRefusedAtOnce) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(native("fifo").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", native("zero").constData()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", native("random").constData()), 0);
    ASSERT_EQ(::symlink("fifo", native("link-to-fifo").constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    sparse("sparse", qint64(1) << 30);  // 1 GiB, none of it on the disk
    sparse("help-just-over", GuardedFile::limitOf(Kind::Help) + 1);
    write("key-over", QByteArray(int(GuardedFile::limitOf(Kind::Secret)) + 1, 'k'));

    struct Case {
        const char* name;
        Kind kind;
        Status status;
        const char* why;  // in the message after the file's name
    };
    const Case cases[] = {
        {"fifo", Kind::Help, Status::NotRegular, "not a regular file (a FIFO)"},
        {"link-to-fifo", Kind::StreamConfig, Status::NotRegular, "not a regular file (a FIFO)"},
        {"zero", Kind::Secret, Status::NotRegular, "not a regular file (a device)"},
        {"random", Kind::LanguagePack, Status::NotRegular, "not a regular file (a device)"},
        {"folder", Kind::Explanation, Status::NotRegular, "not a regular file (a folder)"},
        {"sparse", Kind::Help, Status::TooLarge, "larger than the help file limit of 1 MiB"},
        {"sparse", Kind::LanguagePack, Status::TooLarge,
         "larger than the language pack limit of 16 MiB"},
        {"help-just-over", Kind::Explanation, Status::TooLarge,
         "larger than the explanation file limit of 1 MiB"},
        {"key-over", Kind::Secret, Status::TooLarge,
         "larger than the key or password file limit of 4 KiB"},
        {"missing", Kind::Settings, Status::Missing, "no such file"},
        {"missing/below", Kind::Settings, Status::Missing, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const GuardedFile::Result r = boundedRead(path(c.name), c.kind);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.bytes.isEmpty());
        EXPECT_EQ(r.error, path(c.name) + QStringLiteral(": ") + QLatin1String(c.why));
        // Nothing was read: far below the time a gigabyte of zeros takes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST_F(CoreGuardedFile, RegularFilesAreReadWholeUpToTheLimit) {
    const qint64 limit = GuardedFile::limitOf(Kind::Secret);
    const QByteArray atLimit(int(limit), 'x');
    write("at-limit", atLimit);
    write("empty", QByteArray());
    write("small", QByteArray("line one\r\nline two\r\n"));
    ASSERT_EQ(::symlink("small", native("link-to-small").constData()), 0);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"at-limit", atLimit},
        {"empty", QByteArray()},
        {"small", QByteArray("line one\r\nline two\r\n")},
        {"link-to-small", QByteArray("line one\r\nline two\r\n")},  // a link to a file is a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardedFile::Result r = GuardedFile::read(path(c.name), Kind::Secret);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

TEST_F(CoreGuardedFile, AProcFileThatSaysItIsEmptyIsStillBounded) {
    // /proc files are regular and report size 0 whatever they hold: the read stops at the limit.
    const GuardedFile::Result small =
        GuardedFile::read(QStringLiteral("/proc/self/status"), 16, QStringLiteral("test file"));
    EXPECT_EQ(small.status, Status::TooLarge);
    EXPECT_EQ(small.error,
              QStringLiteral("/proc/self/status: larger than the test file limit of 16 bytes"));
    const GuardedFile::Result whole =
        GuardedFile::read(QStringLiteral("/proc/self/status"), Kind::Settings);
    EXPECT_TRUE(whole.ok());
    EXPECT_TRUE(whole.bytes.startsWith("Name:"));
}

// The Doc/ files through the same reader: a FIFO or a link to /dev/zero as a help file gives
// no lines and no wait.
TEST_F(CoreGuardedFile, TextLinesOfAHostileFileAreNone) {
    ASSERT_EQ(::mkfifo(native("hfile_chs.dat").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", native("Q730B_chs.dat").constData()), 0);
    for (const char* name : {"hfile_chs.dat", "Q730B_chs.dat"}) {
        auto read = std::async(std::launch::async,
                               [&] { return TextFile::readLines(path(name), Kind::Help); });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
        const TextFile::Lines lines = read.get();
        EXPECT_EQ(lines.file.status, Status::NotRegular) << name;
        EXPECT_TRUE(lines.lines.isEmpty()) << name;
    }
}

}  // namespace
