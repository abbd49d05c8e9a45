/*
 * Compares the settings file delivered with the program with the emulator's default options, so
 * that the two cannot drift apart unnoticed. The emulator is never started: its options are only a
 * source of expected values. Single entries are compared first, then the typed values that
 * Settings::load makes of the same file.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "foundation/Settings.h"
#include "sim/Emulator.h"

namespace {

// The sysit.cfg shipped with the program, as kept in the source tree.
QString shippedFile() {
    // The path is built from this source file's location at compile time, so the test needs the
    // source tree at run time.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
           QStringLiteral("/../../resources/runtime/Ini/sysit.cfg");
}

// A new user connects to the emulator's defaults without editing anything.
TEST(CoreShippedSettings, MatchTheEmulatorsDefaults) {
    const QString file = shippedFile();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const orvel::sim::EmulatorOptions emulator;
    const auto read = [&](const char* key) { return Settings::readSetting(file, key); };
    EXPECT_EQ(read(Settings::kPortType), "TCP");
    EXPECT_EQ(read(Settings::kHostName), QString::fromStdString(emulator.bind));
    EXPECT_EQ(Settings::toNumber(read(Settings::kTcpPort)), emulator.tcpPort);
    EXPECT_EQ(Settings::toNumber(read(Settings::kUdpPort)), emulator.udpPort);
    EXPECT_EQ(Settings::toNumber(read(Settings::kComBaud)), emulator.baud);
    EXPECT_EQ(Settings::toNumber(read(Settings::kComAddr)), emulator.busAddress);
    EXPECT_EQ(read(Settings::kComNumber), "COM1");

    const Settings::Values v = Settings::load(file);
    EXPECT_EQ(v.testLevel, 0);
    EXPECT_EQ(v.sendHeart, 1);
    EXPECT_EQ(v.heartInterval, 6000);
    EXPECT_EQ(v.recordTime, 5000);
    // sendHeart, clearTime and the beep pair differ here from what load gives without a file, so
    // these checks also prove that the entries are present.
    EXPECT_EQ(v.clearTime, -1);
    EXPECT_EQ(v.hostAddress, 0x7F000001u);
    EXPECT_EQ(v.beepFrequency, 1500);
    EXPECT_EQ(v.beepDuration, 1);
}

}  // namespace
