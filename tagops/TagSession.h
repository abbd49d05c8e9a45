// The tag operations without any window: the checks of each operation on the texts the operator
// typed or a script gave, in the order the dialogs apply them, and the reader calls with their
// log lines. Used by the tag dialogs and by orvel-cli's tag commands, so both refuse the same
// inputs with the same message and send the same bytes. Runs on any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "rfidapi/rfidapi.h"
#include "tagops/TagAddressing.h"

class ReaderLibrary;

namespace tagops {

// Where the texts come from. A dialog's boxes convert as the dialogs always have (a tag number
// "12abc" is 12, an empty start is 0), except that a password must be what was typed: eight
// hexadecimal digits. A script's values are taken only in their exact form: decimal digits (a
// tag number may have a sign), eight hexadecimal digits, every required value present and not
// empty.
enum class Source { Dialog, Script };

// The input a refusal is about, so that a front end can name it (a box, an option).
enum class Field { Tag, NewEid, Password, OldPassword, NewPassword, Start, Length, Data, Signal };

struct Refusal {
    enum class Kind {
        Rule,       // message says why
        Malformed,  // not in the exact form a script must give (message empty)
        Missing,    // a required value was not given (message empty)
        NoSignal,   // a script's tag search with neither LED nor buzzer (message empty)
        EidRange,   // write EID: a number outside 1 to 2147483646 (message empty)
    };
    // How a dialog shows it.
    enum class Shown {
        MessageBox,
        StatusLine,  // the write-EID dialog's password line
        LogLine,     // a normal line in the operation log (a write's data length)
        Nothing,     // the write-EID dialog's silent end for a number out of range
    };
    Kind kind = Kind::Rule;
    Field field = Field::Tag;
    QString message;
    Shown shown = Shown::MessageBox;
};

// A check's result: the checked operation, or why it was refused (nothing may then be sent).
template <typename T>
struct Checked {
    std::optional<T> value;
    Refusal refusal;
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
};

// One reader call's outcome: the log line's text (success as a normal line, failure as a
// failure line that the log completes with the library's error code and text).
struct Outcome {
    bool ok = false;
    int textId = 0;
};

// ---- the requests: the texts and choices as given ----------------------------------------

struct WriteEidRequest {
    QString tag;
    QString newEid;
    QString password;  // the configuration password
};

struct PasswordRequest {
    uint8_t idType = IdBid;
    QString tag;
    bool configPassword = false;  // else the access password
    QString oldPassword;
    QString newPassword;
};

struct LockRequest {
    uint8_t idType = IdBid;
    QString tag;
    QString password;  // access password to lock, configuration password to unlock
    bool unlock = false;
    std::optional<QString> start;  // a script may leave it out: 0
    std::optional<QString> length;
};

struct UserDataRequest {
    uint8_t idType = IdBid;
    QString tag;
    QString password;  // access password to read, configuration password to write
    uint8_t block = 0;
    std::optional<QString> start;   // a script may leave it out: 0
    std::optional<QString> length;  // a script may leave it out: 64 to read, the data's to write
    bool write = false;
    std::optional<QString> data;  // a write's bytes as bare hexadecimal digits
};

struct EasRegisterRequest {
    uint8_t idType = IdBid;
    QString tag;
    QString password;  // configuration password to set, access password to query
    bool query = false;
    uint8_t mode = 0;  // set: 0 clear, 1 set
    uint8_t flags = 0;
};

struct SearchRequest {
    std::optional<QString> tag;
    bool buzzer = false;
    bool led = false;
};

// ---- the checked operations: what is sent ------------------------------------------------

struct WriteEid {
    uint32_t tagNumber = 0;
    uint32_t newEid = 0;
    TagPassword password{};
};

struct PasswordChange {
    uint8_t idType = IdBid;
    uint32_t tagNumber = 0;
    bool configPassword = false;
    TagPassword oldPassword{};
    TagPassword newPassword{};
};

struct LockRange {
    uint8_t idType = IdBid;
    uint32_t tagNumber = 0;
    TagPassword password{};
    bool unlock = false;
    int32_t start = 0;
    int32_t length = 0;
};

struct UserDataAccess {
    uint8_t idType = IdBid;
    uint32_t tagNumber = 0;
    TagPassword password{};
    uint8_t block = 0;
    int32_t start = 0;
    int32_t length = 0;
    bool write = false;
    std::vector<uint8_t> data;  // a write's bytes, length of them
};

struct EasRegister {
    uint8_t idType = IdBid;
    uint32_t tagNumber = 0;
    TagPassword password{};
    bool query = false;
    uint8_t mode = 0;
    uint8_t flags = 0;
};

struct Search {
    uint32_t tagNumber = 0;
    uint8_t signal = 0;  // bit 0 buzzer, bit 1 LED
};

// The checks, each in its dialog's order. The first refusal ends a check.
Checked<WriteEid> checkWriteEid(const WriteEidRequest& request, Source source);
Checked<PasswordChange> checkPasswordChange(const PasswordRequest& request, Source source);
Checked<LockRange> checkLock(const LockRequest& request, Source source);
// A write whose data does not match its length is refused as a normal log line in a dialog.
Checked<UserDataAccess> checkUserData(const UserDataRequest& request, Source source);
Checked<EasRegister> checkEasRegister(const EasRegisterRequest& request, Source source);
Checked<Search> checkSearch(const SearchRequest& request, Source source);

// What a user-data call delivered.
struct UserDataResult {
    Outcome outcome;
    std::vector<uint8_t> data;  // a read's bytes, as many as were delivered (within the buffer)
    int elapsedMs = 0;          // the call's duration, on success
    // The time line: "读%d数据所用时间:%d毫秒" or the write's, with the length and the duration.
    QString timeText() const;
    bool write = false;
};

struct EasQueryResult {
    Outcome outcome;
    uint8_t idType = 0;  // as the reader returned it
    uint8_t flags = 0;
};

class TagSession {
public:
    // The program's reader library.
    TagSession();
    explicit TagSession(ReaderLibrary& lib) : m_lib(lib) {}

    Outcome writeEid(ReaderHandle handle, const WriteEid& op);
    // VELT_YAccessPWDSet or VELT_YCFGPWDSet.
    Outcome changePassword(ReaderHandle handle, const PasswordChange& op);
    Outcome lock(ReaderHandle handle, const LockRange& op);
    UserDataResult userData(ReaderHandle handle, const UserDataAccess& op);
    // Set form: VELT_YEASRegSet.
    Outcome setEasRegister(ReaderHandle handle, const EasRegister& op);
    // Query form: VELT_YEASRegQuery, its out-values zero before the call.
    EasQueryResult queryEasRegister(ReaderHandle handle, const EasRegister& op);
    // VELT_YEASMonitorEnable: EAS monitoring with an identity type and a flag mask.
    Outcome startEasMonitoring(ReaderHandle handle, uint8_t idType, uint8_t flags);
    // VELT_YTagSelect with the short identity.
    Outcome search(ReaderHandle handle, const Search& op);
    // VELT_PowerOff.
    Outcome stopSearch(ReaderHandle handle);
    // VELT_TagOpParaSet selecting one tag by number (ConfigureTagSelection). True when taken.
    bool configureSelection(ReaderHandle handle, uint32_t number);

private:
    ReaderLibrary& m_lib;
};

}  // namespace tagops
