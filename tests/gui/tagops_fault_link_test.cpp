// Every tag dialog's call through a link that misbehaves (tests/support/core/FaultLink), over TCP,
// UDP and a pty: a stalled, dropped or corrupted link ends the press in the dialog's one failure
// line, the library's time-out, with the dialog still open; once the link is sound the same press
// reaches the reader again.
#include <QtTest>
#include <memory>

#include "core/FakePrompts.h"
#include "core/FaultLink.h"
#include "tagops_cases.h"

using namespace tagops_test;
using orvel::test::FaultLink;
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;

Q_DECLARE_METATYPE(orvel::test::FaultLink::Transport)

class TagFaultLinkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
    std::unique_ptr<FaultLink> m_link;
    ReaderHandle m_handle = VELT_INVALID_HANDLE;
    orvel::test::FakePrompts m_prompts;

    bool connect(Transport transport) {
        orvel::sim::EmulatorOptions o;
        o.tcpPort = transport == Transport::Tcp ? 0 : -1;
        o.udpPort = transport == Transport::Udp ? 0 : -1;
        o.pty = transport == Transport::Pty;
        o.baud = 115200;
        o.tags = 4;
        o.seed = 7;
        m_emulator = std::make_unique<orvel::sim::Emulator>(o);
        if (!m_emulator->start()) {
            return false;
        }
        m_link = std::make_unique<FaultLink>(transport, *m_emulator);
        if (!m_link->listening() || !m_link->initHandle(&m_handle) || !VELT_Open(m_handle)) {
            return false;
        }
        ReaderConnection::instance().setHandle(m_handle);
        OperationLog::instance().clear();
        return true;
    }

private Q_SLOTS:
    void cleanup() {
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        if (m_handle != VELT_INVALID_HANDLE) {
            VELT_Close(m_handle);
            m_handle = VELT_INVALID_HANDLE;
        }
        m_link.reset();
        m_emulator.reset();
        m_prompts.clear();
    }

    void pressThroughAFaultyLink_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("index");
        for (const Transport t : {Transport::Tcp, Transport::Udp, Transport::Pty}) {
            for (size_t i = 0; i < cases().size(); ++i) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
                    QString::fromLatin1(FaultLink::name(t)), QString::fromLatin1(cases()[i].name))))
                    << t << static_cast<int>(i);
            }
        }
    }

    void pressThroughAFaultyLink() {
        QFETCH(Transport, transport);
        QFETCH(int, index);
        const Case& c = cases()[static_cast<size_t>(index)];
        QVERIFY(connect(transport));
        // One fault per dialog, in turn over the cases.
        const Fault faults[] = {Fault::Stall, Fault::Drop, Fault::Corrupt};
        const Fault fault = faults[size_t(index) % 3];
        auto dlg = c.make();
        dlg->show();
        m_link->setFault(fault);
        click(dlg.get(), c.button);
        QCOMPARE(OperationLog::instance().rowCount(), 1);
        QVERIFY(lastLineIsFailure());
        QVERIFY2(lastLine().startsWith(Text(c.failedText) + QStringLiteral(",[错误代码0x01,")),
                 qPrintable(lastLine()));
        QVERIFY(dlg->isVisible());

        // Sound again (a stall's late reply is not taken for the next one): the reader's own
        // answer, a success or, for a tag it does not have, "标签不存在".
        m_link->setFault(Fault::None);
        click(dlg.get(), c.button);
        QCOMPARE(OperationLog::instance().rowCount(), 2);
        QVERIFY2(
            !lastLineIsFailure() || lastLine() == failureLine(c.failedText, 0x05, "标签不存在"),
            qPrintable(lastLine()));
    }
};

QTEST_MAIN(TagFaultLinkTest)
#include "tagops_fault_link_test.moc"
