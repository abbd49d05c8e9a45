/*
 * Decides where the program's shipped files, settings and records live, and fills the user's
 * folders with first copies. resolve() only picks paths, either all beside the program or split
 * between a shared folder and the user's XDG folders. seed() then acts on that choice and copies
 * the default settings files of an installed program. seedHome() instead fills a separate home
 * folder from a source folder. Both copy through copyDefault(), which creates new files only, so
 * existing files are kept.
 */
#include "foundation/UserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "foundation/GuardedFile.h"

namespace {

// Folders carry a trailing slash throughout, because names are appended to them directly.
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// $XDG_..._HOME when it is an absolute path (relative ones are to be ignored), else
// $HOME/fallback.
QString xdgHome(const QProcessEnvironment& env, const char* variable, const char* fallback) {
    const QString value = env.value(QLatin1String(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return withSlash(QDir::cleanPath(value));
    }
    // With HOME=/home/u and the fallback ".config" the result is "/home/u/.config/". An
    // environment without HOME uses Qt's idea of the home folder.
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty()) {
        home = QDir::homePath();
    }
    return withSlash(QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(fallback)));
}

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

// A shipped file copied to the user's folder as a new file of mode less the umask: writable by
// the user whatever the shipped file's mode, and 0600 for the settings file, which holds the
// site's tag password (VELT_TAG_DEFAULT_PWD). Never through a link put there.
bool copyDefault(const QString& from, const QString& to) {
    constexpr qint64 kLargest = 64 * 1024 * 1024;
    const GuardedFile::Result source = GuardedFile::read(from, kLargest, QStringLiteral("file"));
    if (!source.ok()) {
        return false;
    }
    const mode_t mode = QFileInfo(to).fileName() == QLatin1String("sysit.cfg") ? 0600 : 0666;
    // O_EXCL makes the call fail when the name already exists, even as a dangling link, so nothing
    // is overwritten.
    const int fd = ::open(QFile::encodeName(to).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    while (written < source.bytes.size()) {
        // write() may take only part of the data, so the loop goes on from what was written. An
        // interrupted call is repeated; any other failure ends the loop and shows as a short count
        // below.
        const ssize_t n = ::write(fd, source.bytes.constData() + written,
                                  static_cast<size_t>(source.bytes.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    // A partial copy is removed, otherwise the next run would find the file and take it for the
    // user's own. close() counts too, since it can report a late write error.
    if (written != source.bytes.size() || !closed) {
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    return true;
}

// Copies the files of from (and its subfolders) into to, which is made.
bool copyTree(const QString& from, const QString& to, QString* error) {
    if (!QDir().mkpath(to)) {
        return fail(error, QStringLiteral("cannot create %1").arg(to));
    }
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), target, error)) {
                return false;
            }
            continue;
        }
        // Files already in the target are kept, so only missing ones are added.
        if (QFileInfo::exists(target)) {
            continue;
        }
        if (!copyDefault(entry.filePath(), target)) {
            return fail(error,
                        QStringLiteral("cannot copy %1 to %2").arg(entry.filePath(), target));
        }
    }
    return true;
}

}  // namespace

UserFolders UserFolders::resolve(const QString& programFolder, bool homeGiven,
                                 const QProcessEnvironment& env) {
    UserFolders f;
    const QString program = withSlash(programFolder);
    // For a program in /usr/bin/ this is /usr/share/orvel/.
    const QString shared = withSlash(QDir::cleanPath(program + QStringLiteral("../share/orvel")));
    const bool portable = homeGiven || QFileInfo(program + QStringLiteral("Ini")).isDir();
    // The program's own folder is used when a home was given, when it has an Ini folder, or when
    // the shared folder has none. Only a shared Ini without any of these counts as installed.
    if (portable || !QFileInfo(shared + QStringLiteral("Ini")).isDir()) {
        f.programFolder = program;
        f.settingsFolder = program + QStringLiteral("Ini/");
        f.recordFolder = program;
        return f;
    }
    f.installed = true;
    f.programFolder = shared;
    // Without XDG variables and with HOME=/home/u, settings go to /home/u/.config/orvel/ and
    // records to /home/u/.local/share/orvel/.
    f.settingsFolder = xdgHome(env, "XDG_CONFIG_HOME", ".config") + QStringLiteral("orvel/");
    f.recordFolder = xdgHome(env, "XDG_DATA_HOME", ".local/share") + QStringLiteral("orvel/");
    return f;
}

bool UserFolders::seed(QString* error) const {
    // Outside an installed layout the settings folder is the program's own Ini, so there is
    // nothing to copy.
    if (!installed) {
        return true;
    }
    for (const QString& folder : {settingsFolder, recordFolder}) {
        if (!QDir().mkpath(folder)) {
            if (error) {
                *error = QStringLiteral("cannot create %1").arg(folder);
            }
            return false;
        }
    }
    const QDir defaults(programFolder + QStringLiteral("Ini"));
    const QStringList names = defaults.entryList(QDir::Files);
    for (const QString& name : names) {
        const QString target = settingsFolder + name;
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // leave that in place as well.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            continue;  // the user's copy stands
        }
        if (!copyDefault(defaults.filePath(name), target)) {
            if (error) {
                *error =
                    QStringLiteral("cannot copy %1 to %2").arg(defaults.filePath(name), target);
            }
            return false;
        }
    }
    return true;
}

bool UserFolders::seedHome(const QString& home, const QString& source, QString* error) {
    const QString to = withSlash(home);
    const QString from = withSlash(source);
    // Canonical paths resolve links, so a home that is the source under another name is not copied
    // onto itself.
    if (QDir(to).canonicalPath() == QDir(from).canonicalPath()) {
        return true;
    }
    for (const char* name : {"Ini", "Doc", "Lang", "Res"}) {
        const QString folder = QLatin1String(name);
        const QDir mine(to + folder);
        // A folder is filled only when it is missing or wholly empty, hidden entries included; a
        // single file in it keeps it as it is.
        const bool lacking = !mine.exists() || mine.entryList(QDir::Files | QDir::Dirs |
                                                              QDir::NoDotAndDotDot | QDir::Hidden)
                                                   .isEmpty();
        // A folder the source does not have is passed over and is no error.
        if (!lacking || !QFileInfo(from + folder).isDir()) {
            continue;
        }
        if (!copyTree(from + folder, to + folder, error)) {
            return false;
        }
    }
    return true;
}
