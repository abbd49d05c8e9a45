// tag ...: the operations of the tag dialogs, with their checks and messages.
#include <QJsonObject>
#include <array>
#include <chrono>
#include <vector>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "connection/ReaderLibrary.h"
#include "reading/TagReport.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"

namespace orvel::cli {

namespace {

// The options every addressed operation takes, checked.
struct TagTarget {
    // Stands when the command has no --id option or the user leaves it out, so a plain tag number
    // is addressed by BID.
    uint8_t idType = IdBid;
    TagNumber number;
    QString text;
};

// --tag N (required) and, where the operation has one, --id bid|eid.
std::optional<TagTarget> takeTarget(ArgList& args, bool withIdType) {
    // An empty result comes only after args.fail() has been called. The commands depend on this:
    // they dereference the target after context.begin() without testing it again.
    TagTarget target;
    if (withIdType) {
        // An absent --id leaves the BID default in place. The option is asked for only when
        // withIdType is set, so write-eid never takes it.
        if (const auto id = args.choice(QStringLiteral("--id"),
                                        {QStringLiteral("bid"), QStringLiteral("eid")})) {
            target.idType = *id == QLatin1String("eid") ? IdEid : IdBid;
        }
    }
    const auto text = args.value(QStringLiteral("--tag"));
    if (!text) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--tag")));
        return std::nullopt;
    }
    target.text = *text;
    // The text is parsed first and judged afterwards. CheckTagNumberRange supplies the refusal
    // text for a number it does not accept, and that text becomes the command's input error.
    target.number = ParseTagNumber(*text);
    if (const auto refusal = CheckTagNumberRange(target.number)) {
        args.fail(*refusal);
        return std::nullopt;
    }
    return target;
}

// Gives empty text when the option is missing, with the failure already recorded in args. Empty
// text alone is therefore not proof of a missing option, since the user may have passed an empty
// value; callers test args.failed() instead.
QString requiredValue(ArgList& args, const QString& name) {
    const auto value = args.value(name);
    if (!value) {
        args.fail(cliText(CliText::MissingOption).arg(name));
        return {};
    }
    return *value;
}

// The password check's refusal, when there is one, as bad input.
void checkPassword(ArgList& args, PasswordCheck check, const QString& text) {
    // Only the length rule for the given kind of use is applied here. Callers run this while args
    // has not failed, so a password complaint does not follow an earlier input error.
    if (const auto refusal = CheckPasswordLength(check, text)) {
        args.fail(*refusal);
    }
}

// Returns nothing both for an absent option and for a malformed one; only the malformed one marks
// args as failed. runEasSet uses that difference to choose its message.
std::optional<uint8_t> takeHexByte(ArgList& args, const QString& name) {
    const auto text = args.value(name);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = text->toUInt(&ok, 16);
    // The size limit also refuses longer spellings of small values: "80" gives 128 and "1" gives
    // 1, but "080" and "0x80" are refused although they would parse to 128.
    if (!ok || text->size() > 2 || value > 0xFF) {
        args.fail(cliText(CliText::BadValue).arg(name, *text));
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

// Decimal, as the dialogs' digit-only boxes convert it.
int64_t takeDecimal(ArgList& args, const QString& name, const QString& fallback) {
    // The fallback takes the same path as typed text, so a default is given as a string. Empty
    // text has no character to refuse and goes on to ParseTagNumber, which leaves the verdict to
    // the caller's range check.
    const QString text = args.value(name).value_or(fallback);
    for (const QChar c : text) {
        // A sign or a space is refused here, so "-1" and "+5" are bad values and do not reach the
        // number parser.
        if (!c.isDigit()) {
            args.fail(cliText(CliText::BadValue).arg(name, text));
            // The zero is only a placeholder: args has failed by now, and the callers skip their
            // range checks in that state.
            return 0;
        }
    }
    // The value stays 64 bits wide until the caller's range check has passed. Narrowing it to
    // int32_t earlier could wrap a huge input into a small number that looks acceptable.
    return ParseTagNumber(text).value;
}

// The part of the JSON result that the addressed commands share; each adds its own fields to the
// object. The number is cast to qint64 because that is an integer type QJsonValue accepts
// directly.
QJsonObject tagFields(const TagTarget& target) {
    return {{QStringLiteral("tag"), static_cast<qint64>(target.number.number())},
            {QStringLiteral("id"),
             target.idType == IdEid ? QStringLiteral("eid") : QStringLiteral("bid")}};
}

// One call: its message on success, the failure text (exit 1) on refusal.
int report(Context& context, bool ok, int doneId, int failedId, QJsonObject fields = {},
           const QStringList& lines = {}) {
    // On refusal the fields and lines are discarded, so callers may build them before knowing the
    // outcome, even from output parameters that the failed call did not fill.
    if (!ok) {
        return context.refused(Text(failedId));
    }
    return context.output().success(Text(doneId), std::move(fields), lines);
}

int runWriteEid(ArgList& args, Context& context) {
    // No --id is offered here, so the target keeps its BID default.
    const auto target = takeTarget(args, false);
    const QString eidText = requiredValue(args, QStringLiteral("--new-eid"));
    const QString password = requiredValue(args, QStringLiteral("--password"));
    const TagNumber eid = ParseTagNumber(eidText);
    // A second check on top of the one in takeTarget, since this command has its own range, given
    // in its help as 1 to 2147483646. The target is tested first because it is empty when --tag
    // was missing or refused.
    if (target && !WriteEidNumberValid(target->number)) {
        args.fail(cliText(CliText::WriteEidRange).arg(QStringLiteral("--tag")));
    }
    // A missing --new-eid was also parsed, as empty text. Asking args.failed() first keeps that
    // case at "missing option" and avoids a range message on top of it.
    if (!args.failed() && !WriteEidNumberValid(eid)) {
        args.fail(cliText(CliText::WriteEidRange).arg(QStringLiteral("--new-eid")));
    }
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::WriteEid, password);
    }
    // Stands between checking and doing: options are taken and checked above it, and the link's
    // library and handle are used only below it. The lines below dereference target
    // unconditionally, so begin() has to return an exit code whenever args has failed. The other
    // commands here follow the same order.
    if (const auto exit = context.begin(args, "tag write-eid")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagId newEid = MakeTagId(eid.number());
    const TagPassword pwd = ParsePassword(password);
    // The library's nonzero result means success, which becomes the bool that report() takes. The
    // same conversion is made for the other direct library calls in these commands.
    const bool ok = lib.yWriteEIDCode(handle, 0, tagId.data(), pwd.data(), newEid.data()) != 0;
    QJsonObject fields = tagFields(*target);
    // tagFields would report "bid" from the default, although the user could not choose an id type
    // for this command.
    fields.remove(QStringLiteral("id"));
    fields.insert(QStringLiteral("new_eid"), static_cast<qint64>(eid.number()));
    return report(context, ok, IDS_WRITE_EID_DONE, IDS_WRITE_EID_FAILED, fields);
}

int runPassword(ArgList& args, Context& context) {
    const auto target = takeTarget(args, true);
    // Access is the default kind. The flag later selects the library call, the "kind" field and
    // the pair of messages, so these must stay in step.
    bool config = false;
    if (const auto kind = args.choice(QStringLiteral("--kind"),
                                      {QStringLiteral("access"), QStringLiteral("config")})) {
        config = *kind == QLatin1String("config");
    }
    const QString oldPassword = requiredValue(args, QStringLiteral("--old"));
    const QString newPassword = requiredValue(args, QStringLiteral("--new"));
    // The old password is checked before the new one, each under its own rule. When both are
    // unacceptable only the old one is reported, because the second check is skipped once args has
    // failed.
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::OldPassword, oldPassword);
    }
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::NewPassword, newPassword);
    }
    if (const auto exit = context.begin(args, "tag password")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword oldPwd = ParsePassword(oldPassword);
    const TagPassword newPwd = ParsePassword(newPassword);
    // Both calls take the same arguments in the same order, old password before new. Swapping the
    // two would still compile, as both are pointers of the same type.
    const bool ok = (config ? lib.yCFGPWDSet(handle, 0, target->idType, tagId.data(), oldPwd.data(),
                                             newPwd.data())
                            : lib.yAccessPWDSet(handle, 0, target->idType, tagId.data(),
                                                oldPwd.data(), newPwd.data())) != 0;
    QJsonObject fields = tagFields(*target);
    fields.insert(QStringLiteral("kind"),
                  config ? QStringLiteral("config") : QStringLiteral("access"));
    return config ? report(context, ok, IDS_SET_CONFIG_PASSWORD_DONE,
                           IDS_SET_CONFIG_PASSWORD_FAILED, fields)
                  : report(context, ok, IDS_SET_ACCESS_PASSWORD_DONE,
                           IDS_SET_ACCESS_PASSWORD_FAILED, fields);
}

// Lock and unlock share the parsing and checks; the flag changes only the command name given to
// begin(), the operation code and the success message. The failure message is common to both.
int runLockOrUnlock(ArgList& args, Context& context, bool unlock) {
    const auto target = takeTarget(args, true);
    const QString password = requiredValue(args, QStringLiteral("--password"));
    const int64_t start = takeDecimal(args, QStringLiteral("--start"), QStringLiteral("0"));
    // Without --length the fallback is empty text, which raises no error here. CheckLockRange
    // decides on the resulting value, so this option is not reported through MissingOption.
    const int64_t length = takeDecimal(args, QStringLiteral("--length"), QString());
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::OldPassword, password);
    }
    if (!args.failed()) {
        // Start and length are judged together, because each may be acceptable while their sum is
        // not. By the limit of 512 in the help, start 500 with length 20 ends at 520 and is too
        // far.
        if (const auto refusal = CheckLockRange(start, length)) {
            args.fail(*refusal);
        }
    }
    if (const auto exit = context.begin(args, unlock ? "tag unlock" : "tag lock")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword pwd = ParsePassword(password);
    // The casts to int32_t rely on CheckLockRange having accepted both values before begin() let
    // the command continue.
    const bool ok = lib.yTagOp(context.link().handle(), 0, target->idType, tagId.data(), pwd.data(),
                               unlock ? kTagOpUnlock : kTagOpLock, static_cast<int32_t>(start),
                               static_cast<int32_t>(length)) != 0;
    return report(context, ok, unlock ? IDS_TAG_UNLOCK_DONE : IDS_TAG_LOCK_DONE,
                  IDS_TAG_OPERATION_FAILED, tagFields(*target));
}

int runLock(ArgList& args, Context& context) {
    return runLockOrUnlock(args, context, false);
}

int runUnlock(ArgList& args, Context& context) {
    return runLockOrUnlock(args, context, true);
}

// --block B (0..7, default 0).
uint8_t takeBlock(ArgList& args) {
    // An absent option gives block 0. So does a value that number() yields nothing for. The upper
    // bound is the block count less one because blocks are numbered from zero.
    return static_cast<uint8_t>(
        args.number(QStringLiteral("--block"), 0, kUserDataBlocks - 1).value_or(0));
}

int elapsedMs(std::chrono::steady_clock::time_point since) {
    // The steady clock does not jump when the system time is set, so the difference cannot turn
    // negative. The cast drops fractions: 12.9 ms is reported as 12.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - since)
                                .count());
}

int runReadData(ArgList& args, Context& context) {
    const auto target = takeTarget(args, true);
    // Reading is the one command here that falls back to the factory password; write-data insists
    // on --password.
    const QString password =
        args.value(QStringLiteral("--password")).value_or(DefaultTagPassword());
    const uint8_t block = takeBlock(args);
    const int64_t start = takeDecimal(args, QStringLiteral("--start"), QStringLiteral("0"));
    const int64_t length = takeDecimal(args, QStringLiteral("--length"), QStringLiteral("64"));
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::UserData, password);
    }
    if (!args.failed()) {
        // Checked before the library call, since length is the byte count requested for a buffer
        // of fixed size. By the limit of 64 in the help, start 60 with length 8 ends at 68 and is
        // out of range.
        if (const auto refusal = CheckUserDataRange(start, length)) {
            args.fail(*refusal);
        }
    }
    if (const auto exit = context.begin(args, "tag read-data")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword pwd = ParsePassword(password);
    // Zero-filled, so if the call reports more bytes than it wrote, the surplus shows as zeros and
    // not as stray stack contents.
    std::array<uint8_t, kUserDataReadBufferSize> buffer{};
    // Goes in as the number of bytes wanted and is passed by address, so the call can replace it
    // with the number it delivered. From here on the result is described by this count and not by
    // length.
    auto delivered = static_cast<int32_t>(length);
    const auto before = std::chrono::steady_clock::now();
    // The clock is read just before this call and again right after the success test, so the
    // reported time covers the tag operation without option parsing or the formatting of the
    // output.
    const bool ok = lib.yReadUserData(handle, 0, target->idType, tagId.data(), pwd.data(), block,
                                      static_cast<int32_t>(start), buffer.data(), &delivered,
                                      kUserDataCallTimeout) != 0;
    if (!ok) {
        return context.refused(Text(IDS_READ_TAG_DATA_FAILED));
    }
    const int elapsed = elapsedMs(before);
    // Never more than the buffer holds, whatever count comes back.
    const int shown = std::clamp<int32_t>(delivered, 0, kUserDataReadBufferSize);
    const QString hex = UserDataText(buffer.data(), shown, QString());
    QJsonObject fields = tagFields(*target);
    fields.insert(QStringLiteral("block"), block);
    fields.insert(QStringLiteral("start"), static_cast<qint64>(start));
    // The clamped count, not the requested length, so that "length" and "data" describe the same
    // bytes.
    fields.insert(QStringLiteral("length"), shown);
    fields.insert(QStringLiteral("data"), hex);
    fields.insert(QStringLiteral("milliseconds"), elapsed);
    // In text mode the bytes go to stdout alone and the timing to stderr. A script can then
    // capture stdout and hand it to write-data unchanged, which an extra message line would spoil.
    if (!context.output().json()) {
        Output::out(hex);
        Output::err(FormatText(IDS_READ_DATA_TIME, {shown, elapsed}));
        return ExitOk;
    }
    return context.output().success(Text(IDS_READ_TAG_DATA_DONE), fields);
}

int runWriteData(ArgList& args, Context& context) {
    const auto target = takeTarget(args, true);
    const QString password = requiredValue(args, QStringLiteral("--password"));
    const uint8_t block = takeBlock(args);
    const QString data = requiredValue(args, QStringLiteral("--data"));
    const int64_t start = takeDecimal(args, QStringLiteral("--start"), QStringLiteral("0"));
    // Without --length the data gives it.
    const int64_t length =
        takeDecimal(args, QStringLiteral("--length"), QString::number((data.size() + 1) / 2));
    for (const QChar c : data) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) {
            // The data box takes hexadecimal digits only.
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--data"), data));
            // One bad character condemns the whole value, so the loop ends at the first and
            // reports the text once.
            break;
        }
    }
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::UserData, password);
    }
    if (!args.failed()) {
        // Comes before the conversion to bytes, so that an excessive length is refused as a range
        // error before it is narrowed to int32_t.
        if (const auto refusal = CheckUserDataRange(start, length)) {
            args.fail(*refusal);
        }
    }
    // Stays empty unless the checks so far have passed. An empty result from the conversion also
    // fails args, so past begin() the optional holds a value and may be dereferenced.
    std::optional<std::vector<uint8_t>> bytes;
    if (!args.failed()) {
        // Receives the digits together with the length, so an explicit --length that disagrees
        // with --data is reported as a mismatch and nothing is sent to the tag.
        bytes = UserDataBytes(data, static_cast<int32_t>(length));
        if (!bytes) {
            args.fail(Text(IDS_DATA_LENGTH_MISMATCH));
        }
    }
    if (const auto exit = context.begin(args, "tag write-data")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword pwd = ParsePassword(password);
    bytes->push_back(0);  // an empty write still hands over a valid pointer
    const auto before = std::chrono::steady_clock::now();
    // The length argument is still the user's count, not bytes->size(), which is now one larger;
    // the added byte is therefore not part of the write.
    const bool ok = lib.yWriteUserData(handle, 0, target->idType, tagId.data(), pwd.data(), block,
                                       static_cast<int32_t>(start), bytes->data(),
                                       static_cast<int32_t>(length), kUserDataCallTimeout) != 0;
    if (!ok) {
        return context.refused(Text(IDS_WRITE_USER_DATA_FAILED));
    }
    const int elapsed = elapsedMs(before);
    QJsonObject fields = tagFields(*target);
    fields.insert(QStringLiteral("block"), block);
    fields.insert(QStringLiteral("start"), static_cast<qint64>(start));
    fields.insert(QStringLiteral("length"), static_cast<qint64>(length));
    fields.insert(QStringLiteral("milliseconds"), elapsed);
    // As in read-data, the timing goes to stderr in text mode and into a field in JSON mode,
    // leaving only the result on stdout.
    if (!context.output().json()) {
        Output::out(Text(IDS_WRITE_USER_DATA_DONE));
        Output::err(FormatText(IDS_WRITE_DATA_TIME, {static_cast<int>(length), elapsed}));
        return ExitOk;
    }
    return context.output().success(Text(IDS_WRITE_USER_DATA_DONE), fields);
}

QString flagsText(uint8_t flags) {
    // Two digits with a leading zero, in upper case: 1 becomes "01", 10 becomes "0A" and 128
    // becomes "80". The result has the form that --flags accepts.
    return QStringLiteral("%1").arg(flags, 2, 16, QLatin1Char('0')).toUpper();
}

int runEasSet(ArgList& args, Context& context) {
    const auto target = takeTarget(args, true);
    // A missing password becomes empty text here, and it is the EasFlag length check that judges
    // it, not the missing-option check used by the other writing commands.
    const QString password = args.value(QStringLiteral("--password")).value_or(QString());
    // Clear is the default, as zero. The same value goes to the library and, as a word, into the
    // "mode" field.
    uint8_t mode = 0;
    if (const auto m = args.choice(QStringLiteral("--mode"),
                                   {QStringLiteral("clear"), QStringLiteral("set")})) {
        mode = *m == QLatin1String("set") ? 1 : 0;
    }
    const auto flags = takeHexByte(args, QStringLiteral("--flags"));
    // The value is empty here for two reasons. If it was malformed, args has already failed and
    // its message stands; only an absent option still needs one. Either way args has failed, which
    // is what permits the dereference of flags after begin().
    if (!flags && !args.failed()) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--flags")));
    }
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::EasFlag, password);
    }
    if (const auto exit = context.begin(args, "tag eas-set")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword pwd = ParsePassword(password);
    const bool ok =
        lib.yEASRegSet(handle, 1, target->idType, tagId.data(), pwd.data(), mode, *flags) != 0;
    QJsonObject fields = tagFields(*target);
    fields.insert(QStringLiteral("mode"), mode ? QStringLiteral("set") : QStringLiteral("clear"));
    fields.insert(QStringLiteral("flags"), flagsText(*flags));
    return report(context, ok, IDS_EAS_FLAG_SET_DONE, IDS_EAS_FLAG_SET_FAILED, fields);
}

int runEasQuery(ArgList& args, Context& context) {
    const auto target = takeTarget(args, true);
    const QString password = args.value(QStringLiteral("--password")).value_or(QString());
    if (!args.failed()) {
        checkPassword(args, PasswordCheck::EasFlag, password);
    }
    if (const auto exit = context.begin(args, "tag eas-query")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    const TagId tagId = MakeTagId(target->number.number());
    const TagPassword pwd = ParsePassword(password);
    // A separate variable from target->idType: the call answers with its own id type, and that
    // answer is reported as "id_type" beside the "id" that was asked for.
    uint8_t idType = 0;
    std::array<uint8_t, 8> identity{};
    uint8_t flags = 0;
    const bool ok = lib.yEASRegQuery(handle, 1, target->idType, tagId.data(), pwd.data(), &idType,
                                     identity.data(), &flags) != 0;
    QJsonObject fields = tagFields(*target);
    // A value that is neither EID nor BID is shown as its decimal number, so an unexpected answer
    // stays visible and is not forced into one of the two names.
    fields.insert(QStringLiteral("id_type"), idType == IdEid   ? QStringLiteral("eid")
                                             : idType == IdBid ? QStringLiteral("bid")
                                                               : QString::number(idType));
    fields.insert(QStringLiteral("flags"), flagsText(flags));
    // The text lines take id_type back out of the fields, so text and JSON output cannot disagree.
    // On failure the zeros still in the output variables are not shown, since report() drops both.
    return report(
        context, ok, IDS_EAS_FLAG_QUERY_DONE, IDS_EAS_FLAG_QUERY_FAILED, fields,
        {QStringLiteral("flags: ") + flagsText(flags),
         QStringLiteral("id_type: ") + fields.value(QStringLiteral("id_type")).toString()});
}

int runSearch(ArgList& args, Context& context) {
    // takeTarget is not used because a search has no --id, and because an empty tag text has a
    // check of its own that must run before the number is parsed.
    const QString text = requiredValue(args, QStringLiteral("--tag"));
    const bool buzzer = args.flag(QStringLiteral("--buzzer"));
    const bool led = args.flag(QStringLiteral("--led"));
    TagNumber number;
    if (!args.failed()) {
        if (const auto refusal = CheckTagIdNotEmpty(text)) {
            args.fail(*refusal);
        }
    }
    if (!args.failed()) {
        number = ParseTagNumber(text);
        if (const auto refusal = CheckTagNumberRange(number)) {
            args.fail(*refusal);
        }
    }
    if (const auto exit = context.begin(args, "tag search")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    // The two options are independent bits: buzzer alone gives 1, LED alone 2, both 3. With
    // neither given the value is 0, and the call is still made.
    const uint8_t signal = static_cast<uint8_t>((buzzer ? 1 : 0) + (led ? 2 : 0));
    const ShortTagId shortId = MakeShortTagId(number.number());
    const bool ok = lib.yTagSelect(handle, signal, 1, shortId.data(), 4) != 0;
    return report(context, ok, IDS_TAG_SEARCH_SET_DONE, IDS_TAG_SEARCH_SET_FAILED,
                  {{QStringLiteral("tag"), static_cast<qint64>(number.number())},
                   {QStringLiteral("led"), led},
                   {QStringLiteral("buzzer"), buzzer}});
}

int runStopSearch(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "tag stop-search")) {
        return *exit;
    }
    ReaderLibrary& lib = context.link().library();
    const ReaderHandle handle = context.link().handle();
    // There is no separate call for ending a search: it is done by powering off through the
    // library, and the result is reported with the search's own messages. No tag is named, as the
    // call takes only the reader handle.
    return report(context, lib.powerOff(handle) != 0, IDS_STOP_SEARCH_DONE, IDS_STOP_SEARCH_FAILED);
}

// Tag selection as the reading page configures it for its selected row: the tag number is a
// row's key, the unsigned decimal text of a 32-bit number.
int runSelect(ArgList& args, Context& context) {
    const QString text = requiredValue(args, QStringLiteral("--tag"));
    std::optional<TagKey> key;
    if (!args.failed()) {
        // Uses the strict text form of a row key and not ParseTagNumber as the other commands do.
        // By the help, "7" is accepted while "+7" and "007" are not, so one tag has one spelling.
        key = TagKey::fromText(text.toStdString());
        if (!key) {
            args.fail(Text(IDS_TAG_NUMBER_OUT_OF_RANGE));
        }
    }
    if (const auto exit = context.begin(args, "tag select")) {
        return *exit;
    }
    const bool ok =
        ConfigureTagSelection(context.link().library(), context.link().handle(), key->number());
    // A 32-bit signed cast would turn 4294967295, the highest key the help allows, into -1 in the
    // JSON; qint64 keeps it positive.
    return report(context, ok, IDS_TAG_SELECT_CONFIG_DONE, IDS_TAG_SELECT_CONFIG_FAILED,
                  {{QStringLiteral("tag"), static_cast<qint64>(key->number())}});
}

// Each row holds the name, the option synopsis, a one-line summary, the detailed help and the
// function to run. The limits in the help are plain text, such as "0 to 7" for the block, so they
// must be edited by hand when the checks or constants behind them change.
const Command kTagCommands[] = {
    {"write-eid",
     "--tag N --new-eid N --password HEX8",
     "write a new EID into a tag",
     "  --tag N         the tag to write (1 to 2147483646)\n"
     "  --new-eid N     the EID to write (1 to 2147483646)\n"
     "  --password HEX8 the tag's configuration password\n",
     runWriteEid,
     {}},
    {"password",
     "[--id bid|eid] --tag N [--kind access|config] --old HEX8 --new HEX8",
     "change a tag's access or configuration password",
     "  --kind KIND     access (default) or config: the password to change\n"
     "  --old HEX8      the password now\n"
     "  --new HEX8      the new password\n",
     runPassword,
     {}},
    {"lock",
     "[--id bid|eid] --tag N --password HEX8 [--start N] --length N",
     "lock a range of a tag's user-data area",
     "  --password HEX8 the tag's access password\n"
     "  --start N       first byte (default 0); start + length may not exceed 512\n"
     "  --length N      number of bytes, 1 or more\n",
     runLock,
     {}},
    {"unlock",
     "[--id bid|eid] --tag N --password HEX8 [--start N] --length N",
     "unlock a range of a tag's user-data area",
     "  --password HEX8 the tag's configuration password\n"
     "  --start N       first byte (default 0); start + length may not exceed 512\n"
     "  --length N      number of bytes, 1 or more\n",
     runUnlock,
     {}},
    {"read-data",
     "[--id bid|eid] --tag N [--password HEX8] [--block B] [--start N] [--length N]",
     "read bytes of a user-data block; prints them in hex",
     "  --password HEX8 the tag's access password (default: the factory password)\n"
     "  --block B       the memory block, 0 to 7 (default 0)\n"
     "  --start N       first byte in the block (default 0)\n"
     "  --length N      number of bytes (default 64); start + length may not exceed 64\n"
     "Output: the bytes as bare hexadecimal digits, which write-data takes back.\n",
     runReadData,
     {}},
    {"write-data",
     "[--id bid|eid] --tag N --password HEX8 [--block B] [--start N] [--length N] --data HEX",
     "write bytes into a user-data block",
     "  --password HEX8 the tag's configuration password\n"
     "  --block B       the memory block, 0 to 7 (default 0)\n"
     "  --start N       first byte in the block (default 0)\n"
     "  --length N      number of bytes (default: what --data holds); start + length may not\n"
     "                  exceed 64\n"
     "  --data HEX      the bytes, two hexadecimal digits each, exactly twice --length digits\n",
     runWriteData,
     {}},
    {"eas-set",
     "[--id bid|eid] --tag N --password HEX8 [--mode clear|set] --flags HEX",
     "set or clear bits of a tag's EAS flag register",
     "  --password HEX8 the tag's configuration password\n"
     "  --mode MODE     clear (default) or set the bits given\n"
     "  --flags HEX     the EAS flag bits, two hexadecimal digits (box \"1\" is 80, \"8\" is 01)\n",
     runEasSet,
     {}},
    {"eas-query",
     "[--id bid|eid] --tag N --password HEX8",
     "query a tag's EAS flag register",
     "  --password HEX8 the tag's access password\n"
     "Output: flags (two hexadecimal digits) and id_type.\n",
     runEasQuery,
     {}},
    {"search",
     "--tag N [--led] [--buzzer]",
     "make a tag signal with its LED, buzzer or both",
     "  --led           light the tag's LED\n"
     "  --buzzer        sound the tag's buzzer\n",
     runSearch,
     {}},
    {"stop-search", "", "stop a tag search", "", runStopSearch, {}},
    {"select",
     "--tag N",
     "configure the reader's tag selection for one tag",
     "  --tag N         the tag, as its number in unsigned decimal (0 to 4294967295, no sign,\n"
     "                  no leading zero)\n",
     runSelect,
     {}},
};

}  // namespace

std::span<const Command> tagCommands() {
    // The span copies nothing; it points into the table, which has static storage duration and so
    // outlives the callers. Its size comes from the array, so a new row needs no change here.
    return kTagCommands;
}

}  // namespace orvel::cli
