// The one reader connection of the process: the library handle (-1 = not connected), the busy
// value (the reading page's read mode while it reads, 0 idle), the settings and read-record file
// paths and the program folder. Created on first use, never destroyed.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>

#include "rfidapi/rfidapi.h"

class ReaderConnection {
public:
    static ReaderConnection& instance();

    ReaderHandle handle() const { return m_handle.load(); }
    void setHandle(ReaderHandle handle) { m_handle.store(handle); }
    bool isConnected() const { return handle() != VELT_INVALID_HANDLE; }

    int busy() const { return m_busy.load(); }
    void setBusy(int readMode) { m_busy.store(readMode); }

    // Sets the program folder (with a trailing "/") and makes the settings path
    // (folder + "Ini/sysit.cfg") and the record file path (folder + "SaveCardRecord.txt").
    void setProgramFolder(const QString& folder);
    QString programFolder() const;
    QString settingsPath() const;
    void setSettingsPath(const QString& path);
    void setRecordFilePath(const QString& path);
    QString recordFilePath() const;

    // Not connected: logs "端口未连接" as a normal line and gives false.
    bool checkConnected() const;

private:
    ReaderConnection();

    std::atomic<ReaderHandle> m_handle{VELT_INVALID_HANDLE};
    std::atomic<int> m_busy{0};
    mutable std::mutex m_mutex;
    QString m_settingsPath;
    QString m_recordFilePath;
    QString m_programFolder;
};
