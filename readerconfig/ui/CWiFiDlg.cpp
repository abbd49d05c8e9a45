#include "readerconfig/ui/CWiFiDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "connection/ConnectProcedure.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "readerconfig/WifiRules.h"
#include "readerconfig/ui/CWifiSurvey.h"
#include "ui_CWiFiDlg.h"
#include "widgets/AccessibleNames.h"

namespace {

// The handle is fetched anew for each command and not kept in the page, so a command works with
// whatever the connection holds at that moment.
ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

}  // namespace

// The pause is set on the WifiSession class, not on this page's m_session, so it is not limited to
// one page.
void CWiFiDlg::setPauseForTest(Pause pause) {
    wifi::WifiSession::setPause(pause);
}

CWiFiDlg::CWiFiDlg(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CWiFiDlg>()) {
    m_ui->setupUi(this);
    for (int i = 0; i < wifi::kSecurityCount; ++i) {
        m_ui->securityCombo->addItem(QString());
    }
    m_ui->keyFormatCombo->addItems({QString(), QString()});
    m_ui->protocolCombo->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
    // The boxes take any length: a pasted text is never cut into another value; the set
    // commands check the whole text.
    m_ui->csModeCombo->addItems({QString(), QString()});
    // No selection until the first successful query; the client/server list starts on its first.
    m_ui->securityCombo->setCurrentIndex(-1);
    m_ui->keyFormatCombo->setCurrentIndex(-1);
    m_ui->protocolCombo->setCurrentIndex(-1);
    m_ui->csModeCombo->setCurrentIndex(0);
    reloadTexts();

    connect(m_ui->setSsidButton, &QPushButton::clicked, this, &CWiFiDlg::onSetSsid);
    connect(m_ui->setNetworkButton, &QPushButton::clicked, this, &CWiFiDlg::onSetNetwork);
    connect(m_ui->setSecurityButton, &QPushButton::clicked, this, &CWiFiDlg::onSetSecurity);
    connect(m_ui->setWorkModeButton, &QPushButton::clicked, this, &CWiFiDlg::onSetWorkMode);
    connect(m_ui->resetButton, &QPushButton::clicked, this, &CWiFiDlg::onReset);
    connect(m_ui->statusButton, &QPushButton::clicked, this, &CWiFiDlg::onConnectionStatus);
    connect(m_ui->scanButton, &QPushButton::clicked, this, &CWiFiDlg::onScan);
    // activated: the operator's choice only, not a query's.
    connect(m_ui->securityCombo, &QComboBox::activated, this, &CWiFiDlg::onSecurityChosen);
    connect(m_ui->keyFormatCombo, &QComboBox::activated, this, &CWiFiDlg::onKeyFormatChosen);
    connect(m_ui->keyEdit, &QLineEdit::textChanged, this, &CWiFiDlg::onKeyChanged);
    connect(m_ui->portEdit, &QLineEdit::textChanged, this, &CWiFiDlg::onPortChanged);

    applyClientServerLayout(0);
    setFeaturesEnabled(false);
}

// Defined here, where ui_CWiFiDlg.h is included, because the unique_ptr needs the complete Ui type
// to delete it.
CWiFiDlg::~CWiFiDlg() = default;

void CWiFiDlg::applyModelCode(int modelCode) {
    m_modelCode = modelCode;
    m_session.forget();
}

void CWiFiDlg::reloadTexts() {
    Ui::CWiFiDlg& u = *m_ui;
    u.networkGroup->setTitle(Text(IDS_WIFI_NETWORK_SETTINGS));
    u.wirelessGroup->setTitle(Text(IDS_WIFI_WIRELESS_SETTINGS));
    u.workModeGroup->setTitle(Text(IDS_WIFI_WORK_MODE_SETTINGS));
    u.keyIndexGroup->setTitle(Text(IDS_WIFI_KEY_INDEX));
    u.autoIpCheck->setText(Text(IDS_WIFI_AUTO_IP));
    u.autoWorkModeCheck->setText(Text(IDS_WIFI_AUTO_WORK_MODE));
    u.scanButton->setText(Text(IDS_WIFI_SCAN_NETWORKS));
    for (QPushButton* b :
         {u.setSsidButton, u.setSecurityButton, u.setNetworkButton, u.setWorkModeButton}) {
        b->setText(Text(IDS_SET));
    }
    // Four buttons of one caption: each is named for what it sets.
    accessible::nameAfter(u.setNetworkButton, u.networkGroup->title());
    accessible::nameAfter(u.setSsidButton, Text(IDS_WIFI_NETWORK_NAME));
    accessible::nameAfter(u.setSecurityButton, Text(IDS_WIFI_SECURITY_MODE));
    accessible::nameAfter(u.setWorkModeButton, u.workModeGroup->title());
    u.resetButton->setText(Text(IDS_WIFI_RESET));
    u.statusButton->setText(Text(IDS_WIFI_CONNECTION_STATUS));
    u.timeoutHintLabel->setText(Text(IDS_WIFI_TCP_TIMEOUT_HINT));
    u.timeoutUnitLabel->setText(Text(IDS_WIFI_SECONDS_UNIT));

    // Each box is named after its label, for the screen reader too.
    const struct {
        QLabel* label;
        QWidget* box;
        int textId;
    } labelled[] = {
        {u.ipLabel, u.ipEdit, IDS_IP_ADDRESS},
        {u.maskLabel, u.maskEdit, IDS_SUBNET_MASK},
        {u.gatewayLabel, u.gatewayEdit, IDS_WIFI_GATEWAY_ADDRESS},
        {u.dnsLabel, u.dnsEdit, IDS_WIFI_DNS_SERVER},
        {u.macLabel, u.macEdit, IDS_WIFI_MAC},
        {u.ssidLabel, u.ssidEdit, IDS_WIFI_NETWORK_NAME},
        {u.securityLabel, u.securityCombo, IDS_WIFI_SECURITY_MODE},
        {u.keyFormatLabel, u.keyFormatCombo, IDS_WIFI_KEY_FORMAT},
        {u.keyLabel, u.keyEdit, IDS_WIFI_KEY},
        {u.protocolLabel, u.protocolCombo, IDS_WIFI_PROTOCOL_TYPE},
        {u.csModeLabel, u.csModeCombo, IDS_WIFI_CS_MODE},
        {u.serverAddressLabel, u.serverAddressEdit, IDS_WIFI_SERVER_ADDRESS},
        {u.portLabel, u.portEdit, IDS_WIFI_PORT},
        {u.timeoutLabel, u.timeoutEdit, IDS_WIFI_TCP_TIMEOUT},
    };
    for (const auto& l : labelled) {
        l.label->setText(Text(l.textId));
        l.label->setBuddy(l.box);
        l.box->setAccessibleName(Text(l.textId));
    }
    const std::array<QRadioButton*, 4> radios = {u.keyIndex1Radio, u.keyIndex2Radio,
                                                 u.keyIndex3Radio, u.keyIndex4Radio};
    for (QRadioButton* r : radios) {
        r->setAccessibleName(Text(IDS_WIFI_KEY_INDEX) + QLatin1Char(' ') + r->text());
    }
    for (int i = 0; i < wifi::kSecurityCount; ++i) {
        u.securityCombo->setItemText(i, Text(wifi::securityTextId(i)));
    }
    u.keyFormatCombo->setItemText(0, Text(wifi::keyFormatTextId(0)));
    u.keyFormatCombo->setItemText(1, Text(wifi::keyFormatTextId(1)));
    u.csModeCombo->setItemText(0, Text(IDS_WIFI_CLIENT));
    u.csModeCombo->setItemText(1, Text(IDS_WIFI_SERVER));
}

// Works in two passes: the loop switches everything alike, then the rules for security and
// client/server mode narrow the result. The order matters, because the loop would otherwise enable
// boxes that the current modes rule out.
void CWiFiDlg::setFeaturesEnabled(bool on) {
    m_featuresOn = on;
    Ui::CWiFiDlg& u = *m_ui;
    QWidget* controls[] = {u.ipEdit,
                           u.maskEdit,
                           u.gatewayEdit,
                           u.dnsEdit,
                           u.macEdit,
                           u.setNetworkButton,
                           u.ssidEdit,
                           u.scanButton,
                           u.setSsidButton,
                           u.securityCombo,
                           u.keyFormatCombo,
                           u.keyIndex1Radio,
                           u.keyIndex2Radio,
                           u.keyIndex3Radio,
                           u.keyIndex4Radio,
                           u.keyEdit,
                           u.setSecurityButton,
                           u.protocolCombo,
                           u.serverAddressEdit,
                           u.portEdit,
                           u.timeoutEdit,
                           u.setWorkModeButton,
                           u.resetButton,
                           u.statusButton};
    for (QWidget* c : controls) {
        c->setEnabled(on);
    }
    // Always disabled: they only show what the module reports.
    u.autoIpCheck->setEnabled(false);
    u.csModeCombo->setEnabled(false);
    u.autoWorkModeCheck->setEnabled(false);
    // Passing false keeps the key index already selected. With no security mode selected yet
    // (index -1) there are no rules to apply, and the key controls stay as the loop left them.
    if (on && u.securityCombo->currentIndex() >= 0) {
        applyKeyRules(u.securityCombo->currentIndex(), false);
    }
    // This also empties the box that the current mode does not use: the server address in server
    // mode, the timeout in client mode.
    applyClientServerLayout(u.csModeCombo->currentIndex());
}

// ---- outcomes -------------------------------------------------------------------------------

void CWiFiDlg::logOutcome(const wifi::Outcome& outcome) {
    OperationLog& log = OperationLog::instance();
    if (outcome.ok) {
        log.appendLog(outcome.text);
    } else {
        log.alert(outcome.line(), log.beepOption());
    }
}

// Builds a failed outcome from a text alone, so that errors found on the page take the same alert
// path as failures reported by the session.
void CWiFiDlg::logInputError(int textId) {
    logOutcome(wifi::Outcome{false, textId, Text(textId), {}});
}

wifi::WifiSession::Sink CWiFiDlg::windowSink() {
    wifi::WifiSession::Sink sink;
    // Sent: each step is on screen and in the log before the next call.
    sink.outcome = [this](const wifi::Outcome& outcome) {
        // The outcome is captured by reference, which holds only because send() finishes before it
        // returns; a queued call would read it after it is gone. The sink also keeps this, so the
        // page must outlive the run.
        WindowMessenger::send([this, &outcome] { logOutcome(outcome); });
    };
    sink.shown = [this](wifi::Query query, const wifi::ModuleSettings& s) {
        WindowMessenger::send([this, query, &s] { showQuery(query, s); });
    };
    return sink;
}

// ---- query all -------------------------------------------------------------------------------

void CWiFiDlg::refreshPage() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    if (!orvel::modelHasWifi(m_modelCode)) {
        logInputError(IDS_WIFI_NOT_SUPPORTED);
        return;
    }
    // The WiFi queries are run only when the stored port type is COM; otherwise the operator gets
    // a plain log line and no alert.
    if (Settings::readSetting(QString::fromLatin1(Settings::kPortType)) != QLatin1String("COM")) {
        OperationLog::instance().appendLog(Text(IDS_WIFI_SERIAL_ONLY));
        return;
    }
    // The guard is a local, so the lock is held until the queries are over and is released on
    // leaving the function. If it cannot be had, the refresh ends without a message.
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    // The lambda borrows h and sink from this stack frame, so it must have finished by the time
    // runAside() returns. The same holds for the commands below.
    orvel::runAside([&] { return m_session.queryAll(h, sink); });
}

void CWiFiDlg::showQuery(wifi::Query query, const wifi::ModuleSettings& s) {
    Ui::CWiFiDlg& u = *m_ui;
    switch (query) {
        case wifi::Query::Network:
            u.autoIpCheck->setChecked(s.network.autoIp);
            u.ipEdit->setText(s.network.ip);
            u.maskEdit->setText(s.network.mask);
            u.gatewayEdit->setText(s.network.gateway);
            u.dnsEdit->setText(s.network.dns);
            break;
        case wifi::Query::Ssid:
            u.ssidEdit->setText(s.ssid);
            break;
        case wifi::Query::Key: {
            // The format is set before the key text, because onKeyChanged() judges the new text by
            // the format selected at that moment.
            u.keyFormatCombo->setCurrentIndex(s.key.format);
            // Clearing first means that a reported index outside 1 to 4 leaves no button selected
            // instead of the previous one. An index of 3 selects radios[2].
            clearKeyIndex();
            const std::array<QRadioButton*, 4> radios = {u.keyIndex1Radio, u.keyIndex2Radio,
                                                         u.keyIndex3Radio, u.keyIndex4Radio};
            if (s.key.index >= 1 && s.key.index <= 4) {
                radios[static_cast<size_t>(s.key.index - 1)]->setChecked(true);
            }
            u.keyEdit->setText(s.key.key);
            break;
        }
        case wifi::Query::Security:
            u.securityCombo->setCurrentIndex(s.security);
            // Setting the combo box from code does not emit activated, so the rules are applied
            // here by hand. That also spares the key text, which onSecurityChosen() would clear.
            applyKeyRules(s.security, false);
            break;
        case wifi::Query::Mac:
            u.macEdit->setText(s.mac);
            break;
        case wifi::Query::WorkMode:
            u.protocolCombo->setCurrentIndex(s.workMode.protocol);
            u.csModeCombo->setCurrentIndex(s.workMode.clientServer);
            u.serverAddressEdit->setText(s.workMode.serverAddress);
            u.portEdit->setText(QString::number(s.workMode.port));
            // Comes after the server address is filled in, so in server mode the address just
            // written is emptied again and the box disabled.
            applyClientServerLayout(s.workMode.clientServer);
            break;
        case wifi::Query::AutoWorkMode:
            u.autoWorkModeCheck->setChecked(s.autoWorkMode);
            break;
    }
}

// ---- key rules, layout and filters ---------------------------------------------------------

int CWiFiDlg::keyFormat() const {
    const int index = m_ui->keyFormatCombo->currentIndex();
    return index == wifi::Ascii || index == wifi::Hex ? index : -1;  // -1: none chosen
}

// Returns 1 to 4 for the selected button, or 0 when none is selected, as after clearKeyIndex().
int CWiFiDlg::keyIndex() const {
    const std::array<QRadioButton*, 4> radios = {m_ui->keyIndex1Radio, m_ui->keyIndex2Radio,
                                                 m_ui->keyIndex3Radio, m_ui->keyIndex4Radio};
    for (int i = 0; i < 4; ++i) {
        if (radios[static_cast<size_t>(i)]->isChecked()) {
            return i + 1;
        }
    }
    return 0;
}

void CWiFiDlg::clearKeyIndex() {
    for (QRadioButton* r :
         {m_ui->keyIndex1Radio, m_ui->keyIndex2Radio, m_ui->keyIndex3Radio, m_ui->keyIndex4Radio}) {
        // Qt refuses to uncheck the selected button of an exclusive group, so exclusivity is
        // lifted for the moment of the change and then restored.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

// Fits the key controls to a security mode: format and key are open for WEP and WPA, the key index
// for WEP only. The chosen flag tells an operator's choice from a reported value; the former
// starts again at index 1, the latter keeps the index it has.
void CWiFiDlg::applyKeyRules(int security, bool chosen) {
    Ui::CWiFiDlg& u = *m_ui;
    const bool wep = wifi::isWep(security);
    const bool wpa = wifi::isWpa(security);
    const int limit = wifi::keyMaxLength(security, keyFormat());
    // A limit of 0 or less means the rules give none, and 64 is used instead. Qt cuts text that is
    // already longer than the new limit.
    u.keyEdit->setMaxLength(limit > 0 ? limit : 64);
    u.keyFormatCombo->setEnabled(m_featuresOn && (wep || wpa));
    u.keyEdit->setEnabled(m_featuresOn && (wep || wpa));
    for (QRadioButton* r :
         {u.keyIndex1Radio, u.keyIndex2Radio, u.keyIndex3Radio, u.keyIndex4Radio}) {
        r->setEnabled(m_featuresOn && wep);
    }
    if (wep) {
        // WEP never stays without an index: with chosen false, a selected index 3 remains, but an
        // index of 0 becomes 1.
        if (chosen || keyIndex() == 0) {
            u.keyIndex1Radio->setChecked(true);
        }
    } else {
        clearKeyIndex();
    }
}

void CWiFiDlg::applyClientServerLayout(int clientServer) {
    Ui::CWiFiDlg& u = *m_ui;
    // 1 is the position of the server entry in csModeCombo. Any other value, -1 included, is laid
    // out as client.
    const bool server = clientServer == 1;
    if (server) {
        u.serverAddressEdit->clear();
    } else {
        u.timeoutEdit->clear();
    }
    u.serverAddressEdit->setEnabled(m_featuresOn && !server);
    u.timeoutEdit->setEnabled(m_featuresOn && server);
    // The casts give the list a single element type, which the mix of labels and an edit box would
    // not have.
    for (QWidget* w :
         {static_cast<QWidget*>(u.timeoutLabel), static_cast<QWidget*>(u.timeoutEdit),
          static_cast<QWidget*>(u.timeoutHintLabel), static_cast<QWidget*>(u.timeoutUnitLabel)}) {
        w->setVisible(server);
    }
}

// A key typed for the previous mode is dropped, since its length and format may not suit the new
// one.
void CWiFiDlg::onSecurityChosen() {
    applyKeyRules(m_ui->securityCombo->currentIndex(), true);
    m_ui->keyEdit->clear();
}

void CWiFiDlg::onKeyFormatChosen() {
    // The old key is removed before the limit changes, so it is not cut short and left behind as a
    // key in the other format.
    m_ui->keyEdit->clear();
    const int security = m_ui->securityCombo->currentIndex();
    const int limit = wifi::keyMaxLength(security, keyFormat());
    m_ui->keyEdit->setMaxLength(limit > 0 ? limit : 64);
}

// After each change a character that does not belong puts the text before the change back; the
// caret goes to the end.
void CWiFiDlg::onKeyChanged(const QString& text) {
    if (m_filtering) {
        return;
    }
    if (keyFormat() == wifi::Hex && !wifi::lastCharAllowed(text, wifi::kHexDigits)) {
        m_filtering = true;
        m_ui->keyEdit->setText(m_keyBefore);
        m_filtering = false;
    } else {
        m_keyBefore = text;
    }
    m_ui->keyEdit->setCursorPosition(m_ui->keyEdit->text().size());
}

void CWiFiDlg::onPortChanged(const QString& text) {
    if (m_filtering) {
        return;
    }
    // Only the last character is tested: "80" followed by "80x" goes back to "80", while "808" is
    // accepted and becomes the text to return to.
    if (!wifi::lastCharAllowed(text, wifi::kDecimalDigits)) {
        m_filtering = true;
        m_ui->portEdit->setText(m_portBefore);
        m_filtering = false;
    } else {
        m_portBefore = text;
    }
    m_ui->portEdit->setCursorPosition(m_ui->portEdit->text().size());
}

// ---- commands --------------------------------------------------------------------------------

void CWiFiDlg::onSetSsid() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const QString ssid = m_ui->ssidEdit->text();
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.setSsid(h, ssid, sink); });
}

void CWiFiDlg::onSetNetwork() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    Ui::CWiFiDlg& u = *m_ui;
    // The automatic IP box is disabled for the operator, so the value sent is the one last shown
    // by a query, next to the addresses as edited.
    const wifi::NetworkSettings network{u.autoIpCheck->isChecked(), u.ipEdit->text(),
                                        u.maskEdit->text(), u.gatewayEdit->text(),
                                        u.dnsEdit->text()};
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.setNetwork(h, network, sink); });
}

void CWiFiDlg::onSetSecurity() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    // The index is -1 when no mode is selected, and the key index is 0 for modes other than WEP.
    // Both go to the session as they are.
    const wifi::SecurityRequest request{m_ui->securityCombo->currentIndex(),
                                        {keyFormat(), keyIndex(), m_ui->keyEdit->text()}};
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.setSecurity(h, request, sink); });
}

void CWiFiDlg::onSetWorkMode() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    Ui::CWiFiDlg& u = *m_ui;
    // The client/server box cannot be changed by hand, so its value is the last one reported, or 0
    // before any query. The port is passed as text, without conversion here.
    const wifi::WorkModeRequest request{u.protocolCombo->currentIndex(),
                                        u.csModeCombo->currentIndex(), u.serverAddressEdit->text(),
                                        u.portEdit->text()};
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.setWorkMode(h, request, sink); });
}

void CWiFiDlg::onReset() {
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.reset(h, sink); });
}

void CWiFiDlg::onConnectionStatus() {
    const ReaderHandle h = handle();
    const wifi::WifiSession::Sink sink = windowSink();
    orvel::runAside([&] { return m_session.connectionStatus(h, sink); });
}

void CWiFiDlg::onScan() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    CWifiSurvey survey(handle(), m_session, this);
    if (survey.exec() == QDialog::Accepted) {
        m_ui->ssidEdit->setText(survey.ssid());
    }
}
