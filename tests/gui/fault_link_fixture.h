// The main window connected, as the operator connects it, to an emulated reader through a
// FaultLink (tests/support/core/FaultLink) over TCP, UDP or a pty: a program folder of its own
// whose settings point at the link, the port radio, the serial path typed in, "打开连接".
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <string>

#include "core/FaultLink.h"
#include "mainwin_fixture.h"

Q_DECLARE_METATYPE(orvel::test::FaultLink::Transport)

namespace faultlink_test {

using namespace mainwin_test;
using orvel::test::FaultLink;

class FaultLinkWindow {
public:
    orvel::test::ScopedTempDir home;
    std::unique_ptr<orvel::sim::Emulator> emulator;
    std::unique_ptr<FaultLink> link;
    std::unique_ptr<COrvelDlg> window;

    QString folder() const { return QString::fromStdString(home.str()) + QLatin1Char('/'); }

    // A fresh reader with these options behind a fresh link, and the window connected to it.
    bool connect(FaultLink::Transport transport, orvel::sim::EmulatorOptions o) {
        QDir().mkpath(folder() + QStringLiteral("Ini"));
        AppFolders::setProgramFolder(folder());
        ReaderConnection::instance().setProgramFolder(folder());
        orvel::test::seedShippedDocs(folder());
        o.tcpPort = transport == FaultLink::Transport::Tcp ? 0 : -1;
        o.udpPort = transport == FaultLink::Transport::Udp ? 0 : -1;
        o.pty = transport == FaultLink::Transport::Pty;
        o.baud = 115200;
        emulator = std::make_unique<orvel::sim::Emulator>(o);
        std::string why;
        if (!emulator->start(&why)) {
            qWarning("emulator: %s", why.c_str());
            return false;
        }
        link = std::make_unique<FaultLink>(transport, *emulator);
        if (!link->listening()) {
            return false;
        }
        write(Settings::kTcpPort, QString::number(link->port()));
        write(Settings::kUdpPort, QString::number(link->port()));
        write(Settings::kHostName, QStringLiteral("127.0.0.1"));
        write(Settings::kComAddr, QStringLiteral("0"));
        write(Settings::kComBaud, QStringLiteral("115200"));
        window = std::make_unique<COrvelDlg>();
        window->show();
        const int radio = transport == FaultLink::Transport::Tcp   ? kTcp
                          : transport == FaultLink::Transport::Udp ? kUdp
                                                                   : kCom;
        selectPort(window.get(), radio);
        if (transport == FaultLink::Transport::Pty) {
            auto* box = findControl<QComboBox>(window.get(), kComPort);
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), QString::fromStdString(link->path()));
        }
        click(window.get(), kOpen);
        if (!ReaderConnection::instance().isConnected()) {
            qWarning("not connected: %s", qPrintable(logTexts().join(QLatin1Char('|'))));
            return false;
        }
        OperationLog::instance().clear();
        return true;
    }

    // The window first, then the link and the reader it used.
    void reset() {
        if (link) {
            link->setFault(FaultLink::Fault::None);
        }
        window.reset();
        link.reset();
        emulator.reset();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        ReaderConnection::instance().setBusy(0);
        WindowMessenger::processPending();
    }

    void clickTab(int tab) {
        QTabBar* bar = tabBar(window.get());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();  // the click handler runs after the selection
    }

private:
    void write(const char* key, const QString& value) const {
        Settings::writeSetting(folder() + QStringLiteral("Ini/sysit.cfg"), QString::fromLatin1(key),
                               value);
    }
};

}  // namespace faultlink_test
