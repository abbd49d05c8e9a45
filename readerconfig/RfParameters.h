// The RF front end as the RF page handles it: the value lists, the 12-byte parameter block, the
// set mode by feature level, and the model family that decides the attenuator's range and the
// explanation file. Shared with the command-line tool.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "foundation/TextFile.h"

namespace orvel {

// The A family (Q730A , Q730AG, Q730AC, Q730AW) has a 0..-7 dB attenuator in 1 dB steps; every
// other model, unknown ones included, the B family's 0..-30 dB in 2 dB steps.
enum class RfFamily { A, B };
RfFamily rfFamilyOf(int modelCode);

// The power configuration list's entries: what a set command changes.
enum RfMode : int { RfChangeAll = 0, RfChangeGain = 1, RfChangePower = 2, RfChangeAttenuator = 3 };

struct RfParts {
    bool gain = false;
    bool power = false;
    bool attenuator = false;
    bool operator==(const RfParts&) const = default;
};
// The parts a mode changes (and the lists the page enables for it). An unknown mode changes none.
RfParts rfPartsOf(int mode);

inline constexpr int kRfBlockSize = 12;
inline constexpr uint8_t kRfChange = 3;
using RfBlock = std::array<uint8_t, kRfBlockSize>;
// The block of a set command: change flags 3 for the mode's parts, their values (gain list index
// + 2, send power index, attenuator index), 0 for every part left unchanged.
RfBlock makeRfBlock(int mode, int gainIndex, int powerIndex, int attenuatorIndex);

// The mode a set command uses at a feature level: level 1 (and any level that shows every
// control) takes the power configuration list as shown; levels 0 and 2 hide that list and send
// the attenuator only.
int rfSetMode(int testLevel, int listMode);
// The carrier channel is queried at feature levels 1 and 2 only.
bool rfQueriesCarrier(int testLevel);

inline constexpr int kGainCodeHigh = 2;
inline constexpr int kGainCodeLow = 3;
inline constexpr int kSendPowerEntries = 4;
inline constexpr int kCarrierChannels = 24;
inline constexpr int kFirstChannelMHz = 2405;
inline constexpr int kChannelStepMHz = 5;

// The list entries the reader's values select; nullopt for a value the list has no entry for.
std::optional<int> gainIndexOfCode(int gainCode);
std::optional<int> sendPowerIndexOf(int value);
std::optional<int> attenuatorIndexOf(RfFamily family, int value);
std::optional<int> carrierIndexOf(int value);

// List entries. The power configuration and gain lists come from the string table; the others
// are numbers ("%ddB", "%dM").
QStringList powerConfigItems();
QStringList gainItems();
QStringList sendPowerItems();
QStringList attenuatorItems(RfFamily family);
QStringList carrierChannelItems();

// The entry of a "%ddB" list (send power, attenuator) that a script's text names: "-6dB", "-6"
// or "6" name "-6dB" (letter case of "dB" free); nothing else (no blank, no sign but one minus,
// no decimals) names any entry.
std::optional<int> dbEntryOf(const QStringList& items, const QString& text);
// Whether text names an attenuator entry of some model family: what can be checked before the
// connected model is known.
bool namesSomeAttenuation(const QString& text);

// Language identifiers the explanation file and the page follow.
inline constexpr int kLangSimplifiedChinese = 2052;
inline constexpr int kLangTraditionalChinese = 1028;
inline constexpr int kLangEnglish = 1033;
// "Q730A_chs.dat" ... "Q730B_eng.dat": the family, then _cht for 1028, _eng for 1033 and _chs
// for any other identifier.
QString explanationFileName(RfFamily family, int languageId);

// An explanation file's lines, read through the guarded reader and split as every text file of
// Doc/ is (TextFile::decodeLines).
TextFile::Lines readExplanationFile(const QString& path);

}  // namespace orvel
