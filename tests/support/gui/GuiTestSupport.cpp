/*
 * Copies the files directly inside the executable folder's Doc into the Doc folder of the given
 * program folder, creating it if needed; subfolders are not copied.
 */
#include "gui/GuiTestSupport.h"

#include <QDir>
#include <QFile>

#include "foundation/AppFolders.h"

namespace orvel::test {

void seedShippedDocs(const QString& programFolder) {
    const QDir shipped(AppFolders::executableFolder() + QStringLiteral("Doc"));
    const QString target = QDir(programFolder).filePath(QStringLiteral("Doc"));
    QDir().mkpath(target);
    for (const QString& name : shipped.entryList(QDir::Files)) {
        const QString to = QDir(target).filePath(name);
        // QFile::copy does not overwrite, so an older copy has to go first.
        QFile::remove(to);
        QFile::copy(shipped.filePath(name), to);
    }
}

}  // namespace orvel::test
