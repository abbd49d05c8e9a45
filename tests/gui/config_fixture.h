// Shared by the tests of the communication, application and read-parameter pages: the main
// window over an emulated reader (TCP, UDP and a pty on loopback), a library wrapper that records
// the configuration calls it forwards (and can replace one kind of reply the emulator never
// gives), and helpers to act on a page's controls as an operator does.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mainwin_fixture.h"

namespace config_test {

using namespace mainwin_test;
using Bytes = std::vector<uint8_t>;

// One configuration call as a page made it.
struct Call {
    std::string name;
    int code = -1;  // item code, parameter, port, op
    int start = -1;
    Bytes data;
};

class RecordingLibrary : public RfidApiLibrary {
public:
    RecordingLibrary() { ReaderLibrary::setInstance(this); }
    ~RecordingLibrary() override { ReaderLibrary::setInstance(nullptr); }

    // Replaces the reply of netParaQuery for one code: the bytes and the outcome.
    std::function<std::optional<Bytes>(u8 code)> netQueryReply;
    // Holds clearFlash back this long before it goes to the reader.
    std::atomic<int> clearDelayMs{0};

    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<Call> calls(const std::string& name) const {
        std::vector<Call> out;
        for (const Call& c : calls()) {
            if (c.name == name) {
                out.push_back(c);
            }
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    uint8_t parmOp(ReaderHandle h, u8 op, u8 start, u8 len, u8* buf, u8* bufLen) override {
        record({"parmOp", op, start, op == 1 ? Bytes(buf, buf + len) : Bytes{}});
        return RfidApiLibrary::parmOp(h, op, start, len, buf, bufLen);
    }
    uint8_t communicatParaQuery(ReaderHandle h, u8 code, u8* buf, u8* len) override {
        record({"communicatParaQuery", code, -1, {}});
        return RfidApiLibrary::communicatParaQuery(h, code, buf, len);
    }
    uint8_t communicatParaSet(ReaderHandle h, u8 code, const u8* data, u8 len) override {
        record({"communicatParaSet", code, -1, Bytes(data, data + len)});
        return RfidApiLibrary::communicatParaSet(h, code, data, len);
    }
    uint8_t netParaQuery(ReaderHandle h, u8 code, u8* buf, u8* len) override {
        record({"netParaQuery", code, -1, {}});
        if (netQueryReply) {
            if (std::optional<Bytes> reply = netQueryReply(code)) {
                std::copy(reply->begin(), reply->end(), buf);
                *len = static_cast<u8>(reply->size());
                return 1;
            }
        }
        return RfidApiLibrary::netParaQuery(h, code, buf, len);
    }
    uint8_t netParaSet(ReaderHandle h, u8 code, const u8* data, u8 len) override {
        record({"netParaSet", code, -1, Bytes(data, data + len)});
        return RfidApiLibrary::netParaSet(h, code, data, len);
    }
    uint8_t ioOperate(ReaderHandle h, u8 port, u8 action) override {
        record({"ioOperate", port, -1, Bytes{action}});
        return RfidApiLibrary::ioOperate(h, port, action);
    }
    uint8_t ioStateQuery(ReaderHandle h, u8* state) override {
        record({"ioStateQuery", -1, -1, {}});
        return RfidApiLibrary::ioStateQuery(h, state);
    }
    uint8_t yBuzzerQuery(ReaderHandle h, u8* on) override {
        record({"yBuzzerQuery", -1, -1, {}});
        return RfidApiLibrary::yBuzzerQuery(h, on);
    }
    uint8_t yBuzzerSet(ReaderHandle h, u8 on) override {
        record({"yBuzzerSet", on, -1, {}});
        return RfidApiLibrary::yBuzzerSet(h, on);
    }
    uint8_t rawSendData(ReaderHandle h, const u8* data, u8 len) override {
        record({"rawSendData", -1, -1, Bytes(data, data + len)});
        return RfidApiLibrary::rawSendData(h, data, len);
    }
    uint8_t tagOpParaQuery(ReaderHandle h, u8 param, u8* buf, u8* len) override {
        record({"tagOpParaQuery", param, -1, {}});
        return RfidApiLibrary::tagOpParaQuery(h, param, buf, len);
    }
    uint8_t tagOpParaSet(ReaderHandle h, u8 param, const u8* data, u8 len) override {
        record({"tagOpParaSet", param, -1, Bytes(data, data + len)});
        return RfidApiLibrary::tagOpParaSet(h, param, data, len);
    }
    uint8_t readerTimeQuery(ReaderHandle h, u8* buf, u8* len) override {
        record({"readerTimeQuery", -1, -1, {}});
        return RfidApiLibrary::readerTimeQuery(h, buf, len);
    }
    uint8_t setReaderTime(ReaderHandle h, const u8* clock, u8 len) override {
        record({"setReaderTime", -1, -1, Bytes(clock, clock + len)});
        return RfidApiLibrary::setReaderTime(h, clock, len);
    }
    uint8_t flashTotalCountQuery(ReaderHandle h, u8* buf, u8* len) override {
        record({"flashTotalCountQuery", -1, -1, {}});
        return RfidApiLibrary::flashTotalCountQuery(h, buf, len);
    }
    uint8_t flashDataQuery(ReaderHandle h, u8 cont, u8* buf, u8* len) override {
        record({"flashDataQuery", cont, -1, {}});
        return RfidApiLibrary::flashDataQuery(h, cont, buf, len);
    }
    uint8_t clearFlash(ReaderHandle h) override {
        record({"clearFlash", -1, -1, {}});
        if (clearDelayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(clearDelayMs.load()));
        }
        return RfidApiLibrary::clearFlash(h);
    }

private:
    void record(Call call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// The main window with its own emulated reader; one per test function.
class Harness {
public:
    Env env;
    std::unique_ptr<COrvelDlg> window;
    std::unique_ptr<RecordingLibrary> lib;

    bool start(const std::string& model) {
        if (!env.emulator && !env.start(model)) {
            return false;
        }
        env.emulator->setModel(model);
        lib = std::make_unique<RecordingLibrary>();
        Prompts::setInstance(&env.prompts);
        env.prompts.clear();
        window = std::make_unique<COrvelDlg>();
        window->show();
        OperationLog::instance().clear();
        return true;
    }

    void stop() {
        ReaderConnection::instance().setBusy(0);
        window.reset();
        WindowMessenger::processPending();
        lib.reset();
        Settings::setTestLevelOverride(std::nullopt);
    }

    // Opens the connection as the operator does: port radio, then the open button.
    bool open(int radioId) {
        selectPort(window.get(), radioId);
        if (radioId == kCom) {
            findControl<QComboBox>(window.get(), kComPort)
                ->setEditText(QString::fromStdString(env.emulator->ptyPath()));
        }
        click(window.get(), kOpen);
        const bool ok = ReaderConnection::instance().isConnected();
        OperationLog::instance().clear();
        lib->clear();
        return ok;
    }

    void clickTab(int tab) {
        QTabBar* bar = tabBar(window.get());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();  // the click handler runs after the selection
    }
};

// Replaces an edit's text by typing, as the operator does.
inline void typeInto(QLineEdit* edit, const QString& text) {
    QVERIFY(edit != nullptr);
    QVERIFY(edit->isEnabled());
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

// Chooses a list entry with the keyboard: Home, then Down as often as needed.
inline void choose(QComboBox* combo, int index) {
    QVERIFY(combo != nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
    QCOMPARE(combo->currentIndex(), index);
}

inline void press(QAbstractButton* button) {
    QVERIFY(button != nullptr);
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr;
    const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Counts the window thread's timer ticks while reader work runs aside.
class TickCounter {
public:
    TickCounter() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start();
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

}  // namespace config_test
