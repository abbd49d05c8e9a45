// Language packs are checked whole before the translator sees them: a damaged pack is refused
// (and the language falls back as for a pack that does not load) instead of crashing the first
// look-up that reaches the damage.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTranslator>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "core/FakePrompts.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/LanguagePack.h"
#include "foundation/LanguageTable.h"
#include "foundation/TextIds.h"
#include "foundation/Texts.h"

namespace {

QString shippedPack(const char* name) {
    return AppFolders::executableFolder() + QStringLiteral("Lang/") + QLatin1String(name) +
           QStringLiteral(".qm");
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

uint32_t read32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void write32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char(v >> (24 - 8 * i));
    }
}

// Where a block's header starts (its tag byte), or -1.
qsizetype blockAt(const QByteArray& pack, uint8_t tag) {
    qsizetype pos = 16;
    while (pos + 5 <= pack.size()) {
        if (uint8_t(pack[pos]) == tag) {
            return pos;
        }
        pos += 5 + qsizetype(read32(pack, pos + 1));
    }
    return -1;
}

constexpr uint8_t kHashes = 0x42, kMessages = 0x69, kNumerusRules = 0x88;

// Every text of the table, looked up: with a pack that passed the check, no look-up may read
// outside it (the sanitizer build sees any that does).
void lookUpEverything(const QByteArray& pack) {
    QTranslator translator;
    if (!translator.load(reinterpret_cast<const uchar*>(pack.constData()), int(pack.size()))) {
        return;
    }
    for (int id = 0; id < 5000; ++id) {
        translator.translate(kLanguageContext, QByteArray::number(id).constData());
    }
    translator.translate(kLanguageContext, "1005", "with a comment", 3);
}

class LanguagePacks : public ::testing::Test {
protected:
    void SetUp() override {
        AppFolders::setProgramFolder(folder());
        LanguageTable::instance().reset();
        english = bytesOf(shippedPack("en_US"));
        ASSERT_GT(english.size(), 1000);
    }
    void TearDown() override {
        LanguageTable::instance().reset();
        AppFolders::reset();
    }
    QString folder() const { return QString::fromStdString(m_home.str()) + QLatin1Char('/'); }
    QString lang() const { return folder() + QStringLiteral("Lang/"); }
    void putBytes(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(lang());
        QFile f(lang() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray english;
    orvel::test::ScopedTempDir m_home;
    orvel::test::FakePrompts m_prompts;
};

TEST_F(LanguagePacks, ShippedPacksPassTheCheck) {
    for (const char* name : {"en_US", "zh_TW", "qtbase_zh_CN", "qtbase_zh_TW"}) {
        if (!QFile::exists(shippedPack(name))) {
            continue;  // Qt's own packs are there only when Qt's translations are installed
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(LanguagePack::check(bytesOf(shippedPack(name))), QString());
    }
}

// One damage per row, each of a kind the translator does not check: each is refused with its
// reason, and loading it leaves the texts as they were.
TEST_F(LanguagePacks, DamagedPacksAreRefusedWithTheirReason) {
    const qsizetype messages = blockAt(english, kMessages);
    const qsizetype hashes = blockAt(english, kHashes);
    ASSERT_GT(messages, 0);
    ASSERT_GT(hashes, 0);
    // The first context length of a message (tag 7, then the length of "Texts"), as in the
    // reported pack where one byte of it went from 0x00 to 0x5E.
    const qsizetype context = english.indexOf(QByteArray("\x07\x00\x00\x00\x05Texts", 10));
    ASSERT_GT(context, messages);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* reason;  // how the reason starts
    };
    const std::vector<Case> cases = {
        {"a context length's high byte 0x5E", [&](QByteArray& p) { p[context + 1] = 0x5E; },
         "message field longer than its block"},
        {"a translation of an odd length",
         [&](QByteArray& p) {
             const qsizetype t = p.indexOf('\x03', messages + 5);
             write32(p, t + 1, read32(p, t + 1) | 1);
         },
         "translation of an odd number of bytes"},
        {"a hash entry beyond the messages",
         [&](QByteArray& p) { write32(p, hashes + 5 + 4, 0x7fffffff); },
         "hash entry pointing at no message"},
        {"a hash entry into the middle of a message",
         [&](QByteArray& p) { write32(p, hashes + 5 + 4, read32(p, hashes + 5 + 4) + 1); },
         "hash entry pointing at no message"},
        {"hashes out of order", [&](QByteArray& p) { write32(p, hashes + 5, 0xffffffff); },
         "hash table out of order"},
        {"a block longer than the file",
         [&](QByteArray& p) { write32(p, messages + 1, read32(p, messages + 1) + 100000); },
         "block longer than the file"},
        {"cut in the messages", [&](QByteArray& p) { p.truncate(messages + 5 + 100); },
         "block longer than the file"},
        {"cut in a block header", [&](QByteArray& p) { p.truncate(p.size() - 5); },
         "block header cut short"},
        {"garbage after the blocks", [&](QByteArray& p) { p.append("\x69\x00", 2); },
         "block header cut short"},
        {"the mark changed", [&](QByteArray& p) { p[3] = 0; }, "not a language pack"},
        {"an unknown block",
         [&](QByteArray& p) { p.append(QByteArray("\x11\x00\x00\x00\x01x", 6)); }, "unknown block"},
        {"a block given twice",
         [&](QByteArray& p) { p.append(QByteArray("\x88\x00\x00\x00\x02\x01\x01", 7)); },
         "block given twice"},
        {"an empty block", [&](QByteArray& p) { p.append(QByteArray("\x2f\x00\x00\x00\x00", 5)); },
         "empty block"},
        {"a context table of no buckets",
         [&](QByteArray& p) { p.append(QByteArray("\x2f\x00\x00\x00\x02\x00\x00", 7)); },
         "context table of no buckets"},
        {"a context chain beyond its table",
         [&](QByteArray& p) {
             p.append(QByteArray("\x2f\x00\x00\x00\x05\x00\x01\x00\x09\x00", 10));
         },
         "context chain beyond its block"},
        {"a dependency on another file",
         [&](QByteArray& p) {
             p.append(QByteArray("\x96\x00\x00\x00\x08\x00\x00\x00\x04\x00q\x00t", 13));
         },
         "pack that loads other files"},
        {"a plural rule without its operand",
         [&](QByteArray& p) {
             const qsizetype r = blockAt(p, kNumerusRules);
             p.truncate(r);
             p.append(QByteArray("\x88\x00\x00\x00\x03\x01\x01\xfd", 8));
         },
         "plural rule ends in a joint"},
    };
    clearLanguageTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pack = english;
        c.damage(pack);
        ASSERT_NE(pack, english);
        EXPECT_TRUE(LanguagePack::check(pack).startsWith(QLatin1String(c.reason)))
            << LanguagePack::check(pack).toStdString();
        putBytes(QStringLiteral("damaged.qm"), pack);
        QString why;
        EXPECT_FALSE(loadLanguageFile(lang() + QStringLiteral("damaged.qm"), &why));
        EXPECT_TRUE(why.startsWith(lang() + QStringLiteral("damaged.qm: "))) << why.toStdString();
        EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));
    }
}

// The reported case: English chosen, its pack damaged. Start-up falls back to the locale's
// language and then to simplified Chinese, and every text can be shown.
TEST_F(LanguagePacks, ADamagedPackFallsBackAsAPackThatDoesNotLoad) {
    QByteArray pack = english;
    const qsizetype context = pack.indexOf(QByteArray("\x07\x00\x00\x00\x05Texts", 10));
    ASSERT_GT(context, 0);
    pack[context + 1] = 0x5E;
    putBytes(QStringLiteral("en_US.qm"), pack);
    putBytes(QStringLiteral("zh_TW.qm"), bytesOf(shippedPack("zh_TW")));
    LanguageTable& table = LanguageTable::instance();
    table.scanFolder(lang());

    // The locale's language loads: it is taken.
    table.setCurrent(LanguageTable::kEnglish);
    table.apply(LanguageTable::localeOf(LanguageTable::kTraditionalChinese));
    EXPECT_EQ(table.current(), LanguageTable::kTraditionalChinese);
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("開啟連線"));

    // The locale is English too: simplified Chinese.
    table.setCurrent(LanguageTable::kEnglish);
    table.apply(LanguageTable::localeOf(LanguageTable::kEnglish));
    EXPECT_EQ(table.current(), LanguageTable::kSimplifiedChinese);
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));
    for (int id = 0; id < 5000; ++id) {
        Text(id);  // the look-up that crashed was 2033's
    }
    EXPECT_FALSE(Text(2033).isEmpty());
}

// Random damage, as a hand-made pass found it: forty changed bytes in each of many copies. Each
// copy is refused, or it passes and every look-up stays inside it.
TEST_F(LanguagePacks, RandomlyDamagedPacksNeverReadOutside) {
    std::mt19937 random(20270102);
    int refused = 0;
    constexpr int kCopies = 300;
    for (int copy = 0; copy < kCopies; ++copy) {
        QByteArray pack = english;
        for (int change = 0; change < 40; ++change) {
            pack[std::uniform_int_distribution<qsizetype>(0, pack.size() - 1)(random)] =
                char(random());
        }
        if (!LanguagePack::check(pack).isEmpty()) {
            ++refused;
            continue;
        }
        lookUpEverything(pack);
    }
    // Forty changes nearly always reach a length or an offset.
    EXPECT_GT(refused, kCopies / 2);
}

}  // namespace
