#include "readerconfig/RfParameters.h"

#include "foundation/TextFile.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

constexpr int kAttenuatorEntriesA = 8;
constexpr int kAttenuatorEntriesB = 16;

int attenuatorEntries(RfFamily family) {
    return family == RfFamily::A ? kAttenuatorEntriesA : kAttenuatorEntriesB;
}

// The bound is exclusive: with 4 entries, 3 passes while 4 and -1 give nullopt.
std::optional<int> indexIn(int value, int entries) {
    if (value < 0 || value >= entries) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

RfFamily rfFamilyOf(int modelCode) {
    switch (modelCode) {
        case 0:  // Q730A
        case 3:  // Q730AG
        case 4:  // Q730AC
        case 5:  // Q730AW
            return RfFamily::A;
        default:
            return RfFamily::B;
    }
}

RfParts rfPartsOf(int mode) {
    switch (mode) {
        case RfChangeAll:
            return {true, true, true};
        case RfChangeGain:
            return {true, false, false};
        case RfChangePower:
            return {false, true, false};
        case RfChangeAttenuator:
            return {false, false, true};
        default:
            return {};
    }
}

RfBlock makeRfBlock(int mode, int gainIndex, int powerIndex, int attenuatorIndex) {
    const RfParts parts = rfPartsOf(mode);
    // Starts as all zeros, which is what unchanged parts and the unused bytes must hold. A part's
    // flag and value lie four bytes apart: 0 and 4, 1 and 5, 2 and 6.
    RfBlock block{};
    if (parts.gain) {
        block[0] = kRfChange;
        // List entry 0 is sent as 2 and entry 1 as 3; gainIndexOfCode takes the same offset off
        // again.
        block[4] = static_cast<uint8_t>(gainIndex + kGainCodeHigh);
    }
    if (parts.power) {
        block[1] = kRfChange;
        block[5] = static_cast<uint8_t>(powerIndex);
    }
    if (parts.attenuator) {
        block[2] = kRfChange;
        block[6] = static_cast<uint8_t>(attenuatorIndex);
    }
    return block;
}

int rfSetMode(int testLevel, int listMode) {
    return testLevel == 0 || testLevel == 2 ? RfChangeAttenuator : listMode;
}

bool rfQueriesCarrier(int testLevel) {
    return testLevel == 1 || testLevel == 2;
}

std::optional<int> gainIndexOfCode(int gainCode) {
    // Code 3 gives entry 1; code 1 gives -1, which indexIn turns into nullopt.
    return indexIn(gainCode - kGainCodeHigh, 2);
}

std::optional<int> sendPowerIndexOf(int value) {
    return indexIn(value, kSendPowerEntries);
}

std::optional<int> attenuatorIndexOf(RfFamily family, int value) {
    // The same value can pass for one family only: 8 is past the last A entry, 7, but selects
    // -16dB for B.
    return indexIn(value, attenuatorEntries(family));
}

std::optional<int> carrierIndexOf(int value) {
    return indexIn(value, kCarrierChannels);
}

QStringList powerConfigItems() {
    // The order must follow RfMode, since an entry's position is the mode.
    return {Text(IDS_CHANGE_ALL_PARAMS), Text(IDS_CHANGE_PA_GAIN), Text(IDS_CHANGE_SEND_POWER),
            Text(IDS_CHANGE_ATTENUATION)};
}

QStringList gainItems() {
    // High gain must come first, because position 0 stands for code 2.
    return {Text(IDS_HIGH_GAIN), Text(IDS_LOW_GAIN)};
}

QStringList sendPowerItems() {
    return {Text(IDS_POWER_MINUS_18DB), Text(IDS_POWER_MINUS_12DB), Text(IDS_POWER_MINUS_6DB),
            Text(IDS_POWER_0DB)};
}

QStringList attenuatorItems(RfFamily family) {
    const int step = family == RfFamily::A ? 1 : 2;
    QStringList items;
    for (int i = 0; i < attenuatorEntries(family); ++i) {
        // Entry 3 reads "-3dB" for family A and "-6dB" for B; entry 0 reads "0dB" for both.
        items.append(QString::asprintf("%ddB", -step * i));
    }
    return items;
}

QStringList carrierChannelItems() {
    QStringList items;
    for (int i = 0; i < kCarrierChannels; ++i) {
        // The last entry, 23, reads 2405 + 5 * 23 = "2520M".
        items.append(QString::asprintf("%dM", kFirstChannelMHz + kChannelStepMHz * i));
    }
    return items;
}

QString explanationFileName(RfFamily family, int languageId) {
    QString name = family == RfFamily::A ? QStringLiteral("Q730A") : QStringLiteral("Q730B");
    if (languageId == kLangTraditionalChinese) {
        name += QStringLiteral("_cht.dat");
    } else if (languageId == kLangEnglish) {
        name += QStringLiteral("_eng.dat");
    } else {
        name += QStringLiteral("_chs.dat");
    }
    return name;
}

TextFile::Lines readExplanationFile(const QString& path) {
    return TextFile::readLines(path, GuardedFile::Kind::Explanation);
}

std::optional<int> dbEntryOf(const QStringList& items, const QString& text) {
    QString value = text;
    if (value.endsWith(QLatin1String("db"), Qt::CaseInsensitive)) {
        value.chop(2);
    }
    if (value.startsWith(QLatin1Char('-'))) {
        value.remove(0, 1);
    }
    if (value.isEmpty() || value.size() > 3) {
        return std::nullopt;
    }
    int number = 0;
    for (const QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        number = number * 10 + (c.unicode() - '0');
    }
    const qsizetype at = items.indexOf(QStringLiteral("%1dB").arg(-number));
    return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

bool namesSomeAttenuation(const QString& text) {
    return dbEntryOf(attenuatorItems(RfFamily::A), text) ||
           dbEntryOf(attenuatorItems(RfFamily::B), text);
}

}  // namespace orvel
