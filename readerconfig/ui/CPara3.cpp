/*
 * Reads the reader's serial, network and data-centre settings and writes them back one group at a
 * time. A query holds the operation lock, runs its reads aside in a fixed order and stops at the
 * first failure; counters in QueryResult then tell the window thread which controls to fill. Set
 * commands check the text, send bytes aside and, for what the program itself needs to connect,
 * save the value once the reader has accepted it. Where the change affects the link in use, the
 * connection is closed, and after a new serial rate it is opened again.
 */
#include "readerconfig/ui/CPara3.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <chrono>
#include <thread>
#include <vector>

#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "readerconfig/CommSettings.h"
#include "ui_CPara3.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PageHost.h"

namespace {

// Sent raw ahead of the query steps.
constexpr u8 kRefreshFrame[] = {0x03};
// The largest size that the one-byte length passed with the buffer can express.
constexpr int kQueryBufferBytes = 255;
// Waited after a port was sent, whether or not the reader accepted it.
constexpr auto kPortSetWait = std::chrono::milliseconds(200);
// Waited between the accepted rate and the closing of the serial port.
constexpr auto kRateSwitchWait = std::chrono::milliseconds(300);

// The failure flag defaults to false, so plain calls log success lines.
void logLine(int textId, bool failure = false) {
    OperationLog::instance().appendLog(Text(textId), failure);
}

// Read from the settings at each call. The set commands compare it with COM, TCP or UDP to decide
// whether the change touches the link in use.
QString portType() {
    return Settings::readSetting(QString::fromLatin1(Settings::kPortType));
}

void write(const char* key, const QString& value) {
    Settings::writeSetting(QString::fromLatin1(key), value);
}

// The host may refuse to disconnect, so a caller that needs the port free has to test
// isConnected() afterwards.
void closeConnection() {
    if (PageHost* host = PageHost::instance()) {
        host->disconnect();
    }
}

// What the query read, to be shown on the window thread.
struct QueryResult {
    // As the steps stop at the first failure, the count also says which members are valid: 4 means
    // that rate, bus address, IP block and MAC were read and the ports were not.
    int steps = 0;  // steps a-f that succeeded
    int rateIndex = -1;
    int busAddress = 0;
    // Three groups of four bytes: address, subnet mask and gateway, at offsets 0, 4 and 8.
    std::array<uint8_t, 12> ip{};
    std::array<uint8_t, 6> mac{};
    int tcpPort = 0;
    int udpPort = 0;
    // Works like steps, for the five data-centre items: 2 means that server address and port are
    // valid and the three access texts are not.
    int dataCentreItems = 0;  // data-centre reads that succeeded, in read order
    std::array<uint8_t, 4> serverIp{};
    int serverPort = 0;
    QString apn;
    QString apnUser;
    QString apnPassword;
};

}  // namespace

CPara3::CPara3(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CPara3>()) {
    m_ui->setupUi(this);
    m_ui->serialRateCombo->setCurrentIndex(comm::kDefaultRateIndex);
    // The validators limit characters and length as the user types, not values.
    const auto digits = QRegularExpression(QStringLiteral("[0-9]*"));
    m_ui->udpPortEdit->setValidator(new QRegularExpressionValidator(digits, this));
    m_ui->tcpPortEdit->setValidator(new QRegularExpressionValidator(digits, this));
    const auto hex = QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}"));
    for (QLineEdit* edit : macEdits()) {
        edit->setValidator(new QRegularExpressionValidator(hex, edit));
    }
    // Text such as 999..1 passes here, so the address checks made when a set button is pressed are
    // still needed.
    const auto dotted = QRegularExpression(QStringLiteral("[0-9.]{0,15}"));
    for (QLineEdit* edit :
         {m_ui->readerIpEdit, m_ui->maskEdit, m_ui->gatewayEdit, m_ui->serverIpEdit}) {
        edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    }
    // Stands until a query reads the port from a reader with a data centre.
    m_ui->serverPortEdit->setText(QString::number(comm::kDefaultServerPort));

    // Test mode: the MAC address can be set; otherwise it is shown only.
    const bool testMode = Settings::values().testLevel == 1;
    m_ui->macButton->setVisible(testMode);
    // Disabled boxes still show the address that a query writes into them.
    for (QLineEdit* edit : macEdits()) {
        edit->setEnabled(testMode);
    }
    // Brings the data-centre group in line with the starting model code before the host reports
    // another one.
    applyModelCode(m_modelCode);
    reloadTexts();

    connect(m_ui->serialRateButton, &QPushButton::clicked, this, &CPara3::onSetSerialRate);
    connect(m_ui->busAddressButton, &QPushButton::clicked, this, &CPara3::onSetBusAddress);
    connect(m_ui->readerIpButton, &QPushButton::clicked, this, &CPara3::onSetIpConfig);
    connect(m_ui->macButton, &QPushButton::clicked, this, &CPara3::onSetMac);
    // UDP and TCP share one handler, told apart by the flag.
    connect(m_ui->udpPortButton, &QPushButton::clicked, this, [this] { onSetPort(true); });
    connect(m_ui->tcpPortButton, &QPushButton::clicked, this, [this] { onSetPort(false); });
    connect(m_ui->dataCentreButton, &QPushButton::clicked, this, &CPara3::onSetDataCentre);
    connect(m_ui->apnButton, &QPushButton::clicked, this, &CPara3::onSetApn);
}

CPara3::~CPara3() = default;

std::array<QLineEdit*, 6> CPara3::macEdits() const {
    // Box order is byte order: the first box belongs to byte 0. Query, set and accessible names
    // all rely on it.
    return {m_ui->macEdit1, m_ui->macEdit2, m_ui->macEdit3,
            m_ui->macEdit4, m_ui->macEdit5, m_ui->macEdit6};
}

void CPara3::reloadTexts() {
    m_ui->readerGroup->setTitle(Text(IDS_READER_PARAM_CONFIG));
    m_ui->serialRateLabel->setText(Text(IDS_SERIAL_RATE));
    m_ui->busAddressLabel->setText(Text(IDS_DEVICE_BUS));
    m_ui->dataCentreGroup->setTitle(Text(IDS_DATA_CENTRE_CONFIG));
    m_ui->readerIpLabel->setText(Text(IDS_IP_ADDRESS));
    m_ui->maskLabel->setText(Text(IDS_SUBNET_MASK));
    m_ui->gatewayLabel->setText(Text(IDS_DEFAULT_GATEWAY));
    m_ui->udpPortLabel->setText(Text(IDS_UDP_PORT));
    m_ui->tcpPortLabel->setText(Text(IDS_TCP_PORT));
    m_ui->macLabel->setText(Text(IDS_MAC_ADDRESS));
    m_ui->serverIpLabel->setText(Text(IDS_SERVER_IP));
    m_ui->serverPortLabel->setText(Text(IDS_SERVER_PORT));
    m_ui->apnLabel->setText(Text(IDS_APN));
    m_ui->apnUserLabel->setText(Text(IDS_ACCOUNT_NAME));
    m_ui->apnPasswordLabel->setText(Text(IDS_PASSWORD));
    // Used twice below, for the captions and then for the accessible names.
    const struct {
        QPushButton* button;
        int what;
    } buttons[] = {
        {m_ui->serialRateButton, IDS_SERIAL_RATE}, {m_ui->busAddressButton, IDS_DEVICE_BUS},
        {m_ui->readerIpButton, IDS_IP_ADDRESS},    {m_ui->macButton, IDS_MAC_ADDRESS},
        {m_ui->udpPortButton, IDS_UDP_PORT},       {m_ui->tcpPortButton, IDS_TCP_PORT},
        {m_ui->dataCentreButton, IDS_SERVER_IP},   {m_ui->apnButton, IDS_APN}};
    for (const auto& b : buttons) {
        b.button->setText(Text(IDS_SET_SPACED));
    }
    // Runs before the loops below, so that the more exact names given there are the ones that
    // stay.
    accessible::nameControls(this);
    // Eight buttons share one caption: each is named after what it sets.
    for (const auto& b : buttons) {
        // simplified() trims the spaced caption and reduces each inner run of blanks to one, which
        // suits a spoken name better.
        b.button->setAccessibleName(Text(IDS_SET_SPACED).simplified() + QLatin1Char(' ') +
                                    Text(b.what));
    }
    const auto boxes = macEdits();
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->setAccessibleName(Text(IDS_MAC_ADDRESS) + QLatin1Char(' ') +
                                    QString::number(i + 1));
    }
}

void CPara3::applyModelCode(int modelCode) {
    m_modelCode = modelCode;
    // Affects the display alone; refreshPage() puts the same question to the model code when it
    // decides whether to read the items.
    m_ui->dataCentreGroup->setVisible(comm::modelHasDataCentre(modelCode));
}

bool CPara3::dataCentreShown() const {
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false while
    // another tab is in front.
    return !m_ui->dataCentreGroup->isHidden();
}

void CPara3::message(int textId) {
    Prompts::instance().message(this, Text(textId));
}

// ---- query all -----------------------------------------------------------------------------

void CPara3::refreshPage() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // Held until this method returns, by whatever path, so it covers the reads and the display of
    // their results.
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    // Fixed before the reads begin, so the whole query follows one model.
    const bool dataCentre = comm::modelHasDataCentre(m_modelCode);
    QueryResult r;
    orvel::runAside([&] {
        ReaderLibrary& lib = ReaderLibrary::instance();
        const ReaderHandle h = connection.handle();
        lib.rawSendData(h, kRefreshFrame, 1);
        std::array<u8, kQueryBufferBytes> buf{};
        u8 len = 0;
        // Both kinds of call share one buffer. It is zeroed so that bytes of the previous answer
        // cannot show through, and len is set back to the capacity because the last call left the
        // length of its answer there.
        auto query = [&](bool net, u8 code) {
            buf.fill(0);
            len = kQueryBufferBytes;
            return (net ? lib.netParaQuery(h, code, buf.data(), &len)
                        : lib.communicatParaQuery(h, code, buf.data(), &len)) != 0;
        };
        struct Step {
            bool net;
            u8 code;
            int done;
            int failed;
        };
        // The order is tied to the switch below and to the steps tests after the reads. Moving an
        // entry means changing all three.
        static constexpr Step kSteps[] = {
            {false, comm::kSerialRateQueryCode, IDS_QUERY_SERIAL_RATE_DONE,
             IDS_QUERY_SERIAL_RATE_FAILED},
            {false, comm::kBusAddressCode, IDS_QUERY_BUS_ADDRESS_DONE,
             IDS_QUERY_BUS_ADDRESS_FAILED},
            {true, comm::kIpConfigCode, IDS_QUERY_IP_DONE, IDS_QUERY_IP_FAILED},
            {true, comm::kMacCode, IDS_QUERY_MAC_DONE, IDS_QUERY_MAC_FAILED},
            {true, comm::kTcpPortCode, IDS_QUERY_TCP_PORT_DONE, IDS_QUERY_TCP_PORT_FAILED},
            {true, comm::kUdpPortCode, IDS_QUERY_UDP_PORT_DONE, IDS_QUERY_UDP_PORT_FAILED},
        };
        for (int i = 0; i < 6; ++i) {
            const Step& step = kSteps[i];
            bool ok = query(step.net, step.code);
            if (ok) {
                // The loop index selects where the bytes go: 0 to 3 have their own cases, and 4
                // and 5 are the TCP and UDP ports.
                switch (i) {
                    case 0:
                        r.rateIndex = buf[0];
                        break;
                    case 1:
                        r.busAddress = buf[0];
                        break;
                    case 2:
                        std::copy_n(buf.begin(), 12, r.ip.begin());
                        break;
                    case 3:
                        std::copy_n(buf.begin(), 6, r.mac.begin());
                        break;
                    default:
                        // A port is exactly two bytes; any other length fails the step.
                        ok = len == 2;
                        (i == 4 ? r.tcpPort : r.udpPort) = buf[0] * 256 + buf[1];
                        break;
                }
            }
            // The remaining steps are logged as failed without being tried. If the MAC read fails,
            // i is 3: four failure lines appear, steps stays at 3 and the data centre is not read.
            if (!ok) {
                for (int k = i; k < 6; ++k) {
                    logLine(kSteps[k].failed, true);
                }
                // The return value is not used; what was read is told by the counters in r.
                return true;
            }
            logLine(step.done);
            // Raised after the data is stored, so a counted step has its value in r.
            r.steps = i + 1;
        }
        if (!dataCentre) {
            return true;
        }
        // Same order as the cases below, which are chosen by the number of items read so far.
        const comm::TableItem items[] = {comm::kServerIpItem, comm::kServerPortItem, comm::kApnItem,
                                         comm::kApnUserItem, comm::kApnPasswordItem};
        for (const comm::TableItem& item : items) {
            // Sized for the APN item and used for all five, so no other item may be longer than
            // that one.
            std::array<u8, comm::kApnItem.length> block{};
            u8 blockLen = static_cast<u8>(block.size());
            // The operation value 2 reads the item into block; the set commands pass 1 to write.
            if (!lib.parmOp(h, 2, item.start, item.length, block.data(), &blockLen)) {
                // One line stands for the rest of the group. Items read before the failure are
                // still shown.
                logLine(IDS_QUERY_DATA_CENTRE_FAILED, true);
                return true;
            }
            // The counter is raised after the switch, so here it is the index of the current item:
            // 0 for the server address, 1 for its port.
            switch (r.dataCentreItems) {
                case 0:
                    std::copy_n(block.begin(), 4, r.serverIp.begin());
                    break;
                case 1:
                    r.serverPort = block[0] * 256 + block[1];
                    break;
                case 2:
                    r.apn = comm::blockText(block.data(), item.length);
                    break;
                case 3:
                    r.apnUser = comm::blockText(block.data(), item.length);
                    break;
                default:
                    r.apnPassword = comm::blockText(block.data(), item.length);
                    break;
            }
            ++r.dataCentreItems;
        }
        return true;
    });

    // The rate arrives as a list position. One outside the list, such as 12 with eight entries,
    // leaves the selection as it is.
    if (r.steps >= 1 && r.rateIndex >= 0 && r.rateIndex < m_ui->serialRateCombo->count()) {
        m_ui->serialRateCombo->setCurrentIndex(r.rateIndex);
    }
    if (r.steps >= 2) {
        m_ui->busAddressEdit->setText(QString::number(r.busAddress));
    }
    if (r.steps >= 3) {
        // The same 12 bytes feed three edits, four bytes each.
        m_ui->readerIpEdit->setText(comm::addressText(r.ip.data()));
        m_ui->maskEdit->setText(comm::addressText(r.ip.data() + 4));
        m_ui->gatewayEdit->setText(comm::addressText(r.ip.data() + 8));
    }
    if (r.steps >= 4) {
        const auto texts = comm::macTexts(r.mac.data());
        const auto boxes = macEdits();
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->setText(texts[i]);
        }
    }
    // From here on the tests follow the read order, in which TCP comes before UDP. A control whose
    // value was not read keeps its text.
    if (r.steps >= 5) {
        m_ui->tcpPortEdit->setText(QString::number(r.tcpPort));
    }
    if (r.steps >= 6) {
        m_ui->udpPortEdit->setText(QString::number(r.udpPort));
    }
    if (r.dataCentreItems >= 1) {
        m_ui->serverIpEdit->setText(comm::addressText(r.serverIp.data()));
    }
    if (r.dataCentreItems >= 2) {
        m_ui->serverPortEdit->setText(QString::number(r.serverPort));
    }
    if (r.dataCentreItems >= 3) {
        m_ui->apnEdit->setText(r.apn);
    }
    if (r.dataCentreItems >= 4) {
        m_ui->apnUserEdit->setText(r.apnUser);
    }
    if (r.dataCentreItems >= 5) {
        m_ui->apnPasswordEdit->setText(r.apnPassword);
    }
}

// ---- set commands --------------------------------------------------------------------------

void CPara3::onSetSerialRate() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // With nothing selected currentIndex() is -1, which would become 255 as a byte; max() turns it
    // into 0.
    const int index = std::max(m_ui->serialRateCombo->currentIndex(), 0);
    // The reader gets the list position, while the local port needs the rate itself. The entries
    // must therefore be plain numbers, since toInt() gives 0 for other text.
    const int baud = m_ui->serialRateCombo->currentText().toInt();
    const u8 data[] = {static_cast<u8>(index)};
    const bool set = orvel::runAside([&] {
        const bool ok = ReaderLibrary::instance().communicatParaSet(
                            connection.handle(), comm::kSerialRateSetCode, data, 1) != 0;
        if (!ok) {
            logLine(IDS_SET_SERIAL_RATE_FAILED, true);
        }
        return ok;
    });
    if (!set) {
        return;
    }
    if (portType() != QLatin1String("COM")) {
        // Over a network link only the reader's serial rate changed: the link stays as it is.
        logLine(IDS_SET_SERIAL_RATE_DONE);
        return;
    }
    // Slept aside, so the window keeps painting during the wait.
    orvel::runAside([] {
        std::this_thread::sleep_for(kRateSwitchWait);
        return true;
    });
    // The port must be closed before comInit() opens it again at the new rate.
    closeConnection();
    if (connection.isConnected()) {
        return;  // the close was refused and logged; the link stays
    }
    // Port name and bus address come from the saved settings, not from the page, where an address
    // may have been typed but not yet set.
    const QString portName = Settings::readSetting(QString::fromLatin1(Settings::kComNumber));
    const u8 busAddress =
        static_cast<u8>(Settings::readNumber(QString::fromLatin1(Settings::kComAddr)));
    const bool reopened = orvel::runAside([&] {
        ReaderLibrary& lib = ReaderLibrary::instance();
        ReaderHandle handle = VELT_INVALID_HANDLE;
        // Kept in a variable because constData() points into it during comInit().
        const QByteArray name = portName.toLocal8Bit();
        if (!lib.comInit(&handle, busAddress, name.constData(), baud)) {
            connection.setHandle(handle);
            logLine(IDS_SERIAL_REINIT_FAILED, true);
            return false;
        }
        // Stored before open(), so the connection holds the new handle from here on. If open()
        // fails, the handle is closed and replaced by the invalid one.
        connection.setHandle(handle);
        if (!lib.open(handle)) {
            logLine(IDS_SERIAL_RATE_SWITCH_FAILED, true);
            lib.close(handle);
            connection.setHandle(VELT_INVALID_HANDLE);
            return false;
        }
        return true;
    });
    if (!reopened) {
        // Covers both failures, so the program counts as not connected. The saved rate has not
        // been changed at this point.
        connection.setHandle(VELT_INVALID_HANDLE);
        return;
    }
    // The next start connects at the rate the reader now has.
    write(Settings::kComBaud, QString::number(baud));
    logLine(IDS_SERIAL_RATE_SWITCHED);
    // closeConnection() went through the host's disconnect, so the host has to be told that the
    // link is up again.
    if (PageHost* host = PageHost::instance()) {
        host->showConnected();
    }
}

void CPara3::onSetBusAddress() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    const QString text = m_ui->busAddressEdit->text();
    // A refusal holds the id of the text to show; an empty one means that the value is accepted.
    if (const comm::Refusal refusal = comm::checkBusAddress(text)) {
        message(*refusal);
        return;
    }
    // Converted after the check, which has to come first because this call reports no error.
    const u8 data[] = {comm::busAddressByte(text)};
    const bool ok = orvel::runAside([&] {
        const bool done = ReaderLibrary::instance().communicatParaSet(
                              connection.handle(), comm::kBusAddressCode, data, 1) != 0;
        logLine(done ? IDS_SET_DEVICE_ADDRESS_DONE : IDS_SET_DEVICE_ADDRESS_FAILED, !done);
        return done;
    });
    if (!ok) {
        return;
    }
    // Saved once the reader has accepted it, so a failed command leaves the saved address matching
    // the reader. onSetSerialRate() reads it from there.
    write(Settings::kComAddr, text);
    // A serial link is opened with the bus address, so the open one still carries the old address
    // and has to be closed. A network link stays open.
    if (portType() == QLatin1String("COM")) {
        closeConnection();
    }
}

void CPara3::onSetIpConfig() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // The three addresses are checked and sent together, so changing one of them also sends the
    // other two as they stand in the edits.
    const comm::IpConfig config{m_ui->readerIpEdit->text(), m_ui->maskEdit->text(),
                                m_ui->gatewayEdit->text()};
    if (const comm::Refusal refusal = comm::checkIpConfig(config)) {
        message(*refusal);
        return;
    }
    const auto bytes = comm::ipConfigBytes(config);
    const bool ok = orvel::runAside([&] {
        const bool done =
            ReaderLibrary::instance().netParaSet(connection.handle(), comm::kIpConfigCode,
                                                 bytes.data(), static_cast<u8>(bytes.size())) != 0;
        logLine(done ? IDS_SET_IP_DONE : IDS_SET_IP_FAILED, !done);
        return done;
    });
    if (!ok) {
        return;
    }
    // Rebuilt from the bytes that were sent, not from the typed text, so settings and panel show
    // what the reader received.
    const QString ip = comm::addressText(bytes.data());
    write(Settings::kHostName, ip);
    if (PageHost* host = PageHost::instance()) {
        host->setPanelAddress(ip);
    }
    write(Settings::kSubnet, comm::addressText(bytes.data() + 4));
    write(Settings::kGate, comm::addressText(bytes.data() + 8));
    // A TCP link goes to the address that was just replaced. Links of other types are left open.
    if (portType() == QLatin1String("TCP")) {
        closeConnection();
    }
}

void CPara3::onSetMac() {
    // The boxes are read here, on the window thread, so the lambda handles bytes and no widgets.
    std::array<QString, 6> boxes;
    const auto edits = macEdits();
    for (size_t i = 0; i < edits.size(); ++i) {
        boxes[i] = edits[i]->text();
    }
    const auto bytes = comm::macBytes(boxes);
    orvel::runAside([&] {
        const bool done = ReaderLibrary::instance().netParaSet(
                              ReaderConnection::instance().handle(), comm::kMacCode, bytes.data(),
                              static_cast<u8>(bytes.size())) != 0;
        logLine(done ? IDS_SET_MAC_DONE : IDS_SET_MAC_FAILED, !done);
        return done;
    });
}

void CPara3::onSetPort(bool udp) {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // The flag picks the edit here, and further down the code, the log texts and the setting. All
    // of them must follow the same flag.
    const QString text = (udp ? m_ui->udpPortEdit : m_ui->tcpPortEdit)->text();
    if (const comm::Refusal refusal = comm::checkPortText(text, udp)) {
        message(*refusal);
        return;
    }
    // Two bytes, the size that the query also demands of a port.
    const auto bytes = comm::portBytes(text);
    const bool ok = orvel::runAside([&] {
        const bool done = ReaderLibrary::instance().netParaSet(
                              connection.handle(), udp ? comm::kUdpPortCode : comm::kTcpPortCode,
                              bytes.data(), 2) != 0;
        // A failure is logged at once, before the wait. Success is logged after runAside has
        // returned.
        if (!done) {
            logLine(udp ? IDS_SET_UDP_PORT_FAILED : IDS_SET_TCP_PORT_FAILED, true);
        }
        // Part of the lambda, so the window does not freeze during the wait.
        std::this_thread::sleep_for(kPortSetWait);
        return done;
    });
    if (!ok) {
        return;
    }
    logLine(udp ? IDS_SET_UDP_PORT_DONE : IDS_SET_TCP_PORT_DONE);
    write(udp ? Settings::kUdpPort : Settings::kTcpPort, text);
    const QString type = portType();
    // Either network type is closed, whichever of the two ports was changed. A serial link does
    // not depend on them and stays.
    if (type == QLatin1String("UDP") || type == QLatin1String("TCP")) {
        closeConnection();
    }
}

void CPara3::onSetDataCentre() {
    const QString ipText = m_ui->serverIpEdit->text();
    const QString portText = m_ui->serverPortEdit->text();
    // Tested before the connection, so a port that is not a number is reported even when no reader
    // is connected.
    if (!comm::parseServerPort(portText)) {
        message(IDS_ENTER_POSITIVE_INTEGER);
        return;
    }
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    if (const comm::Refusal refusal = comm::checkDataCentre(ipText, portText)) {
        message(*refusal);
        return;
    }
    // Both results are dereferenced without a test, so these lines must stay behind the checks
    // above. They are not const because parmOp() takes the data through a plain pointer, which it
    // also uses for reading.
    auto ip = *comm::parseAddress(ipText);
    auto port = comm::serverPortBytes(*comm::parseServerPort(portText));
    orvel::runAside([&] {
        ReaderLibrary& lib = ReaderLibrary::instance();
        // parmOp() wants the address of a length, so each item needs a variable of its own.
        u8 ipLen = comm::kServerIpItem.length;
        u8 portLen = comm::kServerPortItem.length;
        // The port is not sent if the address failed. If the port fails, the address has already
        // been written, and one failure line covers both cases.
        const bool done = lib.parmOp(connection.handle(), 1, comm::kServerIpItem.start,
                                     comm::kServerIpItem.length, ip.data(), &ipLen) &&
                          lib.parmOp(connection.handle(), 1, comm::kServerPortItem.start,
                                     comm::kServerPortItem.length, port.data(), &portLen);
        logLine(done ? IDS_SET_IP_DONE : IDS_SET_DATA_CENTRE_FAILED, !done);
        return done;
    });
}

void CPara3::onSetApn() {
    const comm::Apn apn{m_ui->apnEdit->text(), m_ui->apnUserEdit->text(),
                        m_ui->apnPasswordEdit->text()};
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // All three texts are checked together before the first write, so a refusal leaves the reader
    // unchanged.
    if (const comm::Refusal refusal = comm::checkApn(apn)) {
        message(*refusal);
        return;
    }
    // Owns its bytes, so they stay in place while the lambda passes them to the library.
    struct Block {
        comm::TableItem item;
        std::vector<uint8_t> bytes;
    };
    // Blanks around the APN are dropped, but account name and password go as typed, since a blank
    // may belong to them. Each block has the full item length, so a shorter text also overwrites
    // the end of a longer old one.
    std::vector<Block> blocks = {
        {comm::kApnItem, comm::paddedBlock(apn.apn.trimmed(), comm::kApnItem.length)},
        {comm::kApnUserItem, comm::paddedBlock(apn.user, comm::kApnUserItem.length)},
        {comm::kApnPasswordItem, comm::paddedBlock(apn.password, comm::kApnPasswordItem.length)},
    };
    orvel::runAside([&] {
        // Stops at the first failure. Should the password fail, APN and account name are already
        // written, and the log has one failure line for the group.
        for (Block& block : blocks) {
            // Set afresh for each block, because parmOp() receives its address and may change it.
            u8 len = block.item.length;
            if (!ReaderLibrary::instance().parmOp(connection.handle(), 1, block.item.start,
                                                  block.item.length, block.bytes.data(), &len)) {
                logLine(IDS_SET_APN_FAILED, true);
                return false;
            }
        }
        logLine(IDS_SET_APN_DONE);
        return true;
    });
}
