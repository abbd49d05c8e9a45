// tag ...: the operations of the tag dialogs, with their checks and messages.
#include <QJsonObject>
#include <map>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "foundation/GuardedFile.h"
#include "reading/TagReport.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"
#include "tagops/TagSession.h"

namespace orvel::cli {

namespace {

using tagops::Field;
using tagops::Refusal;
using tagops::Source;

// The option that gives each input.
QString optionOf(Field field) {
    // No case is a default, so a Field added later ends at the empty string below until it gets
    // its own case; refusals about it would then name no option.
    switch (field) {
        case Field::Tag:
            return QStringLiteral("--tag");
        case Field::NewEid:
            return QStringLiteral("--new-eid");
        case Field::Password:
            return QStringLiteral("--password");
        case Field::OldPassword:
            return QStringLiteral("--old");
        case Field::NewPassword:
            return QStringLiteral("--new");
        case Field::Start:
            return QStringLiteral("--start");
        case Field::Length:
            return QStringLiteral("--length");
        case Field::Data:
            return QStringLiteral("--data");
        case Field::Signal:
            // Two options share this field, because a search may be given either one or both of
            // them.
            return QStringLiteral("--led, --buzzer");
    }
    return {};
}

// The texts the options gave, to name a malformed one.
using GivenTexts = std::map<Field, QString>;

// A refusal of the core's check as bad input (exit 2, nothing sent).
void refuse(ArgList& args, const Refusal& refusal, const GivenTexts& given) {
    // The option's name goes into the Malformed, Missing and EidRange texts; Rule and NoSignal
    // bring a text that needs no name.
    const QString option = optionOf(refusal.field);
    switch (refusal.kind) {
        case Refusal::Kind::Rule:
            // A Rule refusal carries its finished message from the core, so it is passed on
            // unchanged.
            args.fail(refusal.message);
            return;
        case Refusal::Kind::Malformed: {
            // The callers put tags, ranges, data and EIDs into given, but no password. For a bad
            // --old value, runPassword's map holds just Field::Tag, so find() reaches end() and
            // the message names --old with an empty value: the password text is not echoed to the
            // terminal or a log. Keep password fields out of these maps.
            const auto text = given.find(refusal.field);
            args.fail(cliText(CliText::BadValue)
                          .arg(option, text == given.end() ? QString() : text->second));
            return;
        }
        case Refusal::Kind::Missing:
            args.fail(cliText(CliText::MissingOption).arg(option));
            return;
        case Refusal::Kind::NoSignal:
            args.fail(cliText(CliText::NothingToSignal));
            return;
        case Refusal::Kind::EidRange:
            args.fail(cliText(CliText::WriteEidRange).arg(option));
            return;
    }
}

// Overwrites the password texts of a request.
template <class Request>
void wipePasswords(Request& request) {
    // Decided at compile time for each request type, so one without a password member still
    // compiles and this block vanishes for it.
    if constexpr (requires { request.password; }) {
        GuardedFile::wipe(request.password);
    }
    // Only oldPassword is tested for. A request type that has it must have newPassword as well, or
    // the second wipe does not compile.
    if constexpr (requires { request.oldPassword; }) {
        GuardedFile::wipe(request.oldPassword);
        GuardedFile::wipe(request.newPassword);
    }
}

// Checks request with the core's rules for a script's values; the operation when it passes.
template <typename Request, typename Check>
auto checked(ArgList& args, Request& request, Check check, const GivenTexts& given)
    -> decltype(check(request, Source::Script)) {
    if (args.failed()) {
        wipePasswords(request);
        // The caller gets a result without a usable operation here. It must not read it before
        // context.begin() has had its chance to end the command.
        return {};
    }
    // The check has to come before the wipe, as it reads the password text from request.
    auto result = check(request, Source::Script);
    // The checked operation holds the password's bytes; its text is not needed any more.
    wipePasswords(request);
    if (!result) {
        // The refusal is recorded in args, not returned as an exit code; the caller goes on to
        // context.begin() with those same args.
        refuse(args, result.refusal, given);
    }
    return result;
}

QString requiredValue(ArgList& args, const QString& name) {
    // A missing option gives an empty text, so the caller can go on filling its request. That is
    // harmless because args has failed by then, either here or earlier, and checked() skips the
    // core's check in that case.
    const auto value = args.value(name);
    // The failed() test keeps an earlier error as the one reported, instead of adding a missing
    // option to it.
    if (!value && !args.failed()) {
        args.fail(cliText(CliText::MissingOption).arg(name));
    }
    return value.value_or(QString());
}

// A password option: eight hexadecimal digits on the command line, or --NAME-file FILE (its
// first line; "-": standard input), which keeps it out of the process list.
std::optional<QString> takePassword(ArgList& args, const QString& name) {
    return takeSecret(args, name, false);
}

QString requiredPassword(ArgList& args, const QString& name) {
    // Works as requiredValue() does, but the value may also come from a file or standard input.
    // With "-" the call consumes a line, so the order of calls matters where a command takes two
    // passwords.
    const auto value = takePassword(args, name);
    if (!value && !args.failed()) {
        args.fail(cliText(CliText::MissingOption).arg(name));
    }
    return value.value_or(QString());
}

// --id bid|eid (default bid).
uint8_t takeIdType(ArgList& args) {
    const auto id =
        args.choice(QStringLiteral("--id"), {QStringLiteral("bid"), QStringLiteral("eid")});
    // Anything but "eid", including no --id at all, gives IdBid.
    return id && *id == QLatin1String("eid") ? IdEid : IdBid;
}

// The EAS flag bits: one or two hexadecimal digits.
std::optional<uint8_t> takeHexByte(ArgList& args, const QString& name) {
    const auto text = args.value(name);
    // Absence is not an error at this point: the caller decides whether the option is required. It
    // tells absent from malformed by args.failed(), as both come back as nullopt.
    if (!text) {
        return std::nullopt;
    }
    // The length limit protects the cast below: "100" is 256 and would be cut to 0. One digit is
    // enough, so "8" gives 8 and "80" gives 128.
    if (text->isEmpty() || text->size() > 2 || !IsHexDigits(*text)) {
        args.fail(cliText(CliText::BadValue).arg(name, *text));
        return std::nullopt;
    }
    // The text is known to be one or two hexadecimal digits, so the conversion cannot fail and the
    // value lies in 0 to 255; toUInt's success flag is not needed.
    return static_cast<uint8_t>(text->toUInt(nullptr, 16));
}

QJsonObject tagFields(uint32_t number, uint8_t idType) {
    // The number is widened to qint64 because a 32-bit unsigned value can exceed int: 4294967295
    // stays positive in the JSON instead of turning into -1.
    return {
        {QStringLiteral("tag"), static_cast<qint64>(number)},
        {QStringLiteral("id"), idType == IdEid ? QStringLiteral("eid") : QStringLiteral("bid")}};
}

// One call's outcome: its message on success, the failure text (exit 1) on refusal.
int report(Context& context, const tagops::Outcome& outcome, QJsonObject fields = {},
           const QStringList& lines = {}, int doneTextId = 0) {
    // On refusal fields and lines are dropped, which is why the callers may build them before they
    // know how the call ended.
    if (!outcome.ok) {
        return context.refused(Text(outcome.textId));
    }
    // A doneTextId of 0 means no replacement, and the outcome's own text is used. eas-set passes 0
    // after setting bits and another text id after clearing them.
    return context.output().success(Text(doneTextId != 0 ? doneTextId : outcome.textId),
                                    std::move(fields), lines);
}

int runWriteEid(ArgList& args, Context& context) {
    // The order used by most commands here: gather the options into a request, let checked() judge
    // it, call context.begin(), and only then use the link. Bad input is thus recorded in args
    // before a session is made.
    tagops::WriteEidRequest request;
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    request.newEid = requiredValue(args, QStringLiteral("--new-eid"));
    request.password = requiredPassword(args, QStringLiteral("--password"));
    const auto op = checked(args, request, tagops::checkWriteEid,
                            {{Field::Tag, request.tag}, {Field::NewEid, request.newEid}});
    // op is dereferenced below without a test of its own. This relies on begin() returning an exit
    // code whenever args has failed, so nothing may read *op above this line.
    if (const auto exit = context.begin(args, "tag write-eid")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::Outcome outcome = session.writeEid(context.link().handle(), *op);
    // The fields come from the checked operation, so the JSON shows the numbers that were sent and
    // not the text that was typed.
    QJsonObject fields{{QStringLiteral("tag"), static_cast<qint64>(op->tagNumber)},
                       {QStringLiteral("new_eid"), static_cast<qint64>(op->newEid)}};
    return report(context, outcome, fields);
}

int runPassword(ArgList& args, Context& context) {
    tagops::PasswordRequest request;
    request.idType = takeIdType(args);
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    // Without --kind the request keeps its initial setting, which the help text gives as access.
    if (const auto kind = args.choice(QStringLiteral("--kind"),
                                      {QStringLiteral("access"), QStringLiteral("config")})) {
        request.configPassword = *kind == QLatin1String("config");
    }
    // The old password must be taken before the new one. When both files are "-", each call takes
    // the next line of standard input, and the help promises the old password's line first;
    // swapping these calls would swap the passwords.
    request.oldPassword = requiredPassword(args, QStringLiteral("--old"));
    request.newPassword = requiredPassword(args, QStringLiteral("--new"));
    const auto op =
        checked(args, request, tagops::checkPasswordChange, {{Field::Tag, request.tag}});
    if (const auto exit = context.begin(args, "tag password")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::Outcome outcome = session.changePassword(context.link().handle(), *op);
    QJsonObject fields = tagFields(op->tagNumber, op->idType);
    // The kind is added to the common tag fields so that a script can tell which of the two
    // passwords was changed.
    fields.insert(QStringLiteral("kind"),
                  op->configPassword ? QStringLiteral("config") : QStringLiteral("access"));
    return report(context, outcome, fields);
}

// Both directions share one request type and one check; unlock selects the direction and the
// command name given to begin(). Which password the tag expects differs: the help asks for the
// access password to lock and the configuration password to unlock.
int runLockOrUnlock(ArgList& args, Context& context, bool unlock) {
    tagops::LockRequest request;
    request.idType = takeIdType(args);
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    request.password = requiredPassword(args, QStringLiteral("--password"));
    request.unlock = unlock;
    // Start and length stay optional in the request, so that checkLock can tell an option left out
    // from one given. They become plain texts only in the map below, where they serve the error
    // message.
    request.start = args.value(QStringLiteral("--start"));
    request.length = args.value(QStringLiteral("--length"));
    const auto op = checked(args, request, tagops::checkLock,
                            {{Field::Tag, request.tag},
                             {Field::Start, request.start.value_or(QString())},
                             {Field::Length, request.length.value_or(QString())}});
    if (const auto exit = context.begin(args, unlock ? "tag unlock" : "tag lock")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::Outcome outcome = session.lock(context.link().handle(), *op);
    return report(context, outcome, tagFields(op->tagNumber, op->idType));
}

int runLock(ArgList& args, Context& context) {
    return runLockOrUnlock(args, context, false);
}

int runUnlock(ArgList& args, Context& context) {
    return runLockOrUnlock(args, context, true);
}

// --block B (0..7, default 0).
uint8_t takeBlock(ArgList& args) {
    // The upper bound is inclusive, hence the minus one. The accepted values fit a byte, so the
    // cast loses nothing.
    return static_cast<uint8_t>(
        args.number(QStringLiteral("--block"), 0, kUserDataBlocks - 1).value_or(0));
}

int runUserData(ArgList& args, Context& context, bool write) {
    // One path serves reading and writing. The direction decides whether a password is compulsory,
    // whether --data is taken, and what goes to standard output.
    tagops::UserDataRequest request;
    request.write = write;
    request.idType = takeIdType(args);
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    // A read may go without: the factory password, as the dialog is pre-filled.
    request.password =
        write ? requiredPassword(args, QStringLiteral("--password"))
              : takePassword(args, QStringLiteral("--password")).value_or(DefaultTagPassword());
    request.block = takeBlock(args);
    request.start = args.value(QStringLiteral("--start"));
    request.length = args.value(QStringLiteral("--length"));
    // A read leaves request.data unset. For a write, --data is fetched without insisting on it, so
    // its absence is left for checkUserData to judge.
    if (write) {
        request.data = args.value(QStringLiteral("--data"));
    }
    const auto op = checked(args, request, tagops::checkUserData,
                            {{Field::Tag, request.tag},
                             {Field::Start, request.start.value_or(QString())},
                             {Field::Length, request.length.value_or(QString())},
                             {Field::Data, request.data.value_or(QString())}});
    if (const auto exit = context.begin(args, write ? "tag write-data" : "tag read-data")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::UserDataResult result = session.userData(context.link().handle(), *op);
    // report() is not used in this command, because a read prints its bytes in text mode instead
    // of a message. The refusal is therefore handled here, before result.data is touched.
    if (!result.outcome.ok) {
        return context.refused(Text(result.outcome.textId));
    }
    QJsonObject fields = tagFields(op->tagNumber, op->idType);
    fields.insert(QStringLiteral("block"), op->block);
    fields.insert(QStringLiteral("start"), op->start);
    // This is the number of bytes in the result, not the text of --length, which the user may have
    // left out.
    fields.insert(QStringLiteral("length"), static_cast<int>(result.data.size()));
    // Only a read uses this text: as the data field in JSON, or as its output in text mode. Each
    // byte takes two digits, so a full block of 64 bytes gives 128.
    const QString hex =
        UserDataText(result.data.data(), static_cast<int>(result.data.size()), QString());
    if (!write) {
        fields.insert(QStringLiteral("data"), hex);
    }
    fields.insert(QStringLiteral("milliseconds"), result.elapsedMs);
    // JSON already carries the time in its milliseconds field, so it returns here and skips the
    // separate time line.
    if (context.output().json()) {
        return context.output().success(Text(result.outcome.textId), fields);
    }
    // Text: a read's bytes, or a write's success line, on stdout; the time line on stderr.
    const int code = context.output().success(write ? Text(result.outcome.textId) : hex);
    // success() can return another code than ExitOk; the time line is then left out and that code
    // becomes the command's exit code.
    if (code == ExitOk) {
        // Standard error keeps the time out of a read's output, so the digits can be piped or
        // saved and given back to write-data as they are.
        Output::err(result.timeText());
    }
    return code;
}

int runReadData(ArgList& args, Context& context) {
    return runUserData(args, context, false);
}

int runWriteData(ArgList& args, Context& context) {
    return runUserData(args, context, true);
}

QString flagsText(uint8_t flags) {
    // Pads to two digits and uses capitals, so 1 becomes "01", 10 becomes "0A" and 128 becomes
    // "80". takeHexByte() accepts this form again.
    return QStringLiteral("%1").arg(flags, 2, 16, QLatin1Char('0')).toUpper();
}

int runEasSet(ArgList& args, Context& context) {
    tagops::EasRegisterRequest request;
    request.idType = takeIdType(args);
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    // Unlike in the lock commands, a missing password is not refused here; it reaches
    // checkEasRegister as an empty text, and the verdict is the check's.
    request.password = takePassword(args, QStringLiteral("--password")).value_or(QString());
    // Without --mode the request keeps its initial mode, which the help text gives as clear.
    if (const auto m = args.choice(QStringLiteral("--mode"),
                                   {QStringLiteral("clear"), QStringLiteral("set")})) {
        request.mode = *m == QLatin1String("set") ? 1 : 0;
    }
    const auto flags = takeHexByte(args, QStringLiteral("--flags"));
    // An empty flags has two causes. With "--flags 1ff" takeHexByte() has already recorded a bad
    // value, so nothing is added; with no --flags at all, and no earlier error, the missing option
    // is reported here.
    if (!flags && !args.failed()) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--flags")));
    }
    // The 0 is a filler for the failed case. checked() does not pass it to the core, because args
    // has failed whenever flags is empty.
    request.flags = flags.value_or(0);
    const auto op = checked(args, request, tagops::checkEasRegister, {{Field::Tag, request.tag}});
    if (const auto exit = context.begin(args, "tag eas-set")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::Outcome outcome = session.setEasRegister(context.link().handle(), *op);
    QJsonObject fields = tagFields(op->tagNumber, op->idType);
    fields.insert(QStringLiteral("mode"),
                  op->mode ? QStringLiteral("set") : QStringLiteral("clear"));
    fields.insert(QStringLiteral("flags"), flagsText(op->flags));
    // The dialog's one line says "set" for both modes; the tool says what it did.
    return report(context, outcome, fields, {}, op->mode ? 0 : IDS_EAS_FLAG_CLEAR_DONE);
}

int runEasQuery(ArgList& args, Context& context) {
    tagops::EasRegisterRequest request;
    // eas-set and eas-query share the request type and the check; this flag tells them apart. Mode
    // and flags are not filled in for a query.
    request.query = true;
    request.idType = takeIdType(args);
    request.tag = requiredValue(args, QStringLiteral("--tag"));
    request.password = takePassword(args, QStringLiteral("--password")).value_or(QString());
    const auto op = checked(args, request, tagops::checkEasRegister, {{Field::Tag, request.tag}});
    if (const auto exit = context.begin(args, "tag eas-query")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::EasQueryResult result = session.queryEasRegister(context.link().handle(), *op);
    QJsonObject fields = tagFields(op->tagNumber, op->idType);
    // This is the id type found in the answer, which is reported beside the one asked for: "id"
    // comes from op, "id_type" from result. A value that is neither IdEid nor IdBid is shown as
    // its decimal number instead of being forced into one of the two names.
    const QString idType = result.idType == IdEid   ? QStringLiteral("eid")
                           : result.idType == IdBid ? QStringLiteral("bid")
                                                    : QString::number(result.idType);
    fields.insert(QStringLiteral("id_type"), idType);
    fields.insert(QStringLiteral("flags"), flagsText(result.flags));
    // The two lines repeat the flags and id_type for text output. If the query was refused,
    // report() drops them along with the fields.
    return report(context, result.outcome, fields,
                  {QStringLiteral("flags: ") + flagsText(result.flags),
                   QStringLiteral("id_type: ") + idType});
}

int runSearch(ArgList& args, Context& context) {
    tagops::SearchRequest request;
    // The tag is fetched as an optional value and not through requiredValue(), so a missing one is
    // left to checkSearch, as is the case where neither signal flag is given.
    request.tag = args.value(QStringLiteral("--tag"));
    request.buzzer = args.flag(QStringLiteral("--buzzer"));
    request.led = args.flag(QStringLiteral("--led"));
    const auto op = checked(args, request, tagops::checkSearch,
                            {{Field::Tag, request.tag.value_or(QString())}});
    if (const auto exit = context.begin(args, "tag search")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    const tagops::Outcome outcome = session.search(context.link().handle(), *op);
    return report(context, outcome,
                  {{QStringLiteral("tag"), static_cast<qint64>(op->tagNumber)},
                   {QStringLiteral("led"), request.led},
                   {QStringLiteral("buzzer"), request.buzzer}});
}

int runStopSearch(ArgList& args, Context& context) {
    // There are no options to gather or check, so the command starts with begin() straight away.
    if (const auto exit = context.begin(args, "tag stop-search")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    return report(context, session.stopSearch(context.link().handle()));
}

// Tag selection as the reading page configures it for its selected row: the tag number is a
// row's key, the unsigned decimal text of a 32-bit number.
int runSelect(ArgList& args, Context& context) {
    const QString text = requiredValue(args, QStringLiteral("--tag"));
    std::optional<TagKey> key;
    // Parsing is skipped after an earlier error, which would otherwise be followed by a second
    // message about an empty tag text. key then stays empty.
    if (!args.failed()) {
        // The accepted range is wider than that of write-eid: by the help text 0 and 4294967295
        // are valid here, while a sign or a leading zero, as in "007", is not.
        key = TagKey::fromText(text.toStdString());
        if (!key) {
            args.fail(Text(IDS_TAG_NUMBER_OUT_OF_RANGE));
        }
    }
    if (const auto exit = context.begin(args, "tag select")) {
        return *exit;
    }
    tagops::TagSession session(context.link().library());
    // key is read without a test, so this too depends on begin() having ended the command when
    // args failed. The call answers with a plain bool, from which the next statement builds an
    // outcome with a matching text for report().
    const bool ok = session.configureSelection(context.link().handle(), key->number());
    return report(context, {ok, ok ? IDS_TAG_SELECT_CONFIG_DONE : IDS_TAG_SELECT_CONFIG_FAILED},
                  {{QStringLiteral("tag"), static_cast<qint64>(key->number())}});
}

// Each entry holds the name, the synopsis, a summary, the option help and the function to run.
// Limits in the help are plain text and do not follow the code: if kUserDataBlocks changes,
// takeBlock() adapts but "0 to 7" has to be edited by hand. Adjacent literals are joined by the
// compiler, so each help line needs its own "\n".
const Command kTagCommands[] = {
    {"write-eid",
     "--tag N --new-eid N --password HEX8|--password-file FILE",
     "write a new EID into a tag",
     "  --tag N         the tag to write (1 to 2147483646)\n"
     "  --new-eid N     the EID to write (1 to 2147483646)\n"
     "  --password HEX8 the tag's configuration password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n",
     runWriteEid,
     {}},
    {"password",
     "[--id bid|eid] --tag N [--kind access|config] --old HEX8|--old-file FILE --new "
     "HEX8|--new-file FILE",
     "change a tag's access or configuration password",
     "  --kind KIND     access (default) or config: the password to change\n"
     "  --old HEX8      the password now\n"
     "  --new HEX8      the new password\n"
     "  --old-file FILE, --new-file FILE  each from the first line of FILE (\"-\": the next\n"
     "                  line of standard input, the old password's first); unlike --old and\n"
     "                  --new they stay out of the process list (ps, /proc)\n",
     runPassword,
     {}},
    {"lock",
     "[--id bid|eid] --tag N --password HEX8|--password-file FILE [--start N] --length N",
     "lock a range of a tag's user-data area",
     "  --password HEX8 the tag's access password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "  --start N       first byte (default 0); start + length may not exceed 512\n"
     "  --length N      number of bytes, 1 or more\n",
     runLock,
     {}},
    {"unlock",
     "[--id bid|eid] --tag N --password HEX8|--password-file FILE [--start N] --length N",
     "unlock a range of a tag's user-data area",
     "  --password HEX8 the tag's configuration password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "  --start N       first byte (default 0); start + length may not exceed 512\n"
     "  --length N      number of bytes, 1 or more\n",
     runUnlock,
     {}},
    {"read-data",
     "[--id bid|eid] --tag N [--password HEX8|--password-file FILE] [--block B] [--start N] "
     "[--length N]",
     "read bytes of a user-data block; prints them in hex",
     "  --password HEX8 the tag's access password (default: the factory password)\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "  --block B       the memory block, 0 to 7 (default 0)\n"
     "  --start N       first byte in the block (default 0)\n"
     "  --length N      number of bytes, 1 or more (default 64); start + length may not\n"
     "                  exceed 64\n"
     "Output: the bytes as bare hexadecimal digits, which write-data takes back.\n",
     runReadData,
     {}},
    {"write-data",
     "[--id bid|eid] --tag N --password HEX8|--password-file FILE [--block B] [--start N] "
     "[--length N] --data HEX",
     "write bytes into a user-data block",
     "  --password HEX8 the tag's configuration password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "  --block B       the memory block, 0 to 7 (default 0)\n"
     "  --start N       first byte in the block (default 0)\n"
     "  --length N      number of bytes, 1 or more (default: what --data holds); start +\n"
     "                  length may not exceed 64\n"
     "  --data HEX      the bytes, two hexadecimal digits each, exactly twice --length digits\n",
     runWriteData,
     {}},
    {"eas-set",
     "[--id bid|eid] --tag N --password HEX8|--password-file FILE [--mode clear|set] --flags HEX",
     "set or clear bits of a tag's EAS flag register",
     "  --password HEX8 the tag's configuration password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "  --mode MODE     clear (default) or set the bits given; says \"EAS flag bits cleared\"\n"
     "                  or \"EAS flag bits set\"\n"
     "  --flags HEX     the EAS flag bits, two hexadecimal digits (box \"1\" is 80, \"8\" is 01)\n",
     runEasSet,
     {}},
    {"eas-query",
     "[--id bid|eid] --tag N --password HEX8|--password-file FILE",
     "query a tag's EAS flag register",
     "  --password HEX8 the tag's access password\n"
     "  --password-file FILE  the password from the first line of FILE (\"-\": standard input);\n"
     "                  unlike --password it stays out of the process list (ps, /proc)\n"
     "Output: flags (two hexadecimal digits) and id_type.\n",
     runEasQuery,
     {}},
    {"search",
     "--tag N (--led | --buzzer | --led --buzzer)",
     "make a tag signal with its LED, buzzer or both",
     "  --led           light the tag's LED\n"
     "  --buzzer        sound the tag's buzzer\n"
     "At least one of them: stop-search ends a search.\n",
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
    // The span takes its length from the array, so a new entry in the table needs no change here.
    // The table has static storage, so the span stays valid after the return.
    return kTagCommands;
}

}  // namespace orvel::cli
