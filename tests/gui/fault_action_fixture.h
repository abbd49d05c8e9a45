// Shared by the fault-link tests of the configuration pages' commands: the operator's hands on
// the main window connected through a FaultLink (fault_link_fixture.h), a picture of everything
// a failed command could wrongly change (every box, list and check box of the window, its
// title, the connection, the settings file), and the run of one command with its bound.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "fault_link_fixture.h"

namespace faultaction_test {

using faultlink_test::FaultLink;
using faultlink_test::FaultLinkWindow;
using mainwin_test::logTexts;
using mainwin_test::rowColoured;

// Far beyond a few library time-outs of 1000 ms (the WiFi scan's is 3000 ms), even on a busy
// machine: a hang.
inline constexpr qint64 kActionBoundMs = 20000;

// The reader library's time-out, as a failure line carries it.
inline const QString kTimeoutReason = QStringLiteral(",[错误代码0x01,读写器应答超时]");

// The widget named name anywhere in root, or nullptr.
template <typename T = QWidget>
T* named(const QObject* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// A left click in the middle of a push button that the operator sees and can use.
inline void press(const QObject* root, const char* name) {
    auto* button = named<QPushButton>(root, name);
    QVERIFY2(button != nullptr, name);
    QVERIFY2(button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Replaces an edit's text by typing: backspaces from its end (some boxes take no select-all),
// then the characters.
inline void type(const QObject* root, const char* name, const QString& text) {
    auto* edit = named<QLineEdit>(root, name);
    QVERIFY2(edit != nullptr && edit->isEnabled(), name);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype i = edit->text().size(); i > 0; --i) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

// Picks an entry of a list with the keyboard, from its first entry down.
inline void choose(const QObject* root, const char* name, int index) {
    auto* combo = named<QComboBox>(root, name);
    QVERIFY2(combo != nullptr && combo->isEnabled(), name);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
    QCOMPARE(combo->currentIndex(), index);
}

// Clicks a check box on its indicator until it shows on.
inline void tick(const QObject* root, const char* name, bool on) {
    auto* box = named<QCheckBox>(root, name);
    QVERIFY2(box != nullptr && box->isEnabled(), name);
    if (box->isChecked() != on) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }
    QCOMPARE(box->isChecked(), on);
}

// A widget's place in the window by the names of it and its parents.
inline QString pathOf(const QObject* o, const QObject* root) {
    QStringList names;
    for (; o != nullptr && o != root; o = o->parent()) {
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
    }
    return names.join(QLatin1Char('/'));
}

// What a failed command must leave as it was: each box's text, each list's entries and
// selection, each check box and radio, which groups are shown, the window's title, the connection
// and the settings file.
inline QStringList windowPicture(const FaultLinkWindow& env) {
    QStringList out;
    const QWidget* w = env.window.get();
    out << QStringLiteral("title: ") + w->windowTitle();
    out << QStringLiteral("connected: %1").arg(ReaderConnection::instance().isConnected());
    for (const QLineEdit* e : w->findChildren<QLineEdit*>()) {
        out << pathOf(e, w) + QStringLiteral(": ") + e->text();
    }
    for (const QComboBox* c : w->findChildren<QComboBox*>()) {
        out << pathOf(c, w) + QStringLiteral(": %1 of %2 %3")
                                  .arg(c->currentIndex())
                                  .arg(c->count())
                                  .arg(c->currentText());
    }
    for (const QGroupBox* g : w->findChildren<QGroupBox*>()) {
        out << pathOf(g, w) + QStringLiteral(": shown %1").arg(!g->isHidden());
    }
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->isCheckable()) {
            out << pathOf(b, w) + QStringLiteral(": %1").arg(b->isChecked());
        }
    }
    QFile settings(env.folder() + QStringLiteral("Ini/sysit.cfg"));
    if (!settings.open(QIODevice::ReadOnly)) {
        out << QStringLiteral("settings: (none)");
    }
    for (const QByteArray& line : settings.readAll().split('\n')) {
        out << QStringLiteral("settings: ") + QString::fromUtf8(line.trimmed());
    }
    return out;
}

// The entries of after that differ from before, for a failure message.
inline QString changes(const QStringList& before, const QStringList& after) {
    QStringList out;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        const QString b = i < before.size() ? before[i] : QString();
        const QString a = i < after.size() ? after[i] : QString();
        if (a != b) {
            out << b + QStringLiteral(" -> ") + a;
        }
    }
    return out.join(QStringLiteral("; "));
}

// Runs act and returns the log lines it wrote; fails the test when it took longer than the bound.
inline QStringList timedLines(const std::function<void()>& act, const QByteArray& what) {
    const int row = OperationLog::instance().rowCount();
    QElapsedTimer took;
    took.start();
    act();
    const qint64 ms = took.elapsed();
    [&] { QVERIFY2(ms < kActionBoundMs, what + " took " + QByteArray::number(ms) + " ms"); }();
    return logTexts().mid(row);
}

// Whether every line from row on is a normal line.
inline bool allNormalFrom(int row) {
    for (int i = row; i < OperationLog::instance().rowCount(); ++i) {
        if (rowColoured(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace faultaction_test
