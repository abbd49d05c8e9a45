// The command-line tool's texts. Messages the pages also give come from the interface texts
// (Text(IDS_...)), so the tool says what the window says; for English, the default, the tool
// installs its own English table of those texts (englishTexts()) as the language table. Texts
// only the tool has (usage, summaries) are English here, in cliText().
#pragma once

#include <QString>

#include "foundation/Texts.h"

namespace orvel::cli {

// --lang: en_US (the default) installs englishTexts(); zh_CN the built-in texts; zh_TW the
// traditional-Chinese language pack that ships (Lang/zh_TW.qm), and when it cannot be loaded the
// built-in texts, with note saying so. Gives the reader library's language code (0 simplified
// Chinese, 1 traditional Chinese, 2 English), which chooses the language of the library's error
// texts.
uint8_t applyLanguage(const QString& lang, QString* note = nullptr);
// Where the language pack of lang is looked for.
QString languagePackPath(const QString& lang);
bool isKnownLanguage(const QString& lang);

// English for every interface text the tool shows.
TextTable englishTexts();

enum class CliText {
    UnknownOption,        // %1 option, %2 command or "orvel-cli"
    MissingValue,         // %1 option
    BadValue,             // %1 option, %2 value
    NoAddress,            // no --tcp/--udp/--serial
    TwoAddresses,         // more than one
    NoCommand,            //
    UnknownCommand,       // %1
    UnexpectedArgument,   // %1
    OpenTimedOut,         // %1 milliseconds
    SeeHelp,              // %1 command path
    LinkLost,             // %1 library text
    ReadSummary,          // %1 reports %2 distinct %3 per second %4 lost %5 damaged %6 s
    ConfirmNeeded,        // %1 command
    MissingOption,        // %1 option
    WriteEidRange,        // %1 option
    MissingArgument,      // %1 what
    NothingToSet,         // %1 the options
    SerialRateSet,        // %1 baud
    DoesNotApply,         // %1 option, %2 what it does not apply to
    KeyNotHex,            // %1 key file
    ScanFailed,           //
    OutputFailed,         // %1 the system's reason
    LanguagePackMissing,  // %1 path
    NothingToSignal,      //
    Exclusive,            // %1 option, %2 the option it excludes
    ReadProgress,         // %1 reports/s, %2 new tags/s, %3 reports, %4 distinct tags
    Count
};
QString cliText(CliText id);

}  // namespace orvel::cli
