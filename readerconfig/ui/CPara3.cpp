#include "readerconfig/ui/CPara3.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "connection/SessionCalls.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "readerconfig/CommSession.h"
#include "ui_CPara3.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PageHost.h"

namespace {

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

// Outcomes go to the log as they happen (from the helper thread too); a refusal is the page's
// own message box.
comm::CommSession::Sink logSink() {
    return comm::CommSession::Sink{orvel::logOutcome};
}

ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

}  // namespace

CPara3::CPara3(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CPara3>()) {
    m_ui->setupUi(this);
    m_ui->serialRateCombo->setCurrentIndex(comm::kDefaultRateIndex);
    // The boxes take any text: the whole text is checked when Set is pressed, and a refused one
    // is named in a message, never cut or filtered into another value.
    m_ui->serverPortEdit->setText(QString::number(comm::kDefaultServerPort));

    // Test mode: the MAC address can be set; otherwise it is shown only.
    const bool testMode = Settings::values().testLevel == 1;
    m_ui->macButton->setVisible(testMode);
    for (QLineEdit* edit : macEdits()) {
        edit->setEnabled(testMode);
    }
    applyModelCode(m_modelCode);
    reloadTexts();

    connect(m_ui->serialRateButton, &QPushButton::clicked, this, &CPara3::onSetSerialRate);
    connect(m_ui->busAddressButton, &QPushButton::clicked, this, &CPara3::onSetBusAddress);
    connect(m_ui->readerIpButton, &QPushButton::clicked, this, &CPara3::onSetIpConfig);
    connect(m_ui->macButton, &QPushButton::clicked, this, &CPara3::onSetMac);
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
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    const bool dataCentre = comm::modelHasDataCentre(m_modelCode);
    const ReaderHandle h = handle();
    comm::QueryValues r;
    orvel::runAside([&] { return m_session.queryAll(h, dataCentre, logSink(), &r); });

    if (r.steps >= 1 && r.rateIndex < m_ui->serialRateCombo->count()) {
        m_ui->serialRateCombo->setCurrentIndex(r.rateIndex);
    }
    if (r.steps >= 2) {
        m_ui->busAddressEdit->setText(QString::number(r.busAddress));
    }
    if (r.steps >= 3) {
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
    const int index = std::max(m_ui->serialRateCombo->currentIndex(), 0);
    const int baud = comm::baudOfRateIndex(index);
    const bool serial = portType() == QLatin1String("COM");
    const ReaderHandle h = handle();
    // Over a network link only the reader's serial rate changed: the link stays as it is.
    if (!orvel::runAside([&] { return m_session.setSerialRate(h, index, !serial, logSink()); })) {
        return;
    }
    // The next serial connection is made at the rate the reader now has, whatever becomes of
    // this link.
    write(Settings::kComBaud, QString::number(baud));
    if (!serial) {
        return;
    }
    orvel::runAside([] {
        comm::CommSession::pause(comm::CommSession::kRateSwitchWaitMs);
        return true;
    });
    closeConnection();
    if (connection.isConnected()) {
        return;  // the close was refused and logged; the link stays
    }
    const comm::SerialLine line{Settings::readSetting(QString::fromLatin1(Settings::kComNumber)),
                                Settings::readSetting(QString::fromLatin1(Settings::kComAddr)),
                                baud};
    ReaderHandle reopened = connection.handle();  // the closed connection's: none
    const bool ok =
        orvel::runAside([&] { return m_session.reopenSerial(line, &reopened, logSink()); });
    connection.setHandle(reopened);  // none when the reopen failed
    if (!ok) {
        return;
    }
    if (PageHost* host = PageHost::instance()) {
        host->showConnected();
    }
}

void CPara3::onSetBusAddress() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const QString text = m_ui->busAddressEdit->text();
    if (const comm::Refusal refusal = comm::checkBusAddress(text)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    if (!orvel::runAside([&] { return m_session.setBusAddress(h, text, logSink()); })) {
        return;
    }
    write(Settings::kComAddr, text);
    if (portType() == QLatin1String("COM")) {
        closeConnection();
    }
}

void CPara3::onSetIpConfig() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const comm::IpConfig config{m_ui->readerIpEdit->text(), m_ui->maskEdit->text(),
                                m_ui->gatewayEdit->text()};
    if (const comm::Refusal refusal = comm::checkIpConfig(config)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    if (!orvel::runAside([&] { return m_session.setIpConfig(h, config, logSink()); })) {
        return;
    }
    const auto bytes = comm::ipConfigBytes(config);
    const QString ip = comm::addressText(bytes.data());
    write(Settings::kHostName, ip);
    if (PageHost* host = PageHost::instance()) {
        host->setPanelAddress(ip);
    }
    write(Settings::kSubnet, comm::addressText(bytes.data() + 4));
    write(Settings::kGate, comm::addressText(bytes.data() + 8));
    if (portType() == QLatin1String("TCP")) {
        closeConnection();
    }
}

void CPara3::onSetMac() {
    std::array<QString, 6> boxes;
    const auto edits = macEdits();
    for (size_t i = 0; i < edits.size(); ++i) {
        boxes[i] = edits[i]->text();
    }
    if (const comm::Refusal refusal = comm::checkMac(boxes)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    orvel::runAside([&] { return m_session.setMac(h, boxes, logSink()); });
}

void CPara3::onSetPort(bool udp) {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const QString text = (udp ? m_ui->udpPortEdit : m_ui->tcpPortEdit)->text();
    if (const comm::Refusal refusal = comm::checkPortText(text)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    if (!orvel::runAside([&] { return m_session.setPort(h, text, udp, logSink()); })) {
        return;
    }
    write(udp ? Settings::kUdpPort : Settings::kTcpPort, text);
    const QString type = portType();
    if (type == QLatin1String("UDP") || type == QLatin1String("TCP")) {
        closeConnection();
    }
}

void CPara3::onSetDataCentre() {
    const QString ipText = m_ui->serverIpEdit->text();
    const QString portText = m_ui->serverPortEdit->text();
    if (!comm::parseServerPort(portText)) {
        message(IDS_ENTER_POSITIVE_INTEGER);
        return;
    }
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    if (const comm::Refusal refusal = comm::checkDataCentre(ipText, portText)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    orvel::runAside([&] { return m_session.setDataCentre(h, ipText, portText, logSink()); });
}

void CPara3::onSetApn() {
    const comm::Apn apn{m_ui->apnEdit->text(), m_ui->apnUserEdit->text(),
                        m_ui->apnPasswordEdit->text()};
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    if (const comm::Refusal refusal = comm::checkApn(apn)) {
        message(*refusal);
        return;
    }
    const ReaderHandle h = handle();
    orvel::runAside([&] { return m_session.setApn(h, apn, logSink()); });
}
