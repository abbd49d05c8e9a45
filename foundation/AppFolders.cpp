/*
 * Resolves the program folder and derives the other folder paths from it on demand, in one static
 * store guarded by a mutex. An empty string there means not resolved yet: get() fills such entries
 * and setProgramFolder() empties them, so the next get() rebuilds them.
 */
#include "foundation/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

struct Folders {
    std::mutex mutex;
    QString program;
    std::array<QString, 5> paths;
};

Folders& folders() {
    static Folders f;
    return f;
}

// Indexed by Kind, so the order must match the enum. Entry 0 only holds the place, since get()
// returns the program folder earlier.
const std::array<const char*, 5> kNames = {"", "Doc/", "Lang/", "Res/", "Conf/"};

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

}  // namespace

QString AppFolders::executableFolder() {
    std::error_code ec;
    // On Linux this link names the running binary; if it cannot be read, the current directory is
    // used instead.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return withSlash(QDir::currentPath());
    }
    return withSlash(QString::fromStdString(exe.parent_path().string()));
}

QString AppFolders::get(int kind, bool create) {
    if (kind < 0 || kind >= static_cast<int>(kNames.size())) {
        return {};
    }
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.program.isEmpty()) {
        f.program = executableFolder();
    }
    if (kind == Program) {
        return f.program;
    }
    QString& path = f.paths[kind];
    if (path.isEmpty()) {
        path = f.program + QLatin1String(kNames[kind]);
        if (create) {
            QDir().mkpath(path);  // an existing folder is fine
        }
    }
    return path;
}

void AppFolders::setProgramFolder(const QString& folder) {
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    // cleanPath() drops a trailing slash, so withSlash() has to come after it: "/opt/a/../b/"
    // becomes "/opt/b" and then "/opt/b/".
    f.program = folder.isEmpty() ? QString() : withSlash(QDir::cleanPath(folder));
    for (QString& p : f.paths) {
        p.clear();
    }
}

bool AppFolders::applyArguments(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        QString home;
        if (arg == QLatin1String("--home") && i + 1 < arguments.size()) {
            home = arguments.at(i + 1);
        } else if (arg.startsWith(QLatin1String("--home="))) {
            // The prefix "--home=" has 7 characters, so "--home=/opt/a" leaves "/opt/a".
            home = arg.mid(7);
        } else {
            continue;
        }
        // The first option with a value place decides: an empty value ends the search and leaves
        // the folder unchanged.
        if (home.isEmpty()) {
            return false;
        }
        // Made absolute now, so a later change of the current directory does not move the folder.
        setProgramFolder(QFileInfo(home).absoluteFilePath());
        return true;
    }
    return false;
}

void AppFolders::reset() {
    setProgramFolder(QString());
}
