// Shared by the main-window tests: a program folder of its own with a settings file that points
// at an emulated reader (TCP, UDP and a pty on loopback), scripted prompts, a recording beeper,
// and helpers for the window's controls and the operation log.
#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>
#include <memory>
#include <string>

#include "connection/ConnectProcedure.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/ui/CConnectingDlg.h"
#include "core/FakePrompts.h"
#include "core/RecordingBeeper.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "gui/GuiTestSupport.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "sim/Emulator.h"

namespace mainwin_test {

using orvel::test::findControl;

// Control numbers of the main window.
enum Id : int {
    kTcp = 1004,
    kUdp = 1416,
    kCom = 1003,
    kUsb = 1181,
    kIp = 1075,
    kComPort = 1072,
    kOpen = 1006,
    kClose = 1007,
    kExit = 1089,
    kBeep = 1073,
    kRecord = 1074,
    kLog = 1169,
    kClearLog = 1189,
};

struct Env {
    orvel::test::ScopedTempDir home;
    std::unique_ptr<orvel::sim::Emulator> emulator;
    orvel::test::FakePrompts prompts;
    orvel::test::RecordingBeeper beeper;

    QString folder() const { return QString::fromStdString(home.str()) + QLatin1Char('/'); }
    QString settingsPath() const { return folder() + QStringLiteral("Ini/sysit.cfg"); }

    // Starts the emulator and writes a settings file pointing at it.
    bool start(const std::string& model = "Q730BW") {
        QDir().mkpath(folder() + QStringLiteral("Ini"));
        AppFolders::setProgramFolder(folder());
        ReaderConnection::instance().setProgramFolder(folder());
        orvel::test::seedShippedDocs(folder());
        orvel::sim::EmulatorOptions options;
        options.model = model;
        options.tcpPort = 0;
        options.udpPort = 0;
        options.pty = true;
        options.baud = 115200;
        options.reportRate = 20;
        emulator = std::make_unique<orvel::sim::Emulator>(options);
        std::string error;
        if (!emulator->start(&error)) {
            qWarning("emulator: %s", error.c_str());
            return false;
        }
        write(Settings::kTcpPort, QString::number(emulator->tcpPort()));
        write(Settings::kUdpPort, QString::number(emulator->udpPort()));
        write(Settings::kComAddr, QStringLiteral("0"));
        write(Settings::kComBaud, QStringLiteral("115200"));
        write(Settings::kHostName, QStringLiteral("127.0.0.1"));
        return true;
    }

    void write(const char* key, const QString& value) const {
        Settings::writeSetting(settingsPath(), QString::fromLatin1(key), value);
    }
    QString read(const char* key) const {
        return Settings::readSetting(settingsPath(), QString::fromLatin1(key));
    }
};

inline QStringList logTexts() {
    QStringList texts;
    for (const OperationLog::Row& row : OperationLog::instance().rows()) {
        texts << row.text;
    }
    return texts;
}

inline int countLines(const QString& text) {
    return static_cast<int>(logTexts().count(text));
}

inline bool rowColoured(int row) {
    return OperationLog::instance().rowColour(row) >= 0;
}

inline QTabBar* tabBar(COrvelDlg* w) {
    return w->findChild<QTabBar*>(QStringLiteral("tabBar"));
}

inline QStackedWidget* pageStack(COrvelDlg* w) {
    return w->findChild<QStackedWidget*>(QStringLiteral("pageStack"));
}

inline void click(COrvelDlg* w, int id) {
    auto* button = findControl<QAbstractButton>(w, id);
    QVERIFY2(button != nullptr, qPrintable(QStringLiteral("control %1").arg(id)));
    // A check box only takes clicks on its indicator and text, at its left.
    const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Selects one port radio by clicking it, as the operator does.
inline void selectPort(COrvelDlg* w, int radioId) {
    auto* radio = findControl<QRadioButton>(w, radioId);
    QVERIFY2(radio != nullptr && radio->isEnabled(), qPrintable(QString::number(radioId)));
    click(w, radioId);
    QVERIFY2(radio->isChecked(), qPrintable(QString::number(radioId)));
}

// Puts the panel's port choice (none for -1) where no click can: with the panel disabled while
// connected, or with no radio at all. Only for what the reconnection reads from the panel.
inline void forcePort(COrvelDlg* w, int radioId) {
    auto* group = findControl<QRadioButton>(w, kTcp)->group();
    QVERIFY(group != nullptr);
    group->setExclusive(false);
    for (int id : {kTcp, kUdp, kCom, kUsb}) {
        findControl<QRadioButton>(w, id)->setChecked(id == radioId);
    }
    group->setExclusive(true);
}

// The reconnection window while it is open, or nullptr.
inline CConnectingDlg* connectingWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<CConnectingDlg*>(w); dlg != nullptr && dlg->isVisible()) {
            return dlg;
        }
    }
    return nullptr;
}

// Runs step every 20 ms on the window thread (also inside nested modal loops) until it returns
// true or maxTicks ticks have passed.
inline QTimer* repeatUntil(QObject* context, std::function<bool()> step, int maxTicks = 1500) {
    auto* timer = new QTimer(context);
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [timer, step, ticks, maxTicks] {
        if (step() || ++*ticks >= maxTicks) {
            timer->stop();
        }
    });
    timer->start();
    return timer;
}

}  // namespace mainwin_test
