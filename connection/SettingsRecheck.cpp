#include "connection/SettingsRecheck.h"

#include "foundation/OperationLog.h"
#include "foundation/TextIds.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

int groupLabelId(SettingsGroup group) {
    switch (group) {
        case SettingsGroup::RfFrontEnd:
            return IDS_SETTING_RF;
        case SettingsGroup::RfCarrier:
            return IDS_SETTING_CARRIER;
        case SettingsGroup::Communication:
            return IDS_SETTING_COMMUNICATION;
        case SettingsGroup::TagFilter:
            return IDS_SETTING_TAG_FILTER;
        case SettingsGroup::FilterTime:
            return IDS_SETTING_FILTER_TIME;
        case SettingsGroup::FlashCache:
            return IDS_SETTING_FLASH_CACHE;
        case SettingsGroup::Clock:
            return IDS_SETTING_CLOCK;
        case SettingsGroup::ParameterTable:
            return IDS_SETTING_TABLE;
    }
    return IDS_SETTING_RF;
}

}  // namespace

QString RememberedValue::label() const {
    return labelArg.isEmpty() ? Text(labelId) : FormatText(labelId, {labelArg});
}

SettingsMemory& SettingsMemory::instance() {
    static SettingsMemory memory;
    return memory;
}

void SettingsMemory::remember(SettingsGroup group, RememberedGroup remembered) {
    std::lock_guard lock(m_mutex);
    m_groups[group] = std::move(remembered);
}

std::map<SettingsGroup, RememberedGroup> SettingsMemory::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_groups;
}

bool SettingsMemory::isEmpty() const {
    std::lock_guard lock(m_mutex);
    return m_groups.empty();
}

void SettingsMemory::clear() {
    std::lock_guard lock(m_mutex);
    m_groups.clear();
}

void SettingsMemory::setModelCode(int code) {
    std::lock_guard lock(m_mutex);
    m_modelCode = code;
}

int SettingsMemory::modelCode() const {
    std::lock_guard lock(m_mutex);
    return m_modelCode;
}

QString RecheckResult::Difference::line() const {
    return FormatText(IDS_RECHECK_DIFFERENCE, {label, before, now});
}

int RecheckResult::applicable() const {
    int n = 0;
    for (const auto& [group, remembered] : changed) {
        if (remembered.apply) {
            ++n;
        }
    }
    return n;
}

RecheckResult SettingsRecheck::check(ReaderHandle handle) const {
    RecheckResult result;
    const auto groups = m_memory.snapshot();
    result.nothingRemembered = groups.empty();
    int answered = 0;
    for (const auto& [group, remembered] : groups) {
        if (remembered.values.empty() || !remembered.readBack) {
            continue;
        }
        const std::optional<RememberedValues> now = remembered.readBack(handle);
        if (!now || now->empty()) {
            result.unanswered.append(Text(groupLabelId(group)));
            continue;
        }
        ++answered;
        bool differs = false;
        bool missing = false;
        for (const RememberedValue& before : remembered.values) {
            const RememberedValue* found = nullptr;
            for (const RememberedValue& value : *now) {
                if (value.sameName(before)) {
                    found = &value;
                    break;
                }
            }
            if (found == nullptr) {
                missing = true;
            } else if (found->shown != before.shown) {
                result.differences.push_back(
                    {before.labelId, before.label(), before.shown, found->shown});
                differs = true;
            }
        }
        if (missing) {
            result.unanswered.append(Text(groupLabelId(group)));
        }
        if (differs) {
            result.changed.emplace(group, remembered);
        }
    }
    result.noAnswer = !result.nothingRemembered && answered == 0;
    return result;
}

bool SettingsRecheck::reapply(ReaderHandle handle, const RecheckResult& result) {
    bool ok = true;
    for (const auto& [group, remembered] : result.changed) {
        if (remembered.apply && !remembered.apply(handle)) {
            ok = false;
        }
    }
    return ok;
}

void SettingsRecheck::log(const RecheckResult& result) {
    OperationLog& log = OperationLog::instance();
    if (result.nothingRemembered) {
        return;
    }
    if (result.noAnswer) {
        log.appendFailure(Text(IDS_RECHECK_NO_ANSWER));
        return;
    }
    int tableBytes = 0;
    for (const auto& difference : result.differences) {
        if (difference.labelId == IDS_SETTING_TABLE_BYTE && ++tableBytes > kTableLines) {
            continue;
        }
        log.alert(difference.line(), false);
    }
    if (tableBytes > kTableLines) {
        log.alert(FormatText(IDS_RECHECK_TABLE_MORE, {tableBytes - kTableLines}), false);
    }
    for (const QString& group : result.unanswered) {
        log.appendFailure(FormatText(IDS_RECHECK_GROUP_NO_ANSWER, {group}));
    }
    if (result.differences.empty() && result.unanswered.isEmpty()) {
        log.appendLog(Text(IDS_RECHECK_UNCHANGED));
    }
}

QString SettingsRecheck::question(const RecheckResult& result) {
    return FormatText(IDS_RECHECK_ASK, {int(result.differences.size())});
}

void SettingsRecheck::logReapplied(bool ok) {
    if (ok) {
        OperationLog::instance().appendLog(Text(IDS_RECHECK_REAPPLIED));
    } else {
        OperationLog::instance().appendFailure(Text(IDS_RECHECK_REAPPLY_FAILED));
    }
}

void SettingsRecheck::logKept() {
    OperationLog::instance().appendLog(Text(IDS_RECHECK_KEPT));
}

QString SettingsRecheck::onOffText(bool on) {
    return Text(on ? IDS_SETTING_ON : IDS_SETTING_OFF);
}

QString SettingsRecheck::hexByte(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace orvel
