#include "readerconfig/ui/CWiFiDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "attrans/attrans.h"
#include "connection/ConnectProcedure.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/ReaderError.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "readerconfig/WifiRules.h"
#include "readerconfig/ui/CWifiSurvey.h"
#include "ui_CWiFiDlg.h"

namespace {

void sleepPause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<CWiFiDlg::Pause> g_pause{sleepPause};

ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

// One library call on a helper thread, the window painting meanwhile.
bool call(const std::function<bool()>& work) {
    return orvel::runAside(work);
}

QString fromText(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray toText(const QString& text) {
    return text.toUtf8();
}

// The seven queries of query all, in order: their success and failure texts.
struct QueryTexts {
    int done;
    int failed;
};
constexpr std::array<QueryTexts, 7> kQueries = {{
    {IDS_WIFI_QUERY_NETWORK_DONE, IDS_WIFI_QUERY_NETWORK_FAILED},
    {IDS_WIFI_QUERY_SSID_DONE, IDS_WIFI_QUERY_SSID_FAILED},
    {IDS_WIFI_QUERY_KEY_DONE, IDS_WIFI_QUERY_KEY_FAILED},
    {IDS_WIFI_QUERY_SECURITY_DONE, IDS_WIFI_QUERY_SECURITY_FAILED},
    {IDS_WIFI_QUERY_MAC_DONE, IDS_WIFI_QUERY_MAC_FAILED},
    {IDS_WIFI_QUERY_SOCKET_DONE, IDS_WIFI_QUERY_SOCKET_FAILED},
    {IDS_WIFI_QUERY_WORK_MODE_DONE, IDS_WIFI_QUERY_WORK_MODE_FAILED},
}};

}  // namespace

void CWiFiDlg::setPauseForTest(Pause pause) {
    g_pause.store(pause != nullptr ? pause : sleepPause);
}

CWiFiDlg::CWiFiDlg(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CWiFiDlg>()) {
    m_ui->setupUi(this);
    for (int i = 0; i < wifi::kSecurityCount; ++i) {
        m_ui->securityCombo->addItem(QString());
    }
    m_ui->keyFormatCombo->addItems({QString(), QString()});
    m_ui->protocolCombo->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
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

CWiFiDlg::~CWiFiDlg() = default;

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
    if (on && u.securityCombo->currentIndex() >= 0) {
        applyKeyRules(u.securityCombo->currentIndex(), false);
    }
    applyClientServerLayout(u.csModeCombo->currentIndex());
}

// ---- failure lines ---------------------------------------------------------------------------

CWiFiDlg::Reason CWiFiDlg::wifiReason() const {
    Reason why;
    Wifi_GetErrorCode(handle(), &why.code);
    char text[ReaderError::kMessageBufferSize] = {};
    Wifi_GetErrorMessage(handle(), text, sizeof text);
    why.text = fromText(text);
    return why;
}

CWiFiDlg::Reason CWiFiDlg::readerReason() const {
    Reason why;
    ReaderLibrary& lib = ReaderLibrary::instance();
    char text[ReaderError::kMessageBufferSize] = {};
    lib.getErrorMessage(handle(), text, sizeof text);
    text[sizeof text - 1] = '\0';
    lib.getErrorCode(handle(), &why.code);
    why.text = fromText(text);
    return why;
}

void CWiFiDlg::logFailure(int textId, const Reason& why) {
    OperationLog& log = OperationLog::instance();
    log.alert(ReaderError::format(Text(textId), why.code, why.text), log.beepOption());
}

void CWiFiDlg::logInputError(int textId) {
    logFailure(textId, Reason{});
}

void CWiFiDlg::logWifiOutcome(bool ok, int doneTextId, int failedTextId) {
    if (ok) {
        OperationLog::instance().appendLog(Text(doneTextId));
    } else {
        logFailure(failedTextId, wifiReason());
    }
}

// ---- query all -------------------------------------------------------------------------------

bool CWiFiDlg::enterTransparent(Reason& why) {
    const ReaderHandle h = handle();
    bool ok = call([h] { return Wifi_Exit(h) != 0; });
    if (!ok) {
        why = wifiReason();
    }
    if (ok) {
        ok = call([h] { return ReaderLibrary::instance().enterTrans(h, 0) != 0; });
        if (!ok) {
            why = readerReason();
        }
    }
    if (ok && !m_entered) {
        const Pause pause = g_pause.load();
        ok = call([h, pause] {
            pause(kEntryPauseMs);
            return Wifi_Enter(h) != 0;
        });
        if (!ok) {
            why = wifiReason();
        }
    }
    if (!ok) {
        call([h] { return Wifi_Exit(h) != 0; });
        m_entered = false;
        return false;
    }
    m_entered = true;
    return true;
}

void CWiFiDlg::refreshPage() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    if (!orvel::modelHasWifi(m_modelCode)) {
        logInputError(IDS_WIFI_NOT_SUPPORTED);
        return;
    }
    if (Settings::readSetting(QString::fromLatin1(Settings::kPortType)) != QLatin1String("COM")) {
        OperationLog::instance().appendLog(Text(IDS_WIFI_SERIAL_ONLY));
        return;
    }
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    Reason why;
    if (!enterTransparent(why)) {
        logFailure(IDS_WIFI_LEAVE_PASSTHROUGH_FAILED, why);
        for (const QueryTexts& q : kQueries) {
            logFailure(q.failed, why);
        }
        return;
    }
    runQueries();
}

void CWiFiDlg::runQueries() {
    const ReaderHandle h = handle();
    Ui::CWiFiDlg& u = *m_ui;
    // Each query fills its values on the helper thread and shows them here.
    const std::array<std::function<bool()>, 7> queries = {
        [&] {
            unsigned char dhcp = 0;
            char ip[WIFI_TEXT_SIZE], mask[WIFI_TEXT_SIZE], gateway[WIFI_TEXT_SIZE],
                dns[WIFI_TEXT_SIZE];
            if (!call([&] { return Wifi_ReadNetPara(h, &dhcp, ip, mask, gateway, dns) != 0; })) {
                return false;
            }
            u.autoIpCheck->setChecked(dhcp == 0);
            u.ipEdit->setText(fromText(ip));
            u.maskEdit->setText(fromText(mask));
            u.gatewayEdit->setText(fromText(gateway));
            u.dnsEdit->setText(fromText(dns));
            return true;
        },
        [&] {
            char ssid[WIFI_TEXT_SIZE];
            if (!call([&] { return Wifi_QuerySSID(h, ssid) != 0; })) {
                return false;
            }
            u.ssidEdit->setText(fromText(ssid));
            return true;
        },
        [&] {
            unsigned char format = 0;
            unsigned char index = 0;
            char key[WIFI_TEXT_SIZE];
            if (!call([&] { return Wifi_QueryKey(h, &format, &index, key) != 0; })) {
                return false;
            }
            u.keyFormatCombo->setCurrentIndex(format);
            clearKeyIndex();
            const std::array<QRadioButton*, 4> radios = {u.keyIndex1Radio, u.keyIndex2Radio,
                                                         u.keyIndex3Radio, u.keyIndex4Radio};
            if (index >= 1 && index <= 4) {
                radios[index - 1]->setChecked(true);
            }
            u.keyEdit->setText(fromText(key));
            return true;
        },
        [&] {
            unsigned char type = 0;
            if (!call([&] { return Wifi_QuerySecurityType(h, &type) != 0; })) {
                return false;
            }
            u.securityCombo->setCurrentIndex(type);
            applyKeyRules(type, false);
            return true;
        },
        [&] {
            char mac[WIFI_TEXT_SIZE];
            if (!call([&] { return Wifi_QueryMac(h, mac) != 0; })) {
                return false;
            }
            u.macEdit->setText(fromText(mac));
            return true;
        },
        [&] {
            unsigned char protocol = 0;
            unsigned char cs = 0;
            char address[WIFI_TEXT_SIZE];
            unsigned short port = 0;
            if (!call([&] {
                    return Wifi_QuerySocketConnectInfo(h, &protocol, &cs, address, &port) != 0;
                })) {
                return false;
            }
            u.protocolCombo->setCurrentIndex(protocol);
            u.csModeCombo->setCurrentIndex(cs);
            u.serverAddressEdit->setText(fromText(address));
            u.portEdit->setText(QString::number(port));
            applyClientServerLayout(cs);
            return true;
        },
        [&] {
            unsigned char mode = 0;
            if (!call([&] { return Wifi_QueryWorkMode(h, &mode) != 0; })) {
                return false;
            }
            u.autoWorkModeCheck->setChecked(mode == 0);
            return true;
        },
    };
    for (size_t i = 0; i < queries.size(); ++i) {
        if (queries[i]()) {
            OperationLog::instance().appendLog(Text(kQueries[i].done));
            continue;
        }
        // The first failure ends the series; the later queries fail for the same reason.
        const Reason why = wifiReason();
        for (size_t k = i; k < queries.size(); ++k) {
            logFailure(kQueries[k].failed, why);
        }
        return;
    }
}

// ---- key rules, layout and filters ---------------------------------------------------------

int CWiFiDlg::keyFormat() const {
    return m_ui->keyFormatCombo->currentIndex() == wifi::Ascii ? wifi::Ascii : wifi::Hex;
}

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
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void CWiFiDlg::applyKeyRules(int security, bool chosen) {
    Ui::CWiFiDlg& u = *m_ui;
    const bool wep = wifi::isWep(security);
    const bool wpa = wifi::isWpa(security);
    const int limit = wifi::keyMaxLength(security, keyFormat());
    u.keyEdit->setMaxLength(limit > 0 ? limit : 64);
    u.keyFormatCombo->setEnabled(m_featuresOn && (wep || wpa));
    u.keyEdit->setEnabled(m_featuresOn && (wep || wpa));
    for (QRadioButton* r :
         {u.keyIndex1Radio, u.keyIndex2Radio, u.keyIndex3Radio, u.keyIndex4Radio}) {
        r->setEnabled(m_featuresOn && wep);
    }
    if (wep) {
        if (chosen || keyIndex() == 0) {
            u.keyIndex1Radio->setChecked(true);
        }
    } else {
        clearKeyIndex();
    }
}

void CWiFiDlg::applyClientServerLayout(int clientServer) {
    Ui::CWiFiDlg& u = *m_ui;
    const bool server = clientServer == 1;
    if (server) {
        u.serverAddressEdit->clear();
    } else {
        u.timeoutEdit->clear();
    }
    u.serverAddressEdit->setEnabled(m_featuresOn && !server);
    u.timeoutEdit->setEnabled(m_featuresOn && server);
    for (QWidget* w :
         {static_cast<QWidget*>(u.timeoutLabel), static_cast<QWidget*>(u.timeoutEdit),
          static_cast<QWidget*>(u.timeoutHintLabel), static_cast<QWidget*>(u.timeoutUnitLabel)}) {
        w->setVisible(server);
    }
}

void CWiFiDlg::onSecurityChosen() {
    applyKeyRules(m_ui->securityCombo->currentIndex(), true);
    m_ui->keyEdit->clear();
}

void CWiFiDlg::onKeyFormatChosen() {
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
    if (keyFormat() == wifi::Hex && m_ui->keyFormatCombo->currentIndex() == wifi::Hex &&
        !wifi::lastCharAllowed(text, wifi::kHexDigits)) {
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
    const QByteArray ssid = toText(m_ui->ssidEdit->text());
    if (ssid.isEmpty()) {
        logInputError(IDS_WIFI_SSID_LENGTH);
        return;
    }
    const ReaderHandle h = handle();
    const bool ok = call([&] { return Wifi_SetSSID(h, ssid.constData()) != 0; });
    logWifiOutcome(ok, IDS_WIFI_SET_SSID_DONE, IDS_WIFI_SET_SSID_FAILED);
}

void CWiFiDlg::onSetNetwork() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    Ui::CWiFiDlg& u = *m_ui;
    const struct {
        QLineEdit* box;
        int emptyTextId;
    } boxes[] = {{u.ipEdit, IDS_WIFI_IP_EMPTY},
                 {u.maskEdit, IDS_WIFI_MASK_EMPTY},
                 {u.gatewayEdit, IDS_WIFI_GATEWAY_EMPTY},
                 {u.dnsEdit, IDS_WIFI_DNS_EMPTY}};
    for (const auto& b : boxes) {
        if (b.box->text().trimmed().isEmpty()) {
            logInputError(b.emptyTextId);
            return;
        }
    }
    const unsigned char dhcp = u.autoIpCheck->isChecked() ? 0 : 1;
    const QByteArray ip = toText(u.ipEdit->text().trimmed());
    const QByteArray mask = toText(u.maskEdit->text().trimmed());
    const QByteArray gateway = toText(u.gatewayEdit->text().trimmed());
    const QByteArray dns = toText(u.dnsEdit->text().trimmed());
    const ReaderHandle h = handle();
    const bool ok = call([&] {
        return Wifi_SetNetPara(h, dhcp, ip.constData(), mask.constData(), gateway.constData(),
                               dns.constData()) != 0;
    });
    logWifiOutcome(ok, IDS_WIFI_SET_NETWORK_DONE, IDS_WIFI_SET_NETWORK_FAILED);
}

void CWiFiDlg::onSetSecurity() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const int security = m_ui->securityCombo->currentIndex();
    const int format = keyFormat();
    const QByteArray key = toText(m_ui->keyEdit->text());
    if (const auto error = wifi::keyLengthError(security, format, m_ui->keyEdit->text().size())) {
        logInputError(*error);
        return;
    }
    const ReaderHandle h = handle();
    const auto type = static_cast<unsigned char>(security);
    if (!call([&] { return Wifi_SetSecurityType(h, type) != 0; })) {
        logFailure(IDS_WIFI_SET_SECURITY_FAILED, wifiReason());
        return;
    }
    OperationLog::instance().appendLog(Text(IDS_WIFI_SET_SECURITY_DONE));
    if (security == wifi::Open) {
        return;  // no key for an open network
    }
    const auto index = static_cast<unsigned char>(keyIndex());
    const bool ok = call([&] {
        return Wifi_SetKey(h, static_cast<unsigned char>(format), index, key.constData()) != 0;
    });
    logWifiOutcome(ok, IDS_WIFI_SET_KEY_DONE, IDS_WIFI_SET_KEY_FAILED);
}

void CWiFiDlg::onSetWorkMode() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    Ui::CWiFiDlg& u = *m_ui;
    const QString address = u.serverAddressEdit->text();
    const QString port = u.portEdit->text();
    if (address.size() < 8) {
        logInputError(IDS_WIFI_SERVER_ADDRESS_WRONG);
        return;
    }
    if (port.isEmpty()) {
        logInputError(IDS_WIFI_SERVER_PORT_WRONG);
        return;
    }
    const auto protocol = static_cast<unsigned char>(u.protocolCombo->currentIndex());
    const auto cs = static_cast<unsigned char>(u.csModeCombo->currentIndex());
    const QByteArray text = toText(address);
    const auto number = static_cast<unsigned short>(port.toUInt());
    const ReaderHandle h = handle();
    const bool ok = call(
        [&] { return Wifi_SetSocketConnectInfo(h, protocol, cs, text.constData(), number) != 0; });
    logWifiOutcome(ok, IDS_WIFI_SET_SOCKET_DONE, IDS_WIFI_SET_SOCKET_FAILED);
}

void CWiFiDlg::onReset() {
    const ReaderHandle h = handle();
    const bool ok = call([h] { return Wifi_Reset(h) != 0; });
    if (ok) {
        m_entered = false;
    }
    logWifiOutcome(ok, IDS_WIFI_RESET_DONE, IDS_WIFI_RESET_FAILED);
}

void CWiFiDlg::onConnectionStatus() {
    const ReaderHandle h = handle();
    unsigned char status = 0;
    char texts[4][WIFI_TEXT_SIZE];
    const bool ok = call([&] {
        return Wifi_QueryConnectStauts(h, &status, texts[0], texts[1], texts[2], texts[3]) != 0;
    });
    if (!ok) {
        logFailure(IDS_WIFI_STATUS_NOT_CONNECTED, wifiReason());
        return;
    }
    QStringList parts;
    for (const auto& t : texts) {
        parts << fromText(t);
    }
    OperationLog::instance().appendLog(wifi::connectedStatusLine(parts));
}

void CWiFiDlg::onScan() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    CWifiSurvey survey(handle(), this);
    if (survey.exec() == QDialog::Accepted) {
        m_ui->ssidEdit->setText(survey.ssid());
    }
}
