#include "mainwindow/ui/COrvelDlg.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "connection/ConnectionSession.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "connection/ui/CConnectingDlg.h"
#include "foundation/AppFolders.h"
#include "foundation/Clock.h"
#include "foundation/FileVersion.h"
#include "foundation/GuardedFile.h"
#include "foundation/LanguageTable.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "mainwindow/ui/CAboutDlg.h"
#include "mainwindow/ui/CHelp.h"
#include "readerconfig/ui/COtherTestDlg.h"
#include "readerconfig/ui/CPara1.h"
#include "readerconfig/ui/CPara2.h"
#include "readerconfig/ui/CPara3.h"
#include "readerconfig/ui/CWiFiDlg.h"
#include "reading/ui/CFlash.h"
#include "reading/ui/CShowFun.h"
#include "ui_COrvelDlg.h"

namespace {

// The window behind instance(), not owned here; set at the start of the constructor and cleared by
// the destructor.
COrvelDlg* g_instance = nullptr;

// Two text numbers for one tab: the caption on the tab bar and the page name in the first status
// bar pane.
struct TabInfo {
    int caption;
    int paneName;
};

// Indexed by tab number, so the rows must stand in the order of the tab constants; a row out of
// place would give a tab another page's caption and pane name.
constexpr TabInfo kTabs[COrvelDlg::TabCount] = {
    {IDS_TAB_READING, IDS_PAGE_READING},
    {IDS_TAB_SYSTEM, IDS_PAGE_SYSTEM},
    {IDS_TAB_RF, IDS_PAGE_RF},
    {IDS_TAB_COMM, IDS_PAGE_COMM},
    {IDS_TAB_READ_PARAMS, IDS_TAB_READ_PARAMS},
    {IDS_TAB_WIFI, IDS_TAB_WIFI},
    {IDS_TAB_APPLICATION, IDS_PAGE_APPLICATION},
    {IDS_TAB_HELP, IDS_PAGE_HELP},
};

}  // namespace

COrvelDlg::COrvelDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::COrvelDlg) {
    g_instance = this;
    PageHost::setInstance(this);
    m_ui->setupUi(this);
    // Like a four-field address control: digits and dots only, at most "255.255.255.255".
    m_ui->ipEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9.]{0,15}")), m_ui->ipEdit));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // 1. The settings file of the connection is the process-wide one.
    ReaderConnection& connection = ReaderConnection::instance();
    if (connection.programFolder().isEmpty()) {
        connection.setProgramFolder(AppFolders::get(AppFolders::Program));
    }

    // 2. The About entry (the banner's menu stands in for the system menu) and the built-in
    // icon; the small one from Res/ when it loads (settings load below).
    if (!Text(IDS_MENU_ABOUT).isEmpty()) {
        m_ui->bannerLabel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_ui->bannerLabel, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& pos) {
                    QMenu* menu = buildSystemMenu();
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(m_ui->bannerLabel->mapToGlobal(pos));
                });
    }
    // Linux has no system menu: the About entry is also a button under the language box.
    m_ui->aboutButton->setVisible(!Text(IDS_MENU_ABOUT).isEmpty());
    connect(m_ui->aboutButton, &QPushButton::clicked, this, &COrvelDlg::showAbout);
    QIcon icon(QStringLiteral(":/orvel/OrvelIcon.png"));
    setWindowIcon(icon);

    // 3. Settings load: banner, small icon, the values.
    loadSettings();

    // 4.
    m_ui->closeButton->setEnabled(false);

    // 5. Status bar: page name, an empty pane, the clock.
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    // The panes follow the window's width (layoutPanes); they never hold it wider than asked.
    statusBar->setMinimumWidth(1);
    m_paneName = new QLabel(Text(IDS_PAGE_READING), statusBar);
    m_paneMiddle = new QLabel(statusBar);
    m_paneClock = new QLabel(Text(IDS_STATUS_CLOCK_INITIAL), statusBar);
    m_paneName->setObjectName(QStringLiteral("paneName"));
    m_paneMiddle->setObjectName(QStringLiteral("paneMiddle"));
    m_paneClock->setObjectName(QStringLiteral("paneClock"));
    for (QLabel* pane : {m_paneName, m_paneMiddle, m_paneClock}) {
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setFrameShadow(QFrame::Sunken);
        statusBar->addWidget(pane);
    }
    // The panes keep the height their text needs however little room the window has.
    statusBar->setMinimumHeight(statusBar->sizeHint().height());
    m_ui->mainLayout->addWidget(statusBar);
    m_ui->mainLayout->setContentsMargins(6, 0, 6, 0);
    layoutPanes();

    // 6.
    m_modelCode = orvel::kUnknownModel;
    updateData(false);

    // 7. Tabs and pages, created in the order system, RF, communication, reading, read
    // parameters, WiFi, application, help.
    auto* area = new QVBoxLayout(m_ui->tabArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    m_tabBar = new QTabBar(m_ui->tabArea);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    // Every tab stays in view: the window never gets narrower than the tabs (no scroll arrows).
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_stack = new QStackedWidget(m_ui->tabArea);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    m_stack->setFrameShape(QFrame::StyledPanel);
    area->addWidget(m_tabBar);
    area->addWidget(m_stack, 1);
    for (const TabInfo& tab : kTabs) {
        m_tabBar->addTab(Text(tab.caption));
    }
    m_pages[TabSystem] = new CPara1(m_stack);
    m_pages[TabRf] = new CPara2(m_stack);
    m_pages[TabCommunication] = new CPara3(m_stack);
    m_reading = new CShowFun(m_stack);
    m_pages[TabReading] = m_reading;
    m_pages[TabReadParameters] = new CFlash(m_stack);
    m_pages[TabWifi] = new CWiFiDlg(m_stack);
    m_pages[TabApplication] = new COtherTestDlg(m_stack);
    m_pages[TabHelp] = new CHelp(m_stack);
    for (PageBase* page : m_pages) {
        m_stack->addWidget(page);
    }
    m_tabBar->setCurrentIndex(TabReading);
    showPage(TabReading);
    connect(m_tabBar, &QTabBar::currentChanged, this, &COrvelDlg::onTabSelected);
    // A click arrives before the selection changes; its handler runs after it.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int tab) {
        m_refusedInClick = false;
        m_clickedTab = tab;
        QMetaObject::invokeMethod(
            this,
            [this, tab] {
                m_clickedTab = -1;
                onTabClicked(tab);
            },
            Qt::QueuedConnection);
    });
    m_reading->refreshControls();

    // 8. The operation log.
    m_ui->logList->setLog(&OperationLog::instance());
    connect(m_ui->logList, &QWidget::customContextMenuRequested, this, &COrvelDlg::logContextMenu);
    connect(m_ui->clearLogButton, &QPushButton::clicked, this,
            [] { OperationLog::instance().clear(); });

    // 9. Connection panel, clock.
    fillPanel();
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &COrvelDlg::tickClock);
    m_clock->start();

    connect(m_ui->openButton, &QPushButton::clicked, this, &COrvelDlg::onOpen);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &COrvelDlg::onClose);
    connect(m_ui->exitButton, &QPushButton::clicked, this, &COrvelDlg::onExit);
    connect(m_ui->comPortBox, &QComboBox::activated, this, &COrvelDlg::onComPortChosen);
    connect(m_ui->beepBox, &QCheckBox::clicked, this, [this] { updateData(true); });
    connect(m_ui->recordBox, &QCheckBox::clicked, this, [this] { updateData(true); });

    // 10. Language: the thread's locale, the language box, the texts, the library.
    LanguageTable& languages = LanguageTable::instance();
    m_language = LanguageTable::numberOf(QLocale::system());
    languages.setCurrent(m_language);
    fillLanguageBox();
    languages.apply();
    // The box shows the language the texts are in, also after a fall-back.
    m_language = languages.current();
    selectLanguageItem();
    applyTexts();
    sendLanguage();
    connect(m_ui->languageBox, &QComboBox::activated, this, &COrvelDlg::onLanguageChosen);

    // A settings file refused at the load is said again: applying the texts emptied the log.
    if (const QString problem = Settings::fileProblem(); !problem.isEmpty()) {
        OperationLog::instance().appendLog(problem);
    }

    // 11.
    updateData(true);
}

COrvelDlg::~COrvelDlg() {
    // The connection is closed while the controls still exist, because onClose writes to the title
    // and the panel.
    if (ReaderConnection::instance().isConnected()) {
        onClose();
    }
    m_clock->stop();
    // A window that is no longer the registered one leaves the registration of its successor
    // alone.
    if (g_instance == this) {
        g_instance = nullptr;
        PageHost::setInstance(nullptr);
    }
    delete m_ui;
}

COrvelDlg* COrvelDlg::instance() {
    return g_instance;
}

PageBase* COrvelDlg::page(int tab) const {
    // A number outside 0 to TabCount - 1 gives nullptr, so callers may pass an unchecked index.
    return tab >= 0 && tab < TabCount ? m_pages[tab] : nullptr;
}

int COrvelDlg::currentTab() const {
    return m_tabBar->currentIndex();
}

QString COrvelDlg::titleText(bool withDemoSuffix) const {
    QString title = Text(IDS_WINDOW_TITLE) + Text(IDS_WINDOW_TITLE_VERSION_PREFIX) + FileVersion(2);
    // The suffix needs both the caller's wish and a test level of 2; onClose asks for the title
    // without it.
    if (withDemoSuffix && Settings::values().testLevel == 2) {
        title += Text(IDS_CUSTOMER_DEMO_VERSION);
    }
    return title;
}

// ---- window state and controls -------------------------------------------------------------

void COrvelDlg::updateData(bool fromControls) {
    // Moves values one way per call: true reads the controls into the members, false writes the
    // members to the controls. A member set in code is lost at the next updateData(true) unless
    // updateData(false) follows it, as prepareDemo does.
    if (fromControls) {
        if (m_ui->tcpRadio->isChecked()) {
            m_portIndex = orvel::PortTcp;
        } else if (m_ui->udpRadio->isChecked()) {
            m_portIndex = orvel::PortUdp;
        } else if (m_ui->comRadio->isChecked()) {
            m_portIndex = orvel::PortCom;
        } else if (m_ui->usbRadio->isChecked()) {
            m_portIndex = orvel::PortUsb;
        } else {
            m_portIndex = orvel::PortNone;
        }
        m_beepOption = m_ui->beepBox->isChecked();
        m_recordOption = m_ui->recordBox->isChecked();
        // Each read of the controls also hands the beep option to the log, which is why a click on
        // the beep box comes through here.
        OperationLog::instance().setBeepOption(m_beepOption);
        return;
    }
    // One exclusive choice across both frames; none checked needs the exclusivity off a moment.
    QRadioButton* radios[] = {m_ui->tcpRadio, m_ui->udpRadio, m_ui->comRadio, m_ui->usbRadio};
    m_ui->portGroup->setExclusive(false);
    // The array index is compared with the port constant, so the radios must stand in the order of
    // those constants, 0 to 3. An m_portIndex outside this range leaves all four unchecked.
    for (int i = 0; i < 4; ++i) {
        radios[i]->setChecked(i == m_portIndex);
    }
    m_ui->portGroup->setExclusive(true);
    m_ui->beepBox->setChecked(m_beepOption);
    m_ui->recordBox->setChecked(m_recordOption);
}

orvel::ConnectPanel COrvelDlg::panelValues() const {
    // Takes a snapshot straight from the controls and leaves the members alone. With no radio
    // checked, portIndex keeps the value a new ConnectPanel has. Worker code gets such a copy, so
    // it need not touch the widgets.
    orvel::ConnectPanel panel;
    if (m_ui->tcpRadio->isChecked()) {
        panel.portIndex = orvel::PortTcp;
    } else if (m_ui->udpRadio->isChecked()) {
        panel.portIndex = orvel::PortUdp;
    } else if (m_ui->comRadio->isChecked()) {
        panel.portIndex = orvel::PortCom;
    } else if (m_ui->usbRadio->isChecked()) {
        panel.portIndex = orvel::PortUsb;
    }
    // The four fields of the address, as the IP field keeps them; nothing for any other text.
    if (const auto address = Settings::parseIpv4(m_ui->ipEdit->text())) {
        panel.ipAddress = Settings::addressToDotted(*address);
    }
    panel.comPort = m_ui->comPortBox->currentText();
    return panel;
}

void COrvelDlg::setPanelEnabled(bool enabled) {
    // Close is enabled exactly when the other controls are not, so the panel offers either opening
    // or closing.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->openButton, m_ui->tcpRadio, m_ui->comRadio, m_ui->usbRadio, m_ui->udpRadio,
             m_ui->ipEdit, m_ui->comPortBox}) {
        w->setEnabled(enabled);
    }
    m_ui->closeButton->setEnabled(!enabled);
}

void COrvelDlg::loadSettings() {
    const QString res = AppFolders::get(AppFolders::Res, false);
    // Both through the guarded reader: a FIFO or a device in their place is not opened.
    const GuardedFile::Result back =
        GuardedFile::read(res + QStringLiteral("back.bmp"), GuardedFile::Kind::Picture);
    QPixmap banner;
    if (back.ok() && banner.loadFromData(back.bytes)) {
        m_ui->bannerLabel->setPixmap(banner.scaled(723, 60));
    }
    GuardedFile::Result ico =
        GuardedFile::read(res + QStringLiteral("main.ico"), GuardedFile::Kind::Picture);
    if (ico.ok()) {
        QBuffer buffer(&ico.bytes);
        QImageReader reader(&buffer, "ico");
        QIcon icon = windowIcon();
        bool any = false;
        for (int i = 0; i < reader.imageCount() || i == 0; ++i) {
            if (i > 0 && !reader.jumpToImage(i)) {
                break;
            }
            const QImage image = reader.read();
            if (!image.isNull() && image.width() <= 16) {
                icon.addPixmap(QPixmap::fromImage(image));
                any = true;
            }
        }
        if (any) {
            setWindowIcon(icon);
        }
    }
    Settings::load();
}

void COrvelDlg::fillPanel() {
    // Known serial ports first; whatever the settings name comes next when it is not among them.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        m_ui->comPortBox->addItem(info.systemLocation());
    }
    // The list shows whole device paths, also those longer than the box is wide.
    int widest = 0;
    for (int i = 0; i < m_ui->comPortBox->count(); ++i) {
        widest = std::max(widest, m_ui->comPortBox->fontMetrics().horizontalAdvance(
                                      m_ui->comPortBox->itemText(i)));
    }
    // The extra 40 pixels leave room around the longest path; with no ports found the width is
    // just 40.
    m_ui->comPortBox->view()->setMinimumWidth(widest + 40);
    const QString type = Settings::readSetting(QString::fromLatin1(Settings::kPortType));
    if (type == QLatin1String("TCP")) {
        m_portIndex = orvel::PortTcp;
    } else if (type == QLatin1String("UDP")) {
        m_portIndex = orvel::PortUdp;
    } else if (type == QLatin1String("COM")) {
        m_portIndex = orvel::PortCom;
    } else {
        // Any other stored text, or none, leaves every port radio unchecked.
        m_portIndex = orvel::PortNone;
    }
    updateData(false);
    // Set after the list is filled, so that a stored port which is among the found ones can be
    // matched to its entry.
    m_ui->comPortBox->setCurrentText(
        Settings::readSetting(QString::fromLatin1(Settings::kComNumber)));
    m_ui->ipEdit->setText(Settings::addressToDotted(Settings::values().hostAddress));
}

void COrvelDlg::fillLanguageBox() {
    // Each language by its own name, as the operator who reads it looks for it ("American
    // English", "简体中文", "繁體中文"); the territory only where two rows would read the same,
    // so that the names fit the narrow box.
    QList<QPair<QString, int>> items;
    QStringList names;
    for (const LanguageTable::Row& row : LanguageTable::instance().rows()) {
        names << LanguageTable::localeOf(row.number).nativeLanguageName();
    }
    const auto& rows = LanguageTable::instance().rows();
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        const QLocale locale = LanguageTable::localeOf(rows[size_t(i)].number);
        QString name = names.at(i);
        if (name.isEmpty()) {
            name = Text(IDS_UNKNOWN_LANGUAGE);
        } else if (names.count(name) > 1 && !locale.nativeTerritoryName().isEmpty()) {
            name += QStringLiteral(" (%1)").arg(locale.nativeTerritoryName());
        }
        items.append({name, rows[size_t(i)].number});
    }
    std::sort(items.begin(), items.end());
    m_ui->languageBox->clear();
    for (const auto& item : items) {
        m_ui->languageBox->addItem(item.first, item.second);
    }
    selectLanguageItem();
}

void COrvelDlg::selectLanguageItem() {
    // findData gives -1 for a number that is not listed, and the box then shows no selection.
    m_ui->languageBox->setCurrentIndex(m_ui->languageBox->findData(m_language));
}

void COrvelDlg::onLanguageChosen(int index) {
    const int number = m_ui->languageBox->itemData(index).toInt();
    // The activated signal also comes when the current entry is picked again; returning here keeps
    // the log from being emptied for nothing.
    if (number == m_language) {
        return;
    }
    LanguageTable& languages = LanguageTable::instance();
    if (!languages.canUse(number)) {
        // The box has already moved to the refused entry, so it is set back to the language in
        // use.
        selectLanguageItem();
        return;
    }
    m_language = number;
    languages.setCurrent(number);
    languages.apply();
    // apply() can end in another language than the one asked for, so the number is read back
    // before the box, the texts and the reader library use it.
    m_language = languages.current();
    selectLanguageItem();
    applyTexts();
    sendLanguage();
}

void COrvelDlg::sendLanguage() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (connection.isConnected()) {
        const ReaderHandle handle = connection.handle();
        const auto code = LanguageTable::libraryCode(m_language);
        orvel::runAside([=] { return orvel::ConnectionSession().setLanguage(handle, code); });
    }
}

void COrvelDlg::applyTexts() {
    setWindowTitle(titleText(true));
    m_ui->networkFrame->setTitle(Text(IDS_NETWORK_PORT));
    m_ui->comRadio->setText(Text(IDS_SERIAL_PORT));
    m_ui->usbRadio->setText(Text(IDS_USB_PORT));
    m_ui->openButton->setText(Text(IDS_OPEN_CONNECTION));
    m_ui->closeButton->setText(Text(IDS_CLOSE_CONNECTION));
    m_ui->exitButton->setText(Text(IDS_EXIT));
    m_ui->recordBox->setText(Text(IDS_READ_RECORDS));
    m_ui->beepBox->setText(Text(IDS_BEEP));
    m_ui->clearLogButton->setText(Text(IDS_CLEAR_OPERATION_LOG));
    m_ui->commFrame->setTitle(Text(IDS_COMMUNICATION_MODE));
    m_ui->languageFrame->setTitle(Text(IDS_SYSTEM_LANGUAGE));
    m_ui->aboutButton->setText(Text(IDS_MENU_ABOUT));
    m_ui->aboutButton->setAccessibleName(Text(IDS_MENU_ABOUT).remove(QLatin1Char('&')));
    m_ui->languageBox->setAccessibleName(Text(IDS_SYSTEM_LANGUAGE));
    for (int t = 0; t < TabCount; ++t) {
        m_tabBar->setTabText(t, Text(kTabs[t].caption));
    }
    m_paneName->setText(Text(kTabs[std::clamp(currentTab(), 0, TabCount - 1)].paneName));
    OperationLog::instance().clear();
    for (PageBase* page : m_pages) {
        page->reloadTexts();
    }
    // Captions and labels name themselves, as they read at each moment; each page names its
    // own controls. These have no caption or label of their own.
    // The reader's address in the network-port frame, not the one a page sets.
    m_ui->ipEdit->setAccessibleName(Text(IDS_NETWORK_PORT) + QLatin1Char(' ') +
                                    Text(IDS_IP_ADDRESS));
    m_ui->comPortBox->setAccessibleName(Text(IDS_A11Y_SERIAL_PORT_BOX));
    if (QLineEdit* editor = m_ui->comPortBox->lineEdit()) {
        editor->setAccessibleName(Text(IDS_A11Y_SERIAL_PORT_BOX));
    }
    m_ui->logList->setAccessibleName(Text(IDS_A11Y_OPERATION_LOG));
    m_ui->bannerLabel->setAccessibleName(Text(IDS_A11Y_BANNER));
    m_tabBar->setAccessibleName(titleText(true));
    update();
}

void COrvelDlg::tickClock() {
    m_paneClock->setText(Clock::instance().localTime().toString(QStringLiteral("HH:mm:ss")));
}

void COrvelDlg::layoutPanes() {
    // The panes share the width unevenly: at 723 pixels w is 241 and they get 114, 521 and 61. At
    // 300 pixels w is 100, and the first and last would turn negative, so they are held at 40
    // while the middle gets 380.
    const int w = width() / 3;
    m_paneName->setFixedWidth(std::max(w - 127, 40));
    m_paneMiddle->setFixedWidth(std::max(w + 280, 40));
    m_paneClock->setFixedWidth(std::max(w - 180, 40));
}

void COrvelDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The panes are made partway through the constructor; before that there is nothing to lay out.
    if (m_paneName != nullptr) {
        layoutPanes();
    }
}

// ---- connection ----------------------------------------------------------------------------

bool COrvelDlg::connectReader() {
    const orvel::ConnectPanel panel = panelValues();
    // The code goes to a local first, so a failed attempt leaves the model of the last successful
    // one in m_modelCode.
    int code = orvel::kUnknownModel;
    const bool ok = orvel::connectReader(panel, &code);
    if (ok) {
        m_modelCode = code;
    }
    return ok;
}

void COrvelDlg::onOpen() {
    OperationLock& lock = OperationLock::instance();
    if (!lock.acquire()) {
        return;
    }
    updateData(true);
    const orvel::ConnectPanel panel = panelValues();
    const bool network = panel.portIndex == orvel::PortTcp || panel.portIndex == orvel::PortUdp;
    if (network && panel.ipAddress.isEmpty()) {
        // Nothing is stored or opened for an address that is not one.
        Prompts::instance().message(this, Text(IDS_IP_ADDRESS_INVALID));
        lock.release();
        m_ui->ipEdit->setFocus();
        return;
    }
    int code = orvel::kUnknownModel;
    // The reader work runs aside so that a port that does not answer leaves the window alive.
    const bool ok = orvel::runAside([&] { return orvel::connectReader(panel, &code); });
    ReaderConnection& connection = ReaderConnection::instance();
    if (ok) {
        m_modelCode = code;
        OperationLog::instance().appendLog(Text(IDS_PORT_OPENED));
        showConnected();
        applyModel();
        updateData(false);
        lock.release();
        const int selected = m_ui->languageBox->currentData().toInt();  // none selected: 0
        const ReaderHandle handle = connection.handle();
        const auto language = LanguageTable::libraryCode(selected);
        orvel::runAside([=] { return orvel::ConnectionSession().setLanguage(handle, language); });
        return;
    }
    orvel::runAside([] {
        orvel::ConnectionSession().discard();
        return true;
    });
    OperationLog::instance().alert(Text(IDS_PORT_OPEN_FAILED), true);
    lock.release();
}

void COrvelDlg::showConnected() {
    if (m_reading != nullptr) {
        m_reading->refreshControls();
    }
    // Disables the port controls and leaves Close as the way on.
    setPanelEnabled(false);
}

void COrvelDlg::setPanelAddress(const QString& dotted) {
    m_ui->ipEdit->setText(dotted);
}

// Passes the new model code to the pages that adapt to it. The read parameters page is not among
// them: applyTabFeatures sets it from m_modelCode when its tab is opened. The help page is rebuilt
// because its text includes versions.
void COrvelDlg::applyModel() {
    setWindowTitle(titleText(true));
    m_pages[TabRf]->applyModelCode(m_modelCode);
    m_pages[TabCommunication]->applyModelCode(m_modelCode);
    m_pages[TabWifi]->applyModelCode(m_modelCode);
    m_pages[TabHelp]->reloadTexts();
}

void COrvelDlg::disconnect() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (connection.busy() != 0 && m_reading != nullptr) {
        m_reading->stopReading();
    }
    if (connection.isConnected()) {
        // The close says goodbye to the reader: aside, input held, for one that does not answer.
        if (!orvel::runAside([] { return orvel::ConnectionSession().close(); })) {
            OperationLog::instance().appendLog(Text(IDS_CLOSE_CONNECTION_FAILED), true);
            return;
        }
    }
    OperationLog::instance().appendLog(Text(IDS_CONNECTION_CLOSED));
    setPanelEnabled(true);
}

void COrvelDlg::onClose() {
    OperationLock& lock = OperationLock::instance();
    if (!lock.acquire()) {
        return;
    }
    disconnect();
    setWindowTitle(titleText(false));
    if (m_reading != nullptr) {
        // Runs after a failed close too, so the reading page follows the connection's real state.
        m_reading->refreshControls();
    }
    lock.release();
}

bool COrvelDlg::askExit() {
    return Prompts::instance().question(this, Text(IDS_CONFIRM_EXIT_PROGRAM),
                                        Text(IDS_APP_CAPTION));
}

void COrvelDlg::onExit() {
    if (!askExit()) {
        return;
    }
    if (ReaderConnection::instance().isConnected()) {
        disconnect();
    }
    // Set before the dialog ends, so a close event that comes with it does not ask the operator a
    // second time.
    m_closing = true;
    QDialog::reject();
}

void COrvelDlg::onComPortChosen(int index) {
    const QString name = m_ui->comPortBox->itemText(index);
    // The chosen port is stored under both keys, which keeps the two settings the same after a
    // choice here.
    Settings::writeSetting(QString::fromLatin1(Settings::kComNumber), name);
    Settings::writeSetting(QString::fromLatin1(Settings::kConfigPort), name);
}

int COrvelDlg::onReconnect() {
    updateData(true);
    // The dialog gets the connecting as a function. Inside it the controls and m_modelCode are
    // touched only through WindowMessenger::send, so that this happens on the window's side. panel
    // is filled by reference and read on the next line, which relies on send() returning after its
    // lambda has run.
    CConnectingDlg dlg(
        [this] {
            orvel::ConnectPanel panel;
            WindowMessenger::send([&] { panel = panelValues(); });
            int code = orvel::kUnknownModel;
            if (!orvel::connectReader(panel, &code)) {
                return false;
            }
            WindowMessenger::send([&] { m_modelCode = code; });
            return true;
        },
        this);
    // 1 means the dialog was accepted, 0 any other end.
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

void COrvelDlg::prepareDemo(const QString& host, int tcpPort, int udpPort) {
    // Points both network ports at the demo reader through setMemorySetting, then fills in the
    // panel. No connection is opened here; the operator still has to press Open.
    orvel::setMemorySetting(QString::fromLatin1(Settings::kTcpPort), QString::number(tcpPort));
    orvel::setMemorySetting(QString::fromLatin1(Settings::kUdpPort), QString::number(udpPort));
    m_portIndex = orvel::PortTcp;
    updateData(false);
    m_ui->ipEdit->setText(host);
    OperationLog& log = OperationLog::instance();
    log.appendLog(FormatText(IDS_DEMO_READER_STARTED, {host, tcpPort, udpPort}));
    log.appendLog(Text(IDS_DEMO_HOW_TO_CONNECT));
}

// ---- pages ---------------------------------------------------------------------------------

void COrvelDlg::showPage(int tab) {
    // Changes the page but not the tab bar; m_shownTab is what selectShownTab later brings the bar
    // back to. The number is not checked here, so callers must pass a valid tab.
    m_stack->setCurrentWidget(m_pages[tab]);
    m_shownTab = tab;
}

void COrvelDlg::applyTabFeatures(int tab, bool requireComForWifi) {
    // Only the read parameters and WiFi pages depend on the model here; for other tabs nothing
    // happens.
    if (tab == TabReadParameters) {
        m_pages[tab]->setFeaturesEnabled(orvel::modelHasStoredRecords(m_modelCode));
    } else if (tab == TabWifi) {
        bool on = orvel::modelHasWifi(m_modelCode);
        if (requireComForWifi) {
            // Compares the stored port type, not the radio button. With a WiFi model and "TCP"
            // stored, the page is enabled by the selection and then disabled by the click, whose
            // call comes later and passes true.
            on = on && Settings::readSetting(QString::fromLatin1(Settings::kPortType)) ==
                           QLatin1String("COM");
        }
        m_pages[tab]->setFeaturesEnabled(on);
    }
}

void COrvelDlg::onTabSelected(int tab) {
    if (tab < 0 || tab >= TabCount) {
        return;
    }
    ReaderConnection& connection = ReaderConnection::instance();
    if (tab <= TabApplication && !connection.isConnected()) {
        selectShownTab();  // the page shown does not change, nor does the tab bar
        return;
    }
    if (tab >= TabSystem && connection.busy() != 0) {
        refuseSwitch();
        return;
    }
    showPage(tab);
    m_paneName->setText(Text(kTabs[tab].paneName));
    applyTabFeatures(tab, false);
    // A page reached without a click (the keyboard, a screen reader's action on the tab) is
    // refreshed as a click would: every way onto a page shows it filled.
    if (m_clickedTab != tab) {
        QMetaObject::invokeMethod(
            this, [this, tab] { onTabClicked(tab); }, Qt::QueuedConnection);
    }
}

// Second half of a tab click, run from the event queue once the selection has settled. It repeats
// the checks of onTabSelected, because a click on the selected tab changes no selection, and it
// adds the refresh of the page.
void COrvelDlg::onTabClicked(int tab) {
    if (m_refusingSwitch) {
        // The box runs a modal loop in which the queued click of the refused selection would
        // show and refresh the refused page; it is dropped while the box is open.
        return;
    }
    if (tab < 0 || tab >= TabCount) {
        return;
    }
    ReaderConnection& connection = ReaderConnection::instance();
    if (tab <= TabApplication && !connection.checkConnected()) {
        selectShownTab();
        return;
    }
    // A click on the tab already selected changes no selection: the rule applies here too.
    if (tab >= TabSystem && connection.busy() != 0) {
        // Example: a click on the RF tab while busy is refused by onTabSelected, which shows the
        // box. If this call comes after that box, the flag prevents a second one. A click on a tab
        // already selected finds the flag clear and gets its own box.
        if (!m_refusedInClick) {
            refuseSwitch();
        }
        m_refusedInClick = false;
        return;
    }
    showPage(tab);
    // After showPage the shown tab is the clicked one, so this moves the bar there if it stands
    // elsewhere.
    selectShownTab();
    m_paneName->setText(Text(kTabs[tab].paneName));
    applyTabFeatures(tab, true);
    if (tab >= TabSystem && tab <= TabApplication) {
        // Help and reading are left out of the refresh on a click.
        m_pages[tab]->refreshPage();
    }
}

void COrvelDlg::refuseSwitch() {
    m_refusedInClick = true;
    // Must be set before the message opens, because the queued click can arrive inside the box's
    // event loop.
    m_refusingSwitch = true;
    Prompts::instance().message(this, Text(IDS_NO_PAGE_SWITCH_WHILE_READING));
    m_refusingSwitch = false;
    // The reading page is restored after the box closes, whatever page was shown before.
    showPage(TabReading);
    selectShownTab();
    m_paneName->setText(Text(kTabs[TabReading].paneName));
}

void COrvelDlg::selectShownTab() {
    if (m_tabBar->currentIndex() != m_shownTab) {
        // Without the blocker the change would emit currentChanged and run onTabSelected again
        // from within its own refusal.
        const QSignalBlocker blocker(m_tabBar);
        m_tabBar->setCurrentIndex(m_shownTab);
    }
}

// ---- log -----------------------------------------------------------------------------------

QMenu* COrvelDlg::buildLogMenu() {
    auto* menu = new QMenu(this);
    QAction* exportAction = menu->addAction(Text(IDS_EXPORT_OPERATION_LOG));
    exportAction->setObjectName(QStringLiteral("exportLogAction"));
    // Whether export is possible is decided while the menu is built, so the menu is made anew for
    // each opening.
    exportAction->setEnabled(!OperationLog::instance().isEmpty());
    connect(exportAction, &QAction::triggered, this,
            [this] { OperationLog::instance().exportLog(this); });
    return menu;
}

QMenu* COrvelDlg::buildSystemMenu() {
    auto* menu = new QMenu(this);
    menu->addSeparator();
    QAction* about = menu->addAction(Text(IDS_MENU_ABOUT));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &COrvelDlg::showAbout);
    return menu;
}

void COrvelDlg::showAbout() {
    CAboutDlg about(this);
    about.exec();
}

void COrvelDlg::logContextMenu(const QPoint& pos) {
    QMenu* menu = buildLogMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A scrolling view reports the position relative to its viewport, so the viewport has to do
    // the mapping; the list's own mapping would be off by its frame.
    menu->popup(m_ui->logList->viewport()->mapToGlobal(pos));
}

// ---- closing -------------------------------------------------------------------------------

void COrvelDlg::closeEvent(QCloseEvent* event) {
    // Asks once, then lets the dialog end. While work runs aside the close is dropped without a
    // question, since that work may still use the window's data. The connection is not closed
    // here; the destructor does that.
    if (!m_closing) {
        if (orvel::runAsideActive() || !askExit()) {
            event->ignore();
            return;
        }
        if (m_reading != nullptr) {
            m_reading->clearTags();
        }
        m_closing = true;
    }
    // For a visible window the base class calls reject(), which now finds m_closing set and ends
    // the dialog.
    QDialog::closeEvent(event);
}

void COrvelDlg::reject() {
    // Esc asks like the title-bar close; the window only ends once that was confirmed.
    if (m_closing) {
        QDialog::reject();
    } else {
        // Leads to closeEvent, which asks. On a yes it comes back to reject() with m_closing set
        // and takes the other branch; on a no the window stays open.
        close();
    }
}

void COrvelDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed here, because QDialog would otherwise press its default button; an
        // Enter in the address field must not start an action.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
