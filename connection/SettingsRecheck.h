// The reader's settings checked after a reconnection. The configuration sessions remember here
// what this run last read from or set on the reader, each group with the session's own calls to
// read it back and to set it again; after a reconnection the check reads every remembered group
// back, gives one alert line per changed value ("射频衰减: -10 dB → 0 dB") and can set the
// earlier values again. Nothing is read back that was never read or set; a reader that answers
// none of it gives one failure line. Qt Core only; runs on any thread but the window's.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "rfidapi/rfidapi.h"

namespace orvel {

// One value of a group: its name (a text number, with an argument when the name has one) and
// the value as the operator reads it.
struct RememberedValue {
    int labelId = 0;
    QString labelArg;
    QString shown;
    QString label() const;
    bool sameName(const RememberedValue& other) const {
        return labelId == other.labelId && labelArg == other.labelArg;
    }
};
using RememberedValues = std::vector<RememberedValue>;

// The groups in the order they are checked and set again.
enum class SettingsGroup : int {
    RfFrontEnd,
    RfCarrier,
    Communication,
    TagFilter,
    FilterTime,
    FlashCache,
    Clock,
    ParameterTable
};

struct RememberedGroup {
    RememberedValues values;
    // Reads the group from the reader now: the values it answered (any it did not are missing),
    // nullopt when it answered none.
    std::function<std::optional<RememberedValues>(ReaderHandle)> readBack;
    // Sets the remembered values again; true when every call succeeded. Empty: the group is
    // only compared (setting it again could cut the link the program is on).
    std::function<bool(ReaderHandle)> apply;
};

class SettingsMemory {
public:
    // The process's memory.
    static SettingsMemory& instance();

    // Replaces what is remembered of group.
    void remember(SettingsGroup group, RememberedGroup remembered);
    std::map<SettingsGroup, RememberedGroup> snapshot() const;
    bool isEmpty() const;
    // Forgets everything (a test's fresh start).
    void clear();

    // The model connected last (the connect procedure sets it): the RF page's value lists
    // depend on it.
    void setModelCode(int code);
    int modelCode() const;

private:
    mutable std::mutex m_mutex;
    std::map<SettingsGroup, RememberedGroup> m_groups;
    int m_modelCode = -1;
};

// What a check found.
struct RecheckResult {
    struct Difference {
        int labelId = 0;
        QString label;
        QString before;
        QString now;
        QString line() const;  // "label: before → now"
    };
    std::vector<Difference> differences;
    // Groups that were read back but did not answer.
    QStringList unanswered;
    // Nothing was remembered: nothing was read back and nothing is logged.
    bool nothingRemembered = true;
    // Something remembered but the reader answered none of it.
    bool noAnswer = false;
    // The groups with a difference that can be set again, as they were before the check.
    std::map<SettingsGroup, RememberedGroup> changed;
    int applicable() const;
};

class SettingsRecheck {
public:
    static constexpr int kTableLines = 8;

    explicit SettingsRecheck(SettingsMemory& memory = SettingsMemory::instance())
        : m_memory(memory) {}

    // Reads every remembered group back and compares it. The read-back becomes what this run
    // last read (the sessions remember it as they read); the earlier values stay in the result.
    RecheckResult check(ReaderHandle handle) const;
    // Sets the earlier values of the result's changed groups again, in group order; true when
    // every one was set.
    static bool reapply(ReaderHandle handle, const RecheckResult& result);

    // The operation log's lines of a result: each difference as an alert line, a group that
    // did not answer as a failure line, a reader that answered nothing as one failure line, no
    // difference as one normal line; nothing at all when nothing was remembered. Past the first
    // kTableLines bytes of the parameter table one line counts the rest.
    static void log(const RecheckResult& result);
    // The question offering to set the earlier values again.
    static QString question(const RecheckResult& result);
    // The line after the re-apply, or after the operator kept the reader's values.
    static void logReapplied(bool ok);
    static void logKept();

    // The texts of a remembered value.
    static QString onOffText(bool on);
    static QString hexByte(int value);

private:
    SettingsMemory& m_memory;
};

}  // namespace orvel
