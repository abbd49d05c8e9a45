// The configuration pages' queries through a link that misbehaves (tests/support/core/FaultLink),
// over TCP, UDP and a pty, as the operator makes them (a tab click, a query button): a stalled,
// dropped or corrupted link ends the query in its failure line, the library's time-out, within a
// bound; once the link is sound the same action succeeds, the page as usable as before.
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "fault_link_fixture.h"

using namespace mainwin_test;
using faultlink_test::FaultLink;
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;

namespace {

// Far beyond a few library time-outs of 1000 ms, even on a busy machine: a hang.
constexpr qint64 kActionBoundMs = 20000;

struct PageQuery {
    const char* name;
    std::function<void(faultlink_test::FaultLinkWindow&)> prepare;  // on a sound link
    std::function<void(faultlink_test::FaultLinkWindow&)> act;
    const char* failure;  // the start of the failure line, with the time-out's code
    const char* success;  // a line of the action on a sound link
};

void pressButton(COrvelDlg* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(b != nullptr && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

const std::vector<PageQuery>& queries() {
    // A tab's query runs when the tab is chosen: the help tab first, so that the click changes it.
    static const std::vector<PageQuery> all = {
        {"communication page", [](auto& env) { env.clickTab(COrvelDlg::TabHelp); },
         [](auto& env) { env.clickTab(COrvelDlg::TabCommunication); },
         "串口速率查询操作失败,[错误代码0x01,", "串口速率查询成功"},
        {"RF page", [](auto& env) { env.clickTab(COrvelDlg::TabHelp); },
         [](auto& env) { env.clickTab(COrvelDlg::TabRf); }, "射频配置查询操作失败,[错误代码0x01,",
         "射频配置查询操作成功"},
        {"system page", [](auto& env) { env.clickTab(COrvelDlg::TabHelp); },
         [](auto& env) {
             // The identity query runs on its worker; its end line closes it.
             const QString done = QStringLiteral("系统配置参数查询完成");
             const auto count = [&] { return logTexts().count(done); };
             const qsizetype before = count();
             env.clickTab(COrvelDlg::TabSystem);
             QVERIFY2(QTest::qWaitFor([&] { return count() > before; }, int(kActionBoundMs)),
                      "waited for the identity query's end");
         },
         "查询读写器名称操作失败,[错误代码0x01,", "系统配置参数查询完成"},
        {"read-parameter page", [](auto& env) { env.clickTab(COrvelDlg::TabHelp); },
         [](auto& env) { env.clickTab(COrvelDlg::TabReadParameters); },
         "查询是否启用标签过滤失败,[错误代码0x01,", "查询是否启用标签过滤成功"},
        {"application page, input query",
         [](auto& env) { env.clickTab(COrvelDlg::TabApplication); },
         [](auto& env) { pressButton(env.window.get(), "inputQueryButton"); },
         "查询操作失败,[错误代码0x01,", "查询操作成功"},
    };
    return all;
}

// The log's lines from row on.
QStringList linesFrom(int row) {
    return logTexts().mid(row);
}

}  // namespace

class ConfigFaultLinkTest : public QObject {
    Q_OBJECT

private:
    faultlink_test::FaultLinkWindow m_env;
    orvel::test::FakePrompts m_prompts;

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }
    void cleanupTestCase() { WindowMessenger::shutdown(); }
    void cleanup() { m_env.reset(); }

    void queryThroughAFaultyLink_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("query");
        for (const Transport t : {Transport::Tcp, Transport::Udp, Transport::Pty}) {
            for (size_t i = 0; i < queries().size(); ++i) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
                    QString::fromLatin1(FaultLink::name(t)), QString::fromUtf8(queries()[i].name))))
                    << t << int(i);
            }
        }
    }

    void queryThroughAFaultyLink() {
        QFETCH(Transport, transport);
        QFETCH(int, query);
        const PageQuery& q = queries()[size_t(query)];
        QVERIFY(m_env.connect(transport, orvel::sim::EmulatorOptions{}));
        for (const Fault fault : {Fault::Stall, Fault::Drop, Fault::Corrupt}) {
            const QByteArray what = FaultLink::name(fault);
            q.prepare(m_env);
            m_env.link->setFault(fault);
            int row = OperationLog::instance().rowCount();
            QElapsedTimer took;
            took.start();
            q.act(m_env);
            QVERIFY2(took.elapsed() < kActionBoundMs, what);
            const QStringList failed = linesFrom(row);
            QVERIFY2(!failed.isEmpty() && failed.first().startsWith(QString::fromUtf8(q.failure)),
                     qPrintable(what + ": " + failed.join(QLatin1Char('|'))));
            QVERIFY2(rowColoured(row), what);

            // The link sound again (what a stall held arrives now, late): the same action works.
            m_env.link->setFault(Fault::None);
            q.prepare(m_env);
            row = OperationLog::instance().rowCount();
            q.act(m_env);
            const QStringList again = linesFrom(row);
            QVERIFY2(again.contains(QString::fromUtf8(q.success)),
                     qPrintable(what + ": " + again.join(QLatin1Char('|'))));
            for (int i = 0; i < again.size(); ++i) {
                QVERIFY2(!rowColoured(row + i), qPrintable(what + ": " + again[i]));
            }
            QVERIFY(ReaderConnection::instance().isConnected());
        }
    }
};

QTEST_MAIN(ConfigFaultLinkTest)
#include "config_fault_link_test.moc"
