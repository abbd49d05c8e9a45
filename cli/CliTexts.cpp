/*
 * Supplies the command-line tool's wording and selects the language that goes with it. Two
 * constant tables hold the English: one pairs interface text numbers with sentences, the other is
 * indexed by CliText. applyLanguage() clears the shared language table, loads a pack after
 * clearing it, or installs the first constant table in it, and returns the matching code for the
 * reader library. cliText() reads the second constant table directly, so its messages stay English
 * whichever language is chosen. Because the choice lives in shared state, applyLanguage() has to
 * run before the interface texts that should follow it are looked up.
 */
#include "cli/CliTexts.h"

#include <QProcessEnvironment>

#include "foundation/AppFolders.h"
#include "foundation/UserFolders.h"

#include <iterator>
#include <utility>

namespace orvel::cli {

namespace {

// English for the interface texts the tool uses, by number.
const std::pair<int, const char*> kEnglish[] = {
    {IDS_FAILURE_FORMAT, "%s [error code 0x%02x, %s]"},
    {IDS_PORT_NOT_CONNECTED, "port not connected"},
    {IDS_INIT_CONNECTION_FAILED, "initialising the connection parameters failed"},
    {IDS_PORT_OPEN_FAILED, "opening the port failed"},
    {IDS_PORT_OPENED, "port opened"},
    // reading
    {IDS_SEND_READ_COMMAND_FAILED, "sending the read command failed"},
    {IDS_SINGLE_READ_DONE, "single read completed"},
    {IDS_ABNORMAL_DISCONNECT_RECONNECTING, "abnormal disconnection, reconnecting automatically"},
    {IDS_RECONNECT_SUCCEEDED, "automatic reconnection succeeded"},
    {IDS_START_EAS_MONITOR_DONE, "EAS monitoring started"},
    {IDS_START_EAS_MONITOR_FAILED, "starting EAS monitoring failed"},
    // tag operations
    {IDS_PASSWORD_MUST_BE_4_BYTES, "the tag password must be 4 bytes"},
    {IDS_OLD_PASSWORD_TOO_SHORT, "the old tag password is shorter than 4 bytes"},
    {IDS_NEW_PASSWORD_TOO_SHORT, "the new tag password is shorter than 4 bytes"},
    {IDS_PASSWORD_TOO_SHORT, "the password is shorter than 4 bytes"},
    {IDS_ACCESS_PASSWORD_EMPTY, "the tag access password is empty"},
    {IDS_ACCESS_PASSWORD_NOT_4_BYTES, "the tag access password must be 4 bytes"},
    {IDS_TAG_ID_EMPTY, "the tag ID must not be empty"},
    {IDS_TAG_NUMBER_OUT_OF_RANGE, "tag number out of range (0~4294967295)"},
    {IDS_PASSWORD_NOT_HEX, "the tag password must be eight hexadecimal digits"},
    {IDS_WRITE_EID_DONE, "EID written"},
    {IDS_WRITE_EID_FAILED, "writing the EID failed"},
    {IDS_SET_ACCESS_PASSWORD_DONE, "access password set"},
    {IDS_SET_ACCESS_PASSWORD_FAILED, "setting the access password failed"},
    {IDS_SET_CONFIG_PASSWORD_DONE, "configuration password set"},
    {IDS_SET_CONFIG_PASSWORD_FAILED, "setting the configuration password failed"},
    {IDS_TAG_OPERATION_FAILED, "tag operation failed"},
    {IDS_LENGTH_MUST_BE_POSITIVE, "the operation length must be greater than 0"},
    {IDS_START_ADDRESS_NOT_NEGATIVE, "the start address must be 0 or more"},
    {IDS_USER_AREA_LIMIT_512,
     "start address plus length of the user-data area must not exceed 512"},
    {IDS_TAG_LOCK_DONE, "tag locked"},
    {IDS_TAG_UNLOCK_DONE, "tag unlocked"},
    {IDS_ADDRESS_LENGTH_LIMIT, "the sum of start address and length must not exceed %d"},
    {IDS_READ_TAG_DATA_FAILED, "reading the tag data failed"},
    {IDS_READ_TAG_DATA_DONE, "tag data read"},
    {IDS_READ_DATA_TIME, "time used to read %d data: %d milliseconds"},
    {IDS_DATA_LENGTH_MISMATCH, "the data does not match the length to write"},
    {IDS_WRITE_USER_DATA_FAILED, "writing the user data area failed"},
    {IDS_WRITE_DATA_TIME, "time used to write %d data: %d milliseconds"},
    {IDS_WRITE_USER_DATA_DONE, "user data area written"},
    {IDS_EAS_FLAG_SET_DONE, "EAS flag bits set"},
    {IDS_EAS_FLAG_SET_FAILED, "setting the EAS flag bits failed"},
    {IDS_EAS_FLAG_QUERY_DONE, "EAS flag bits queried"},
    {IDS_EAS_FLAG_QUERY_FAILED, "querying the EAS flag bits failed"},
    {IDS_TAG_SEARCH_SET_DONE, "tag search set"},
    {IDS_TAG_SEARCH_SET_FAILED, "setting the tag search failed"},
    {IDS_STOP_SEARCH_DONE, "search stopped"},
    {IDS_STOP_SEARCH_FAILED, "stopping the search failed"},
    {IDS_EAS_FLAG_CLEAR_DONE, "EAS flag bits cleared"},
    {IDS_TAG_SELECT_CONFIG_DONE, "tag selection configured"},
    {IDS_TAG_SELECT_CONFIG_FAILED, "configuring the tag selection failed"},
    // identity and system
    {IDS_READER_NAME, "reader name"},
    {IDS_SERIAL_NUMBER, "serial number"},
    {IDS_READER_MODEL, "reader model"},
    {IDS_CPU_SOFTWARE_VERSION, "processor software version"},
    {IDS_BASEBAND_HARDWARE_VERSION, "baseband board hardware version"},
    {IDS_QUERY_READER_NAME_FAILED, "querying the reader name failed"},
    {IDS_QUERY_SERIAL_NUMBER_FAILED, "querying the serial number failed"},
    {IDS_QUERY_READER_MODEL_FAILED, "querying the reader model failed"},
    {IDS_QUERY_SOFTWARE_VERSION_FAILED, "querying the processor software version failed"},
    {IDS_QUERY_HARDWARE_VERSION_FAILED, "querying the baseband board hardware version failed"},
    {IDS_SYSTEM_QUERY_FINISHED, "system query finished"},
    {IDS_READER_NAME_EMPTY, "the reader name may not be empty"},
    {IDS_READER_NAME_LENGTH, "the reader name must be 8 characters"},
    {IDS_SET_READER_NAME_DONE, "reader name set"},
    {IDS_SET_READER_NAME_FAILED, "setting the reader name failed"},
    {IDS_SERIAL_NUMBER_EMPTY, "the serial number may not be empty"},
    {IDS_SERIAL_NUMBER_LENGTH, "the serial number must be 8 characters"},
    {IDS_SET_SERIAL_NUMBER_DONE, "serial number set"},
    {IDS_SET_SERIAL_NUMBER_FAILED, "setting the serial number failed"},
    {IDS_MODEL_EMPTY, "the reader model may not be empty"},
    {IDS_MODEL_LENGTH, "the reader model must be 6 characters"},
    {IDS_SET_MODEL_DONE, "reader model set"},
    {IDS_SET_MODEL_FAILED, "setting the reader model failed"},
    {IDS_CARRIER_IS_ON, "carrier on"},
    {IDS_CARRIER_ON_FAILED, "switching the carrier on failed"},
    {IDS_CARRIER_IS_OFF, "carrier off"},
    {IDS_CARRIER_OFF_FAILED, "switching the carrier off failed"},
    {IDS_REBOOT_DONE, "device rebooted"},
    {IDS_REBOOT_FAILED, "rebooting the device failed"},
    {IDS_RESTORE_FACTORY_DONE, "parameter table restored to the factory settings"},
    {IDS_RESTORE_FACTORY_FAILED, "restoring the parameter table to the factory settings failed"},
    // parameter table
    {IDS_PT_START_ADDRESS_EMPTY, "the start address must not be empty"},
    {IDS_PT_EXPORT_LENGTH_EMPTY, "the export length must not be empty"},
    {IDS_PT_IMPORT_LENGTH_EMPTY, "the import length must not be empty"},
    {IDS_PT_START_ADDRESS_TOO_BIG, "the start address must not exceed 246"},
    {IDS_PT_EXPORT_LENGTH_TOO_BIG, "the export length must not exceed 247"},
    {IDS_PT_LENGTH_TOO_BIG, "the length must not exceed 247"},
    {IDS_PT_EXPORT_RANGE_TOO_BIG, "start plus export length must not exceed 247"},
    {IDS_PT_IMPORT_RANGE_TOO_BIG, "start plus import length must not exceed 247"},
    {IDS_PT_EXPORT_FAILED, "exporting the data failed"},
    {IDS_PT_EXPORT_DONE, "exporting the data succeeded"},
    {IDS_PT_IMPORT_FILE_TOO_SHORT, "the imported file is shorter than %d bytes"},
    {IDS_PT_IMPORT_DONE, "importing the data succeeded"},
    {IDS_PT_IMPORT_FAILED, "importing the data failed"},
    {IDS_PT_IMPORT_NOT_HEX,
     "the imported file holds characters that are not hexadecimal; nothing was written"},
    {IDS_PT_NOTHING_CHANGES,
     "the file holds what the reader's parameter table holds; nothing was written"},
    {IDS_PT_CHANGE_LINE, "address %1: %2 -> %3"},
    {IDS_PT_CHANGES_MORE, "... and %1 more bytes"},
    {IDS_FILE_OPEN_FAILED, "opening the file failed"},
    {IDS_REPLY_TOO_SHORT, "the reply holds %d bytes where %d are needed"},
    {IDS_IDENTITY_CHARS, "only single-byte characters can be used"},
    // RF
    {IDS_QUERY_RF_DONE, "RF configuration query succeeded"},
    {IDS_QUERY_RF_FAILED, "RF configuration query failed"},
    {IDS_QUERY_CARRIER_DONE, "carrier query succeeded"},
    {IDS_QUERY_CARRIER_FAILED, "carrier query failed"},
    {IDS_SET_RF_DONE, "setting RF parameters succeeded"},
    {IDS_SET_RF_FAILED, "setting RF parameters failed"},
    {IDS_SET_CARRIER_DONE, "setting the carrier parameter succeeded"},
    {IDS_SET_CARRIER_FAILED, "setting the carrier parameter failed"},
    {IDS_HIGH_GAIN, "high gain"},
    {IDS_LOW_GAIN, "low gain"},
    // IO and buzzer
    {IDS_QUERY_DONE, "query succeeded"},
    {IDS_QUERY_FAILED, "query failed"},
    {IDS_SET_DONE, "setting succeeded"},
    {IDS_SET_FAILED, "setting failed"},
    {IDS_SET_BUZZER_DONE, "buzzer set"},
    {IDS_SET_BUZZER_FAILED, "setting the buzzer failed"},
    {IDS_HIGH_LEVEL, "high level"},
    {IDS_LOW_LEVEL, "low level"},
    // clock, filter, stored reads
    {IDS_QUERY_READER_TIME_DONE, "reader time queried"},
    {IDS_QUERY_READER_TIME_FAILED, "querying the reader time failed"},
    {IDS_SET_READER_TIME_DONE, "setting the reader time succeeded"},
    {IDS_SET_READER_TIME_FAILED, "setting the reader time failed"},
    {IDS_YEAR_RANGE, "the year must be within 2000~2099"},
    {IDS_HOUR_RANGE, "hours must be 0~23"},
    {IDS_MINUTE_RANGE, "minutes must be 0~59"},
    {IDS_SECOND_RANGE, "seconds must be 0~59"},
    {IDS_QUERY_TAG_FILTER_DONE, "tag-filter state queried"},
    {IDS_QUERY_TAG_FILTER_FAILED, "querying the tag-filter state failed"},
    {IDS_QUERY_FILTER_TIME_DONE, "filter time queried"},
    {IDS_QUERY_FILTER_TIME_FAILED, "querying the filter time failed"},
    {IDS_SET_TAG_FILTER_DONE, "tag filter set"},
    {IDS_SET_TAG_FILTER_FAILED, "setting the tag filter failed"},
    {IDS_SET_FILTER_TIME_DONE, "filter time set"},
    {IDS_SET_FILTER_TIME_FAILED, "setting the filter time failed"},
    {IDS_ENTER_INTEGER, "please enter an integer"},
    {IDS_FILTER_TIME_RANGE, "the tag filter time must be 1~255"},
    {IDS_QUERY_TAG_TOTAL_DONE, "total of stored reads queried"},
    {IDS_QUERY_TAG_TOTAL_FAILED, "querying the total failed"},
    {IDS_NOTHING_TO_EXPORT, "the total is 0, nothing to export"},
    {IDS_EXPORT_COMPLETE, "export complete"},
    {IDS_EXPORT_INCOMPLETE, "export incomplete: %1 of %2 records read"},
    {IDS_CLEAR_DONE, "cleared"},
    {IDS_QUERY_FLASH_CACHE_DONE, "flash-cache state queried"},
    {IDS_QUERY_FLASH_CACHE_FAILED, "querying the flash-cache state failed"},
    {IDS_SET_FLASH_CACHE_DONE, "flash cache setting succeeded"},
    {IDS_SET_FLASH_CACHE_FAILED, "flash cache setting failed"},
    {IDS_CLEAR_FAILED, "clearing failed"},
    // communication
    {IDS_QUERY_SERIAL_RATE_FAILED, "serial rate query failed"},
    {IDS_QUERY_BUS_ADDRESS_FAILED, "bus address query failed"},
    {IDS_QUERY_IP_FAILED, "IP configuration query failed"},
    {IDS_QUERY_MAC_FAILED, "MAC address query failed"},
    {IDS_QUERY_TCP_PORT_FAILED, "TCP port query failed"},
    {IDS_QUERY_UDP_PORT_FAILED, "UDP port query failed"},
    {IDS_SET_SERIAL_RATE_FAILED, "setting the serial rate failed"},
    {IDS_DEVICE_ADDRESS_EMPTY, "the device address must not be empty"},
    {IDS_BUS_ADDRESS_RANGE, "the bus address range is 0-255"},
    {IDS_SET_DEVICE_ADDRESS_FAILED, "setting the device address failed"},
    {IDS_SET_DEVICE_ADDRESS_DONE, "device address set"},
    {IDS_IP_ADDRESS_EMPTY, "the IP address is empty"},
    {IDS_SUBNET_MASK_EMPTY, "the subnet mask is empty"},
    {IDS_GATEWAY_EMPTY, "the gateway is empty"},
    {IDS_SET_IP_FAILED, "setting the IP address failed"},
    {IDS_SET_IP_DONE, "IP set"},
    {IDS_SET_MAC_DONE, "MAC address set"},
    {IDS_SET_MAC_FAILED, "setting the MAC address failed"},
    {IDS_UDP_PORT_4_DIGITS, "the UDP port must have 4 digits"},
    {IDS_TCP_PORT_4_DIGITS, "the TCP port must have 4 digits"},
    {IDS_SET_UDP_PORT_FAILED, "setting the UDP port failed"},
    {IDS_SET_TCP_PORT_FAILED, "setting the TCP port failed"},
    {IDS_SET_UDP_PORT_DONE, "UDP port set"},
    {IDS_SET_TCP_PORT_DONE, "TCP port set"},
    {IDS_PORT_RANGE, "the port must be between 1 and 65535"},
    {IDS_ENTER_POSITIVE_INTEGER, "please enter a positive integer"},
    {IDS_APN_EMPTY, "the APN must not be empty"},
    {IDS_APN_TOO_LONG, "the APN must not be longer than 19"},
    {IDS_APN_USER_TOO_LONG, "the APN account name must not be longer than 17"},
    {IDS_APN_PASSWORD_TOO_LONG, "the APN password must not be longer than 15"},
    {IDS_SET_APN_DONE, "APN set"},
    {IDS_SET_DATA_CENTRE_FAILED, "setting the data-centre address failed"},
    {IDS_SET_APN_FAILED, "setting the APN failed"},
    {IDS_QUERY_DATA_CENTRE_FAILED, "data centre query failed"},
    {IDS_IP_ADDRESS_INVALID,
     "invalid IP address: four decimal numbers from 0 to 255 separated by dots"},
    {IDS_SUBNET_MASK_INVALID,
     "invalid subnet mask: four decimal numbers from 0 to 255 separated by dots"},
    {IDS_GATEWAY_INVALID, "invalid gateway: four decimal numbers from 0 to 255 separated by dots"},
    {IDS_MAC_ADDRESS_INVALID, "invalid MAC address: six pairs of hexadecimal digits"},
    // WiFi module
    {IDS_WIFI_NOT_SUPPORTED, "the reader has no WiFi module"},
    {IDS_WIFI_SERIAL_ONLY, "WiFi can only be configured over a serial connection"},
    {IDS_WIFI_LEAVE_PASSTHROUGH_FAILED, "leaving pass-through mode failed"},
    {IDS_WIFI_QUERY_NETWORK_DONE, "WiFi network settings queried"},
    {IDS_WIFI_QUERY_NETWORK_FAILED, "querying the WiFi network settings failed"},
    {IDS_WIFI_QUERY_SSID_DONE, "WiFi network name queried"},
    {IDS_WIFI_QUERY_SSID_FAILED, "querying the WiFi network name failed"},
    {IDS_WIFI_QUERY_KEY_DONE, "key queried"},
    {IDS_WIFI_QUERY_KEY_FAILED, "querying the key failed"},
    {IDS_WIFI_QUERY_SECURITY_DONE, "WiFi security settings queried"},
    {IDS_WIFI_QUERY_SECURITY_FAILED, "querying the WiFi security settings failed"},
    {IDS_WIFI_QUERY_MAC_DONE, "network MAC address queried"},
    {IDS_WIFI_QUERY_MAC_FAILED, "querying the network MAC address failed"},
    {IDS_WIFI_QUERY_SOCKET_DONE, "socket settings queried"},
    {IDS_WIFI_QUERY_SOCKET_FAILED, "querying the socket settings failed"},
    {IDS_WIFI_QUERY_WORK_MODE_DONE, "work mode queried"},
    {IDS_WIFI_QUERY_WORK_MODE_FAILED, "querying the work mode failed"},
    {IDS_WIFI_SSID_LENGTH, "the network name must be 1 to 32 characters long"},
    {IDS_WIFI_SET_SSID_DONE, "WiFi network name set"},
    {IDS_WIFI_SET_SSID_FAILED, "setting the WiFi network name failed"},
    {IDS_WIFI_IP_EMPTY, "the IP address must not be empty"},
    {IDS_WIFI_MASK_EMPTY, "the subnet mask must not be empty"},
    {IDS_WIFI_GATEWAY_EMPTY, "the gateway must not be empty"},
    {IDS_WIFI_DNS_EMPTY, "the DNS server must not be empty"},
    {IDS_WIFI_SET_NETWORK_DONE, "WiFi network settings set"},
    {IDS_WIFI_SET_NETWORK_FAILED, "setting the WiFi network settings failed"},
    {IDS_WIFI_KEY_LENGTH_10, "the key must be 10 characters long"},
    {IDS_WIFI_KEY_LENGTH_5, "the key must be 5 characters long"},
    {IDS_WIFI_KEY_LENGTH_26, "the key must be 26 characters long"},
    {IDS_WIFI_KEY_LENGTH_13, "the key must be 13 characters long"},
    {IDS_WIFI_KEY_LENGTH_64, "the key must be 64 characters long"},
    {IDS_WIFI_KEY_LENGTH_8_63, "the key must be 8 to 63 characters long"},
    {IDS_WIFI_SET_SECURITY_FAILED, "setting the WiFi security type failed"},
    {IDS_WIFI_SET_SECURITY_DONE, "WiFi security type set"},
    {IDS_WIFI_SET_KEY_DONE, "key set"},
    {IDS_WIFI_SET_KEY_FAILED, "setting the key failed"},
    {IDS_WIFI_SERVER_ADDRESS_WRONG, "invalid server address"},
    {IDS_WIFI_SERVER_PORT_WRONG, "invalid server port"},
    {IDS_WIFI_SET_SOCKET_DONE, "socket settings set"},
    {IDS_WIFI_SET_SOCKET_FAILED, "setting the socket settings failed"},
    {IDS_WIFI_RESET_DONE, "reset done"},
    {IDS_WIFI_RESET_FAILED, "reset failed"},
    {IDS_WIFI_STATUS_CONNECTED, "result: connected: "},
    {IDS_WIFI_STATUS_NOT_CONNECTED, "result: not connected"},
    {IDS_WIFI_STATUS_SEPARATOR, "; "},
    {IDS_WIFI_KEY_NOT_HEX, "a HEX key may contain hexadecimal digits only"},
    {IDS_WIFI_KEY_FORMAT_NONE, "choose a key format"},
    {IDS_WIFI_DNS_INVALID,
     "invalid DNS server: four decimal numbers from 0 to 255 separated by dots"},
    {IDS_WIFI_SCAN_SKIPPED, "%d entries of the scan result were malformed and skipped"},
    {IDS_WIFI_NETWORK_TYPE, "network type"},
    {IDS_WIFI_SSID, "SSID"},
    {IDS_WIFI_MAC, "MAC"},
    {IDS_WIFI_SIGNAL, "signal"},
    {IDS_WIFI_CHANNEL, "channel"},
    {IDS_WIFI_ENCRYPTED, "encrypted"},
    {IDS_WIFI_INFRASTRUCTURE, "infrastructure"},
    {IDS_WIFI_AD_HOC, "ad hoc"},
    {IDS_WIFI_SIGNAL_UNIT, "db"},
    {IDS_YES, "yes"},
    {IDS_NO, "no"},
};

// The strings stand in the order of the CliText enumerators, because cliText() uses the
// enumerator's value as the index: BadValue has the value 2 and takes the third string. A new
// message therefore goes at the same position in both lists; placed differently, the messages
// between the two positions would show each other's text. Callers fill the %1, %2 markers with
// QString::arg(), so a reworded string has to keep the marker numbers and the meaning the header
// gives them. A marker may occur twice, as %1 does in the serial rate message, and one argument
// then fills both places.
const char* const kCliTexts[] = {
    "unknown option %1 for %2",
    "option %1 needs a value",
    "bad value for %1: %2",
    "no reader given: use --tcp HOST:PORT, --udp HOST:PORT or --serial PATH[@BAUD]",
    "give only one of --tcp, --udp and --serial",
    "no command given",
    "unknown command %1",
    "unexpected argument %1",
    "the reader did not answer within %1 ms",
    "see %1 --help",
    "the link to the reader was lost: %1",
    "%1 reports, %2 distinct tags, %3 reports/s, %4 lost, %5 damaged frames dropped, %6 s",
    "%1 changes the reader for good: add --yes to go ahead",
    "option %1 is required",
    "%1 must be a tag number from 1 to 2147483646",
    "%1 is missing",
    "nothing to set: give at least one of %1",
    "serial rate set to %1: connect with @%1 from now on",
    "%1 does not apply to %2",
    "the key in %1 is not hexadecimal (key format HEX)",
    "the scan failed",
    "the output could not be written in full: %1",
    "the language pack %1 could not be loaded: messages in simplified Chinese",
    "nothing to signal: give --led, --buzzer or both (tag stop-search ends a search)",
    "give only one of %1 and %2",
    "%1 reports/s, %2 new tags/s (%3 reports, %4 distinct tags)",
};

// Count comes last and no enumerator sets its own value, so it equals the number of messages, 26
// at present. The array takes its size from its initialiser, so a forgotten string shortens it and
// stops the build here instead of leaving a null entry. A forgotten comma is caught too: the
// compiler joins the two neighbouring literals, which leaves 25 entries. Two strings in swapped
// order keep the count and pass this test, so the order still has to be compared with the enum by
// eye.
static_assert(std::size(kCliTexts) == static_cast<size_t>(CliText::Count));

}  // namespace

// Builds the table afresh from kEnglish on each call and returns it by value, so the caller owns
// the result and may change it without touching the constants. It installs nothing itself;
// applyLanguage() passes the result to setLanguageTable(). An interface text the tool starts to
// use needs its own row in kEnglish, since nothing here or at compile time compares the rows with
// the numbers the commands ask for.
TextTable englishTexts() {
    TextTable table;
    // The binding refers to the constant pairs, so no pair is copied. The rows are keyed by number
    // and not by position, unlike kCliTexts, so their order and grouping in kEnglish are free.
    for (const auto& [id, text] : kEnglish) {
        // The text goes in unformatted, with its markers still in it. Two styles occur: printf
        // markers, as in "time used to read %d data: %d milliseconds", and Qt markers, as in
        // "export incomplete: %1 of %2 records read". The code that shows a text fills it in the
        // style that belongs to its number, so a translation has to keep the style, the number
        // and, for printf markers, the order and type of the markers. fromUtf8() makes a QString
        // with its own storage, independent of the literal.
        table.insert(id, QString::fromUtf8(text));
    }
    return table;
}

// Gives the raw template for a message; the caller adds the arguments. Where an argument is text
// the user typed, pass several arguments in one arg(a, b) call: chained calls scan the result
// again, so a "%1" or "%2" inside the first value could be taken for a marker by the second call.
QString cliText(CliText id) {
    // The enumerator is used as an index without a range check, so id must be one of the named
    // messages. Count is not a message: its value is one past the last entry. The static_assert
    // above is what guarantees that each named value has an entry.
    return QString::fromUtf8(kCliTexts[static_cast<int>(id)]);
}

// Tells whether lang is one of the three codes applyLanguage() has a meaning for. applyLanguage()
// does not ask this function itself and treats any other code as English, so a caller that wants
// to refuse a mistyped language has to ask here first.
bool isKnownLanguage(const QString& lang) {
    // The comparison is exact and case-sensitive: "zh_TW" is accepted, while "zh_tw", "zh-TW",
    // "en" and the empty string are not. A language added here also needs its own branch in
    // applyLanguage(), or it would be accepted and then shown in English.
    return lang == QLatin1String("en_US") || lang == QLatin1String("zh_CN") ||
           lang == QLatin1String("zh_TW");
}

// Only composes the path and does not look whether the file exists; a missing pack shows when
// applyLanguage() tries to load it. The folders are resolved again on each call from the
// executable's folder and the current environment, so nothing is cached between calls.
QString languagePackPath(const QString& lang) {
    // Beside the program (the build tree, a portable copy) or in an installed copy's shared data.
    const UserFolders folders = UserFolders::resolve(AppFolders::executableFolder(), false,
                                                     QProcessEnvironment::systemEnvironment());
    // The parts are joined without adding a separator after the program folder, so programFolder
    // has to end in one. With "/opt/tool/" and zh_TW the result is "/opt/tool/Lang/zh_TW.qm";
    // without the final slash the folder name would run into "Lang". lang goes into the file name
    // unchanged, which makes the spelling of the code matter on file systems that distinguish
    // case.
    return folders.programFolder + QStringLiteral("Lang/") + lang + QStringLiteral(".qm");
}

// Sets the language table and returns the library's code in one step, so that interface texts and
// library error texts are chosen together; the caller has to hand the returned code on to the
// library. note is written only when the traditional-Chinese pack fails to load and is otherwise
// left as it was, so the caller should start with an empty string and test it afterwards. Passing
// null drops the notice but changes nothing else.
uint8_t applyLanguage(const QString& lang, QString* note) {
    if (lang == QLatin1String("zh_CN")) {
        // The simplified-Chinese texts are the built-in ones, so no table is needed for them.
        // Clearing matters when an earlier call installed English or a pack, which would otherwise
        // go on supplying the messages.
        clearLanguageTable();
        return 0;
    }
    if (lang == QLatin1String("zh_TW")) {
        // The traditional-Chinese pack the window uses; without it the built-in texts stand.
        clearLanguageTable();
        // Kept in a variable so that the path tried and the path named in the notice are the same.
        // The table is cleared before the attempt, so a failed load leaves the built-in texts and
        // not those of a language chosen earlier.
        const QString pack = languagePackPath(lang);
        // The load stands first in the condition because it has to happen whether or not the
        // caller wants a notice. With the operands the other way round, a null note would skip the
        // load through short-circuit evaluation, and the pack would not be used.
        if (!loadLanguageFile(pack) && note != nullptr) {
            *note = cliText(CliText::LanguagePackMissing).arg(pack);
        }
        // The code is 1 even when the pack could not be loaded. The library's own error texts are
        // still asked for in traditional Chinese, while the interface texts then come out in
        // simplified Chinese, as the notice says.
        return 1;
    }
    // Reached for en_US and also for any code not handled above, including an empty one, so
    // English is the fallback. No file is involved, which is why this branch has no failure to
    // report and leaves note alone.
    setLanguageTable(englishTexts());
    return 2;
}

}  // namespace orvel::cli
