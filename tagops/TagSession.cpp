#include "tagops/TagSession.h"

#include <algorithm>
#include <array>

#include "connection/ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/Texts.h"
#include "tagops/TagOperations.h"

namespace tagops {

namespace {

// The fixed second argument: 0 for the tag calls, 1 for the EAS register and monitoring calls.
constexpr uint8_t kTagFixed = 0;
constexpr uint8_t kEasFixed = 1;
// Tag search: the signal bits and the fixed value after them.
constexpr uint8_t kSignalBuzzer = 1;
constexpr uint8_t kSignalLed = 2;
constexpr uint8_t kSelectFixed = 1;
// What a script's user-data read asks for without a length.
constexpr int64_t kDefaultReadLength = kUserDataBlockSize;

Refusal rule(Field field, const QString& message,
             Refusal::Shown shown = Refusal::Shown::MessageBox) {
    return {Refusal::Kind::Rule, field, message, shown};
}

Refusal malformed(Field field) {
    return {Refusal::Kind::Malformed, field, QString(), Refusal::Shown::MessageBox};
}

template <typename T>
Checked<T> refused(Refusal refusal) {
    Checked<T> result;
    result.refusal = std::move(refusal);
    return result;
}

template <typename T>
Checked<T> accepted(T value) {
    Checked<T> result;
    result.value = std::move(value);
    return result;
}

// A tag number as its source gives it: a dialog's text converted (ParseTagNumber), a script's
// only as decimal digits with an optional sign. Either way beyond 32 bits is refused, so that
// nothing goes to another tag than the one named.
std::optional<Refusal> tagNumberOf(const QString& text, Source source, Field field,
                                   TagNumber* number) {
    if (source == Source::Script) {
        const std::optional<TagNumber> exact = ParseExactTagNumber(text);
        if (!exact) {
            return malformed(field);
        }
        *number = *exact;
    } else {
        *number = ParseTagNumber(text);
    }
    if (const auto refusal = CheckTagNumberRange(*number)) {
        return rule(field, *refusal);
    }
    return std::nullopt;
}

// The length check of the operation's dialog, then: the password is sent as typed, so it must
// be eight hexadecimal digits.
std::optional<Refusal> passwordOf(PasswordCheck check, const QString& text, Field field,
                                  TagPassword* password,
                                  Refusal::Shown shown = Refusal::Shown::MessageBox) {
    if (const auto refusal = CheckPassword(check, text)) {
        return rule(field, *refusal, shown);
    }
    *password = ParsePassword(text);
    return std::nullopt;
}

// A start address or length: a dialog's digit box converted as ParseTagNumber does (empty: 0),
// a script's value only as decimal digits; a script that leaves it out gets fallback.
std::optional<Refusal> decimalOf(const std::optional<QString>& text, Source source, Field field,
                                 int64_t fallback, int64_t* value) {
    if (!text) {
        *value = fallback;
        return std::nullopt;
    }
    if (source == Source::Script) {
        const std::optional<int64_t> exact = ParseExactDecimal(*text);
        if (!exact) {
            return malformed(field);
        }
        *value = *exact;
        return std::nullopt;
    }
    *value = ParseTagNumber(*text).value;
    return std::nullopt;
}

}  // namespace

Checked<WriteEid> checkWriteEid(const WriteEidRequest& request, Source source) {
    WriteEid op;
    // Numbers outside 1 to 2147483646 end the dialog's operation without a word.
    const std::pair<const QString*, Field> numbers[] = {{&request.tag, Field::Tag},
                                                        {&request.newEid, Field::NewEid}};
    for (const auto& [text, field] : numbers) {
        TagNumber number;
        if (source == Source::Script) {
            const std::optional<TagNumber> exact = ParseExactTagNumber(*text);
            if (!exact) {
                return refused<WriteEid>(malformed(field));
            }
            number = *exact;
        } else {
            number = ParseTagNumber(*text);
        }
        if (!WriteEidNumberValid(number)) {
            return refused<WriteEid>(
                {Refusal::Kind::EidRange, field, QString(), Refusal::Shown::Nothing});
        }
        (field == Field::Tag ? op.tagNumber : op.newEid) = number.number();
    }
    if (auto refusal = passwordOf(PasswordCheck::WriteEid, request.password, Field::Password,
                                  &op.password, Refusal::Shown::StatusLine)) {
        return refused<WriteEid>(std::move(*refusal));
    }
    return accepted(op);
}

Checked<PasswordChange> checkPasswordChange(const PasswordRequest& request, Source source) {
    PasswordChange op;
    op.idType = request.idType;
    op.configPassword = request.configPassword;
    if (auto refusal = passwordOf(PasswordCheck::OldPassword, request.oldPassword,
                                  Field::OldPassword, &op.oldPassword)) {
        return refused<PasswordChange>(std::move(*refusal));
    }
    if (auto refusal = passwordOf(PasswordCheck::NewPassword, request.newPassword,
                                  Field::NewPassword, &op.newPassword)) {
        return refused<PasswordChange>(std::move(*refusal));
    }
    TagNumber number;
    if (auto refusal = tagNumberOf(request.tag, source, Field::Tag, &number)) {
        return refused<PasswordChange>(std::move(*refusal));
    }
    op.tagNumber = number.number();
    return accepted(op);
}

Checked<LockRange> checkLock(const LockRequest& request, Source source) {
    LockRange op;
    op.idType = request.idType;
    op.unlock = request.unlock;
    if (auto refusal = passwordOf(PasswordCheck::OldPassword, request.password, Field::Password,
                                  &op.password)) {
        return refused<LockRange>(std::move(*refusal));
    }
    int64_t length = 0;
    int64_t start = 0;
    if (auto refusal = decimalOf(request.length, source, Field::Length, 0, &length)) {
        return refused<LockRange>(std::move(*refusal));
    }
    if (auto refusal = decimalOf(request.start, source, Field::Start, 0, &start)) {
        return refused<LockRange>(std::move(*refusal));
    }
    if (const auto message = CheckLockRange(start, length)) {
        return refused<LockRange>(rule(length <= 0 ? Field::Length : Field::Start, *message));
    }
    TagNumber number;
    if (auto refusal = tagNumberOf(request.tag, source, Field::Tag, &number)) {
        return refused<LockRange>(std::move(*refusal));
    }
    op.tagNumber = number.number();
    op.start = static_cast<int32_t>(start);
    op.length = static_cast<int32_t>(length);
    return accepted(op);
}

Checked<UserDataAccess> checkUserData(const UserDataRequest& request, Source source) {
    UserDataAccess op;
    op.idType = request.idType;
    op.block = request.block;
    op.write = request.write;
    const bool script = source == Source::Script;
    if (script && request.write) {
        // The data box takes hexadecimal digits only; a script must give them.
        if (!request.data) {
            return refused<UserDataAccess>(
                {Refusal::Kind::Missing, Field::Data, QString(), Refusal::Shown::MessageBox});
        }
        if (request.data->isEmpty() || !IsHexDigits(*request.data)) {
            return refused<UserDataAccess>(malformed(Field::Data));
        }
    }
    if (auto refusal =
            passwordOf(PasswordCheck::UserData, request.password, Field::Password, &op.password)) {
        return refused<UserDataAccess>(std::move(*refusal));
    }
    int64_t start = 0;
    int64_t length = 0;
    const int64_t defaultLength =
        request.write && request.data ? (request.data->size() + 1) / 2 : kDefaultReadLength;
    if (auto refusal = decimalOf(request.start, source, Field::Start, 0, &start)) {
        return refused<UserDataAccess>(std::move(*refusal));
    }
    if (auto refusal = decimalOf(request.length, source, Field::Length, defaultLength, &length)) {
        return refused<UserDataAccess>(std::move(*refusal));
    }
    if (const auto message = CheckUserDataRange(start, length)) {
        return refused<UserDataAccess>(rule(Field::Length, *message));
    }
    // A dialog may read or write nothing; a script that asks for no byte made a mistake.
    if (script && length == 0) {
        return refused<UserDataAccess>(rule(Field::Length, Text(IDS_LENGTH_MUST_BE_POSITIVE)));
    }
    TagNumber number;
    if (auto refusal = tagNumberOf(request.tag, source, Field::Tag, &number)) {
        return refused<UserDataAccess>(std::move(*refusal));
    }
    if (request.write) {
        auto bytes = UserDataBytes(request.data.value_or(QString()), static_cast<int32_t>(length));
        if (!bytes) {
            return refused<UserDataAccess>(
                rule(Field::Data, Text(IDS_DATA_LENGTH_MISMATCH), Refusal::Shown::LogLine));
        }
        op.data = std::move(*bytes);
    }
    op.tagNumber = number.number();
    op.start = static_cast<int32_t>(start);
    op.length = static_cast<int32_t>(length);
    return accepted(op);
}

Checked<EasRegister> checkEasRegister(const EasRegisterRequest& request, Source source) {
    EasRegister op;
    op.idType = request.idType;
    op.query = request.query;
    op.mode = request.mode;
    op.flags = request.flags;
    if (auto refusal =
            passwordOf(PasswordCheck::EasFlag, request.password, Field::Password, &op.password)) {
        return refused<EasRegister>(std::move(*refusal));
    }
    TagNumber number;
    if (auto refusal = tagNumberOf(request.tag, source, Field::Tag, &number)) {
        return refused<EasRegister>(std::move(*refusal));
    }
    op.tagNumber = number.number();
    return accepted(op);
}

Checked<Search> checkSearch(const SearchRequest& request, Source source) {
    if (!request.tag) {
        return refused<Search>(
            {Refusal::Kind::Missing, Field::Tag, QString(), Refusal::Shown::MessageBox});
    }
    if (const auto message = CheckTagIdNotEmpty(*request.tag)) {
        return refused<Search>(rule(Field::Tag, *message));
    }
    Search op;
    op.signal =
        static_cast<uint8_t>((request.buzzer ? kSignalBuzzer : 0) | (request.led ? kSignalLed : 0));
    TagNumber number;
    if (auto refusal = tagNumberOf(*request.tag, source, Field::Tag, &number)) {
        return refused<Search>(std::move(*refusal));
    }
    // The dialog sends a search without signal as it is; a script asking for nothing to signal
    // meant something else (stopping is its own command).
    if (source == Source::Script && op.signal == 0) {
        return refused<Search>(
            {Refusal::Kind::NoSignal, Field::Signal, QString(), Refusal::Shown::MessageBox});
    }
    op.tagNumber = number.number();
    return accepted(op);
}

QString UserDataResult::timeText() const {
    return FormatText(write ? IDS_WRITE_DATA_TIME : IDS_READ_DATA_TIME,
                      {static_cast<int>(data.size()), elapsedMs});
}

TagSession::TagSession() : m_lib(ReaderLibrary::instance()) {}

bool TagSession::configureSelection(ReaderHandle handle, uint32_t number) {
    return ConfigureTagSelection(m_lib, handle, number);
}

Outcome TagSession::writeEid(ReaderHandle handle, const WriteEid& op) {
    const TagId tagId = MakeTagId(op.tagNumber);
    const TagId newEid = MakeTagId(op.newEid);
    const bool ok = m_lib.yWriteEIDCode(handle, kTagFixed, tagId.data(), op.password.data(),
                                        newEid.data()) != 0;
    return {ok, ok ? IDS_WRITE_EID_DONE : IDS_WRITE_EID_FAILED};
}

Outcome TagSession::changePassword(ReaderHandle handle, const PasswordChange& op) {
    const TagId tagId = MakeTagId(op.tagNumber);
    if (op.configPassword) {
        const bool ok = m_lib.yCFGPWDSet(handle, kTagFixed, op.idType, tagId.data(),
                                         op.oldPassword.data(), op.newPassword.data()) != 0;
        return {ok, ok ? IDS_SET_CONFIG_PASSWORD_DONE : IDS_SET_CONFIG_PASSWORD_FAILED};
    }
    const bool ok = m_lib.yAccessPWDSet(handle, kTagFixed, op.idType, tagId.data(),
                                        op.oldPassword.data(), op.newPassword.data()) != 0;
    return {ok, ok ? IDS_SET_ACCESS_PASSWORD_DONE : IDS_SET_ACCESS_PASSWORD_FAILED};
}

Outcome TagSession::lock(ReaderHandle handle, const LockRange& op) {
    const TagId tagId = MakeTagId(op.tagNumber);
    const bool ok = m_lib.yTagOp(handle, kTagFixed, op.idType, tagId.data(), op.password.data(),
                                 op.unlock ? kTagOpUnlock : kTagOpLock, op.start, op.length) != 0;
    if (!ok) {
        return {false, IDS_TAG_OPERATION_FAILED};
    }
    return {true, op.unlock ? IDS_TAG_UNLOCK_DONE : IDS_TAG_LOCK_DONE};
}

UserDataResult TagSession::userData(ReaderHandle handle, const UserDataAccess& op) {
    UserDataResult result;
    result.write = op.write;
    const TagId tagId = MakeTagId(op.tagNumber);
    const uint32_t before = Clock::instance().tickCount();
    if (op.write) {
        // One byte more than needed, so that an empty write still hands over a valid pointer.
        std::vector<uint8_t> data = op.data;
        data.push_back(0);
        const bool ok = m_lib.yWriteUserData(handle, kTagFixed, op.idType, tagId.data(),
                                             op.password.data(), op.block, op.start, data.data(),
                                             op.length, kUserDataCallTimeout) != 0;
        result.outcome = {ok, ok ? IDS_WRITE_USER_DATA_DONE : IDS_WRITE_USER_DATA_FAILED};
        if (ok) {
            result.elapsedMs = static_cast<int>(Clock::instance().tickCount() - before);
            result.data = op.data;
        }
        return result;
    }
    std::array<uint8_t, kUserDataReadBufferSize> buffer{};
    int32_t delivered = op.length;
    const bool ok = m_lib.yReadUserData(handle, kTagFixed, op.idType, tagId.data(),
                                        op.password.data(), op.block, op.start, buffer.data(),
                                        &delivered, kUserDataCallTimeout) != 0;
    result.outcome = {ok, ok ? IDS_READ_TAG_DATA_DONE : IDS_READ_TAG_DATA_FAILED};
    if (ok) {
        result.elapsedMs = static_cast<int>(Clock::instance().tickCount() - before);
        // Never more than the buffer holds, whatever count comes back.
        const int shown = std::clamp<int32_t>(delivered, 0, kUserDataReadBufferSize);
        result.data.assign(buffer.begin(), buffer.begin() + shown);
    }
    return result;
}

Outcome TagSession::setEasRegister(ReaderHandle handle, const EasRegister& op) {
    const TagId tagId = MakeTagId(op.tagNumber);
    const bool ok = m_lib.yEASRegSet(handle, kEasFixed, op.idType, tagId.data(), op.password.data(),
                                     op.mode, op.flags) != 0;
    return {ok, ok ? IDS_EAS_FLAG_SET_DONE : IDS_EAS_FLAG_SET_FAILED};
}

EasQueryResult TagSession::queryEasRegister(ReaderHandle handle, const EasRegister& op) {
    const TagId tagId = MakeTagId(op.tagNumber);
    EasQueryResult result;
    TagId identity{};
    const bool ok =
        m_lib.yEASRegQuery(handle, kEasFixed, op.idType, tagId.data(), op.password.data(),
                           &result.idType, identity.data(), &result.flags) != 0;
    result.outcome = {ok, ok ? IDS_EAS_FLAG_QUERY_DONE : IDS_EAS_FLAG_QUERY_FAILED};
    return result;
}

Outcome TagSession::startEasMonitoring(ReaderHandle handle, uint8_t idType, uint8_t flags) {
    const bool ok = m_lib.yEASMonitorEnable(handle, kEasFixed, idType, flags) != 0;
    return {ok, ok ? IDS_START_EAS_MONITOR_DONE : IDS_START_EAS_MONITOR_FAILED};
}

Outcome TagSession::search(ReaderHandle handle, const Search& op) {
    const ShortTagId shortId = MakeShortTagId(op.tagNumber);
    const bool ok = m_lib.yTagSelect(handle, op.signal, kSelectFixed, shortId.data(),
                                     static_cast<uint8_t>(shortId.size())) != 0;
    return {ok, ok ? IDS_TAG_SEARCH_SET_DONE : IDS_TAG_SEARCH_SET_FAILED};
}

Outcome TagSession::stopSearch(ReaderHandle handle) {
    const bool ok = m_lib.powerOff(handle) != 0;
    return {ok, ok ? IDS_STOP_SEARCH_DONE : IDS_STOP_SEARCH_FAILED};
}

}  // namespace tagops
