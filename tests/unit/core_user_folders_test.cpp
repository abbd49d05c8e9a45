// Where settings and read records go: beside a program folder that holds Ini/ (build tree,
// portable copy, --home), in the user's XDG folders for an installed copy; the first start's
// copy of the shipped defaults never overwrites the user's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "core/ScopedTempDir.h"
#include "foundation/Settings.h"
#include "foundation/UserFolders.h"

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Creates the missing parent folders first, so callers can name a deep path directly. The ASSERT
// needs a void function and leaves just this helper when it fails; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // expected content fails visibly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An installed tree: root/usr/bin and root/usr/share/orvel/Ini with the shipped defaults.
struct InstalledTree {
    // The members build on each other and are initialized in the order they are declared: the
    // folder must stay first, then root, then the paths made from it.
    orvel::test::ScopedTempDir dir;
    QString root = qs(dir.str());
    QString bin = root + "/usr/bin/";
    QString share = root + "/usr/share/orvel/";
    QString home = root + "/home/";
    InstalledTree() {
        QDir().mkpath(bin);
        writeFile(share + "Ini/sysit.cfg", "[VELT-Q730B Reader]\r\nVELT_TCP_PORT=20058\r\n");
        writeFile(share + "Ini/extra.cfg", "shipped\r\n");
        QDir().mkpath(home);
    }
    // Starts from an empty environment instead of the process's own, so XDG variables set on the
    // machine running the tests cannot change the result. A null argument leaves its variable out;
    // an empty but non-null one would set it to an empty text.
    QProcessEnvironment env(const QString& configHome = {}, const QString& dataHome = {}) const {
        QProcessEnvironment e;
        e.insert("HOME", home);
        if (!configHome.isNull()) {
            e.insert("XDG_CONFIG_HOME", configHome);
        }
        if (!dataHome.isNull()) {
            e.insert("XDG_DATA_HOME", dataHome);
        }
        return e;
    }
};

TEST(CoreUserFolders, WhereEachKindOfCopyKeepsItsFiles) {
    InstalledTree t;
    const QString portable = t.root + "/portable/";
    // The Ini folder alone is what makes this copy portable; it needs no file inside.
    QDir().mkpath(portable + "Ini");
    const QString bare = t.root + "/bare/";  // no Ini/ and no share/ beside it
    QDir().mkpath(bare);

    // The rows rank the rules: --home wins even inside an installed bin/, an Ini folder beside the
    // program keeps the files there, and a folder with neither Ini nor a share tree is used as it
    // is. XDG folders come into play for the installed copy only, and a relative one gives way to
    // the default below HOME.
    struct Case {
        const char* name;
        QString program;
        bool home;
        QProcessEnvironment env;
        bool installed;
        QString programFolder, settings, records;
    } cases[] = {
        {"portable copy", portable, false, t.env(), false, portable, portable + "Ini/", portable},
        {"--home without Ini/", bare, true, t.env(), false, bare, bare + "Ini/", bare},
        {"--home in an installed bin/", t.bin, true, t.env(), false, t.bin, t.bin + "Ini/", t.bin},
        {"bare folder", bare, false, t.env(), false, bare, bare + "Ini/", bare},
        {"installed, default XDG", t.bin, false, t.env(), true, t.share, t.home + ".config/orvel/",
         t.home + ".local/share/orvel/"},
        {"installed, XDG set", t.bin, false, t.env("/x/conf", "/x/data/"), true, t.share,
         "/x/conf/orvel/", "/x/data/orvel/"},
        {"installed, relative XDG ignored", t.bin, false, t.env("conf", "data"), true, t.share,
         t.home + ".config/orvel/", t.home + ".local/share/orvel/"},
    };
    for (const Case& c : cases) {
        const UserFolders f = UserFolders::resolve(c.program, c.home, c.env);
        EXPECT_EQ(f.installed, c.installed) << c.name;
        // cleanPath drops the trailing slash of the expected folder, so one is added back: the
        // resolved folder must end in exactly one, as file names are appended to it directly.
        EXPECT_EQ(f.programFolder, QDir::cleanPath(c.programFolder) + "/") << c.name;
        EXPECT_EQ(f.settingsFolder, c.settings) << c.name;
        EXPECT_EQ(f.recordFolder, c.records) << c.name;
    }
    const UserFolders p = UserFolders::resolve(portable, false, t.env());
    EXPECT_EQ(p.settingsPath(), portable + "Ini/sysit.cfg");
    EXPECT_EQ(p.recordFilePath(), portable + "SaveCardRecord.txt");
}

TEST(CoreUserFolders, FirstStartCopiesTheDefaultsAndLaterStartsKeepTheUsersFiles) {
    InstalledTree t;
    const UserFolders f = UserFolders::resolve(t.bin, false, t.env());
    ASSERT_TRUE(f.installed);
    // Shipped files are read-only in an installed copy; the user's copies must not be.
    QFile::setPermissions(t.share + "Ini/sysit.cfg", QFile::ReadOwner | QFile::ReadOther);

    QString error;
    // Seeding has to create the settings folder and the record folder as well, since the tree
    // starts with an empty home.
    ASSERT_TRUE(f.seed(&error)) << error.toStdString();
    EXPECT_EQ(readFile(f.settingsPath()), readFile(t.share + "Ini/sysit.cfg"));
    EXPECT_EQ(readFile(f.settingsFolder + "extra.cfg"), "shipped\r\n");
    EXPECT_TRUE(QFileInfo(f.recordFolder).isDir());
    EXPECT_TRUE(QFileInfo(f.settingsPath()).isWritable());

    // One copy is changed and the other removed, to show that the second run decides file by file:
    // an existing file keeps its content and a missing one is copied again.
    writeFile(f.settingsPath(), "mine\r\n");
    QFile::remove(f.settingsFolder + "extra.cfg");
    ASSERT_TRUE(f.seed(&error)) << error.toStdString();
    EXPECT_EQ(readFile(f.settingsPath()), "mine\r\n");
    EXPECT_EQ(readFile(f.settingsFolder + "extra.cfg"), "shipped\r\n");  // a missing one returns
}

TEST(CoreUserFolders, SeedingSaysWhyItFailed) {
    InstalledTree t;
    // An ordinary file stands where a parent folder is needed, so creating the settings folder
    // below it must fail whatever the user's rights are. The data folder is given a usable path,
    // which leaves the settings side as the cause.
    writeFile(t.root + "/notafolder", "x");
    const UserFolders f =
        UserFolders::resolve(t.bin, false, t.env(t.root + "/notafolder/conf", t.root + "/data"));
    QString error;
    EXPECT_FALSE(f.seed(&error));
    // Looks for the path in the message and not for the full wording, which may differ from system
    // to system.
    EXPECT_TRUE(error.contains("notafolder")) << error.toStdString();
}

// A --home folder gets the program's data folders it lacks (or has empty), subfolders included;
// what it has of its own stays, file by file untouched.
TEST(CoreUserFolders, AHomeGetsTheDataFoldersItLacks) {
    orvel::test::ScopedTempDir dir;
    const QString own = qs(dir.str()) + "/own/";
    writeFile(own + "Ini/sysit.cfg", "shipped\r\n");
    writeFile(own + "Doc/hfile_eng.dat", "help");
    writeFile(own + "Lang/en_US.qm", "qm");
    writeFile(own + "Res/back.bmp", "banner");
    writeFile(own + "Res/more/deep.txt", "deep");
    // The source is read-only, as in an installed copy, so a copy that took over its permissions
    // would fail the writable check at the end of the loop.
    QFile::setPermissions(own + "Ini/sysit.cfg", QFile::ReadOwner | QFile::ReadOther);

    const struct {
        const char* name;
        QStringList before;  // files the home has at the start ("Doc/" alone: an empty folder)
        QStringList kept;    // of those, the ones that must keep the home's own content
    } cases[] = {
        {"empty home", {}, {}},
        {"empty data folders", {"Doc/", "Lang/"}, {}},
        {"own settings and help",
         {"Ini/sysit.cfg", "Doc/mine.dat"},
         {"Ini/sysit.cfg", "Doc/mine.dat"}},
    };
    for (const auto& c : cases) {
        // A separate home for each row, so that files seeded for one cannot count as the home's
        // own in the next.
        const QString home = qs(dir.str()) + "/home-" + QString::fromLatin1(c.name) + "/";
        QDir().mkpath(home);
        for (const QString& f : c.before) {
            if (f.endsWith('/')) {
                QDir().mkpath(home + f);
            } else {
                writeFile(home + f, "mine");
            }
        }
        QString error;
        ASSERT_TRUE(UserFolders::seedHome(home, own, &error)) << c.name << error.toStdString();
        for (const QString& f : c.kept) {
            EXPECT_EQ(readFile(home + f), "mine") << c.name << " " << f.toStdString();
        }
        // The choice is made per data folder, not per file. In the last row Doc holds mine.dat and
        // is left alone, so hfile_eng.dat must not appear beside it, while the missing Lang and
        // Res are still filled. An empty Doc counts as lacking and gets the file.
        const bool ownIni = c.kept.contains("Ini/sysit.cfg");
        const bool ownDoc = c.kept.contains("Doc/mine.dat");
        EXPECT_EQ(readFile(home + "Ini/sysit.cfg"), ownIni ? "mine" : "shipped\r\n") << c.name;
        EXPECT_EQ(QFileInfo::exists(home + "Doc/hfile_eng.dat"), !ownDoc) << c.name;
        EXPECT_EQ(readFile(home + "Lang/en_US.qm"), "qm") << c.name;
        EXPECT_EQ(readFile(home + "Res/back.bmp"), "banner") << c.name;
        EXPECT_EQ(readFile(home + "Res/more/deep.txt"), "deep") << c.name;
        EXPECT_TRUE(QFileInfo(home + "Ini/sysit.cfg").isWritable()) << c.name;
    }
}

TEST(CoreUserFolders, HomeSeedingSaysWhyItFailed) {
    orvel::test::ScopedTempDir dir;
    const QString own = qs(dir.str()) + "/own/";
    writeFile(own + "Lang/en_US.qm", "qm");
    const QString home = qs(dir.str()) + "/home/";
    // The program folder here has Lang as its single data folder, so this file in its place is the
    // one thing that can stop the seeding. Writing it also creates the home folder.
    writeFile(home + "Lang", "a file where the folder should be");
    QString error;
    EXPECT_FALSE(UserFolders::seedHome(home, own, &error));
    EXPECT_TRUE(error.contains("Lang")) << error.toStdString();
}

}  // namespace

// The user's copies are created with the umask's mode, the settings file (it holds
// VELT_TAG_DEFAULT_PWD) for the user alone, and a later write keeps that mode.
TEST(CoreUserFolders, CopiesTakeTheUmasksModeAndTheSettingsFileStaysPrivate) {
    struct Case {
        mode_t umask;
        mode_t folder;    // the settings folder
        mode_t settings;  // sysit.cfg
        mode_t other;     // another shipped default
    };
    // Folders get 0777 and ordinary files 0666, less the umask's bits: 027 gives 0750 and 0640.
    // The settings file is 0600 in each row, however open the umask is.
    const Case cases[] = {
        {077, 0700, 0600, 0600},
        {022, 0755, 0600, 0644},
        {027, 0750, 0600, 0640},
    };
    for (const Case& c : cases) {
        // The trace prints the mask in decimal, so a failure under 022 is reported as 18.
        SCOPED_TRACE(c.umask);
        InstalledTree t;
        // A world-readable shipped file: its mode is not what the copy gets.
        QFile::setPermissions(t.share + "Ini/sysit.cfg",
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const UserFolders f = UserFolders::resolve(t.bin, false, t.env());
        // The umask belongs to the whole process. It is set after the tree is built and covers
        // both the seeding and the later write, so a file created anew by that write would be
        // judged under it too.
        const mode_t before = ::umask(c.umask);
        QString error;
        const bool seeded = f.seed(&error);
        Settings::writeSetting(f.settingsPath(), QStringLiteral("VELT_TAG_DEFAULT_PWD"),
                               QStringLiteral("11223344"));
        ::umask(before);
        // Checked after the old umask is back: a failing ASSERT leaves the test at once and would
        // otherwise pass the changed mask on to later tests.
        ASSERT_TRUE(seeded) << error.toStdString();
        const auto modeOf = [](const QString& path) {
            // Starts zeroed, so a failed stat yields mode 0 and the comparison fails as well,
            // instead of using random bits.
            struct stat info {};
            EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
            // Keeps the permission bits and drops the file type, which st_mode also carries.
            return info.st_mode & 07777;
        };
        EXPECT_EQ(modeOf(f.settingsFolder), c.folder);
        EXPECT_EQ(modeOf(f.settingsPath()), c.settings);
        EXPECT_EQ(modeOf(f.settingsFolder + "extra.cfg"), c.other);
        // Reading the value back shows that the write took effect, so the mode above is that of a
        // file really written after seeding.
        EXPECT_EQ(Settings::readSetting(f.settingsPath(), QStringLiteral("VELT_TAG_DEFAULT_PWD")),
                  QStringLiteral("11223344"));
    }
}
