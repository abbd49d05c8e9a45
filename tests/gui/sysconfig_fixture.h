// Shared by the system page, RF page and parameter table tests: the main window at a chosen
// feature level over an emulated reader (TCP, UDP or a pty on loopback), and helpers that act on
// the pages' controls as a user does.
#pragma once

#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "mainwin_fixture.h"

namespace sysconfig_test {

using mainwin_test::Env;
using mainwin_test::kCom;
using mainwin_test::kComPort;
using mainwin_test::kOpen;
using mainwin_test::kTcp;
using mainwin_test::kUdp;
using mainwin_test::logTexts;

inline constexpr int kWaitMs = 10000;

// The widget of a page named name, or nullptr.
template <typename T = QWidget>
T* child(const QObject* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

// A left click in the middle of a push button.
inline void press(QPushButton* button) {
    QVERIFY(button != nullptr);
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Replaces an edit's text by typing: backspaces from its end (the hexadecimal boxes take no
// select-all), then the characters (keys for ASCII, the input method's commit for anything else,
// as a Chinese keyboard sends it).
inline void typeInto(QLineEdit* edit, const QString& text) {
    QVERIFY(edit != nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype i = edit->text().size(); i > 0; --i) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    QCOMPARE(edit->text(), QString());
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

// Picks an entry of a combo box with the keyboard, from its first entry down.
inline void choose(QComboBox* combo, int index) {
    QVERIFY(combo != nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
    QCOMPARE(combo->currentIndex(), index);
}

// The log lines that begin with text (failure lines carry the library's error after it).
inline int linesStartingWith(const QString& text) {
    int n = 0;
    for (const QString& line : logTexts()) {
        n += line.startsWith(text) ? 1 : 0;
    }
    return n;
}

inline bool rowIsFailure(int row) {
    return OperationLog::instance().rowColour(row) >= 0 &&
           OperationLog::instance().row(row).text.contains(QStringLiteral("错误代码"));
}

// A widget that counts its paint events.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Runs act (a press that waits on a reader that does not answer) and says whether, meanwhile,
// the window thread ran a timer, painted and served a sent call.
inline bool windowStaysAlive(const std::function<void()>& act, QString* why) {
    PaintCounter painted;
    painted.resize(40, 40);
    painted.show();
    if (!QTest::qWaitForWindowExposed(&painted)) {
        *why = QStringLiteral("the paint counter was never shown");
        return false;
    }
    const int paintsBefore = painted.paints;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        painted.update();
    });
    ticker.start(20);
    std::atomic<bool> sentServed{false};
    std::thread sender([&] { WindowMessenger::send([&] { sentServed = true; }); });
    act();
    const bool served = sentServed.load();
    const int ticksDuring = ticks;
    const int paintsDuring = painted.paints - paintsBefore;
    ticker.stop();
    // Never leave the sender blocked, whatever the outcome.
    const bool released = QTest::qWaitFor([&] { return sentServed.load(); }, kWaitMs);
    sender.join();
    if (!released) {
        *why = QStringLiteral("the sent call was never served");
    } else if (ticksDuring == 0) {
        *why = QStringLiteral("no timer ran during the press");
    } else if (paintsDuring == 0) {
        *why = QStringLiteral("nothing was painted during the press");
    } else if (!served) {
        *why = QStringLiteral("a sent call waited for the press");
    }
    return released && ticksDuring > 0 && paintsDuring > 0 && served;
}

// The main window at a feature level, over the emulator.
class WindowCase {
public:
    Env env;
    std::unique_ptr<COrvelDlg> window;

    bool startReader(const std::string& model = "Q730BW") {
        WindowMessenger::init();
        return env.start(model);
    }

    void makeWindow(int level) {
        Settings::setTestLevelOverride(level);
        window = std::make_unique<COrvelDlg>();
        window->show();
        Prompts::setInstance(&env.prompts);
        env.prompts.clear();
        OperationLog::instance().clear();
    }

    void closeWindow() {
        env.emulator->resumeAnswering();
        ReaderConnection::instance().setBusy(0);
        window.reset();
        WindowMessenger::processPending();
        Settings::setTestLevelOverride(std::nullopt);
    }

    // Opens the connection over radio (kTcp, kUdp or kCom) and empties the log.
    bool open(int radio) {
        mainwin_test::selectPort(window.get(), radio);
        if (radio == kCom) {
            mainwin_test::findControl<QComboBox>(window.get(), kComPort)
                ->setEditText(QString::fromStdString(env.emulator->ptyPath()));
        }
        mainwin_test::click(window.get(), kOpen);
        if (!ReaderConnection::instance().isConnected()) {
            qWarning("open failed: %s", qPrintable(logTexts().join('|')));
            return false;
        }
        OperationLog::instance().clear();
        return true;
    }

    void clickTab(int tab) {
        QTabBar* bar = mainwin_test::tabBar(window.get());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();  // the click handler runs after the selection
    }
};

}  // namespace sysconfig_test
