/*
 * Keeps the process-wide connection state and works out where the settings and read-record files
 * are. A stored path wins; while there is none, the getter builds it from the program folder,
 * which itself falls back to AppFolders. A static initialiser gives the log and the settings the
 * callbacks that lead to ReaderError and back here. One mutex covers the three strings.
 */
#include "connection/ReaderConnection.h"

#include "connection/ReaderError.h"
#include "foundation/AppFolders.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"

namespace {

// The log and the settings sit below this layer: they learn here, before main, how a failure line
// gets the library's error and where the settings file is.
const bool g_installed = [] {
    // The lambdas reach for ReaderError and the connection only when called, so registering them
    // builds neither singleton.
    OperationLog::setFailureText(
        [](const QString& text) { return ReaderError::failureText(text); });
    Settings::setPathSource([] { return ReaderConnection::instance().settingsPath(); });
    return true;
}();

}  // namespace

ReaderConnection& ReaderConnection::instance() {
    static ReaderConnection* connection = new ReaderConnection;  // never destroyed
    return *connection;
}

ReaderConnection::ReaderConnection() = default;

// Replaces paths set earlier through setSettingsPath or setRecordFilePath, so call those
// afterwards. "/opt/x" gives "/opt/x/Ini/sysit.cfg".
void ReaderConnection::setProgramFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_programFolder = folder;
    if (m_programFolder.isEmpty()) {
        // Back to following AppFolders.
        m_settingsPath.clear();
        m_recordFilePath.clear();
        return;
    }
    if (!m_programFolder.endsWith(QLatin1Char('/'))) {
        m_programFolder += QLatin1Char('/');
    }
    m_settingsPath = m_programFolder + QStringLiteral("Ini/sysit.cfg");
    m_recordFilePath = m_programFolder + QStringLiteral("SaveCardRecord.txt");
}

QString ReaderConnection::programFolder() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_programFolder.isEmpty()) {
            return m_programFolder;
        }
    }
    return AppFolders::get(AppFolders::Program);
}

QString ReaderConnection::settingsPath() const {
    {
        // Must be released before programFolder() is called: that locks the same non-recursive
        // mutex and would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_settingsPath.isEmpty()) {
            return m_settingsPath;
        }
    }
    return programFolder() + QStringLiteral("Ini/sysit.cfg");
}

// An empty path makes settingsPath derive the file from the program folder again.
void ReaderConnection::setSettingsPath(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settingsPath = path;
}

void ReaderConnection::setRecordFilePath(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordFilePath = path;
}

QString ReaderConnection::recordFilePath() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_recordFilePath.isEmpty()) {
            return m_recordFilePath;
        }
    }
    return programFolder() + QStringLiteral("SaveCardRecord.txt");
}

bool ReaderConnection::checkConnected() const {
    if (isConnected()) {
        return true;
    }
    OperationLog::instance().appendLog(Text(IDS_PORT_NOT_CONNECTED), false);
    return false;
}
