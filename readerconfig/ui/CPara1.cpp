#include "readerconfig/ui/CPara1.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "connection/ConnectProcedure.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "readerconfig/SystemSession.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "ui_CPara1.h"
#include "widgets/PageHost.h"

namespace {

constexpr int kTestMode = 1;

// Asks the connection at each call, so a command uses the handle current when it runs and not one
// kept from an earlier connection.
ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

orvel::SystemSession session() {
    return orvel::SystemSession();
}

// A queried value is shown whole: the box's input limit is a typing aid for what the operator
// types, and must not cut what the reader holds (which a press on Set would then write back).
void showWhole(QLineEdit* edit, const QString& text, int typingLimit) {
    edit->setMaxLength(std::max<int>(typingLimit, static_cast<int>(text.size())));
    edit->setText(text);
}

}  // namespace

CPara1::CPara1(QWidget* parent)
    : PageBase(parent), m_ui(std::make_unique<Ui::CPara1>()), m_self(this) {
    m_ui->setupUi(this);
    // Every character typed must go to the reader as one byte.
    for (QLineEdit* edit : {m_ui->nameEdit, m_ui->serialEdit, m_ui->modelEdit}) {
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[\\x{1}-\\x{ff}]*")), edit));
    }
    // A long value the reader gave lifts an edit's typing limit while it is shown; once the
    // operator's text fits the limit again, the limit holds again.
    const std::pair<QLineEdit*, int> limits[] = {{m_ui->nameEdit, orvel::kNameChars},
                                                 {m_ui->serialEdit, orvel::kSerialNumberChars},
                                                 {m_ui->modelEdit, orvel::kModelChars}};
    for (const auto& [edit, limit] : limits) {
        connect(edit, &QLineEdit::textEdited, this, [edit, limit](const QString& text) {
            if (text.size() <= limit) {
                edit->setMaxLength(limit);
            }
        });
    }
    applyTestLevel();
    reloadTexts();

    connect(m_ui->setNameButton, &QPushButton::clicked, this, &CPara1::setReaderName);
    connect(m_ui->setSerialButton, &QPushButton::clicked, this, &CPara1::setSerialNumber);
    connect(m_ui->setModelButton, &QPushButton::clicked, this, &CPara1::setModel);
    connect(m_ui->carrierOnButton, &QPushButton::clicked, this, &CPara1::carrierOn);
    connect(m_ui->carrierOffButton, &QPushButton::clicked, this, &CPara1::carrierOff);
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &CPara1::restoreFactory);
    connect(m_ui->rebootButton, &QPushButton::clicked, this, &CPara1::reboot);
    connect(m_ui->importExportButton, &QPushButton::clicked, this, &CPara1::openParameterTable);
}

CPara1::~CPara1() {
    // The query writes this page's fields: it must be gone before they are.
    stopAndWait();
}

void CPara1::applyTestLevel() {
    // The level is read once, at construction, so a later change of the setting does not reach a
    // page that already exists.
    const bool test = Settings::values().testLevel == kTestMode;
    // Serial number and model are disabled and not hidden, because the query still shows them
    // outside test mode.
    m_ui->modelEdit->setEnabled(test);
    m_ui->serialEdit->setEnabled(test);
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->setSerialButton), static_cast<QWidget*>(m_ui->setModelButton),
          static_cast<QWidget*>(m_ui->debugGroup),
          static_cast<QWidget*>(m_ui->importExportButton)}) {
        w->setVisible(test);
    }
}

void CPara1::reloadTexts() {
    const std::pair<QLabel*, int> labels[] = {{m_ui->nameLabel, IDS_READER_NAME},
                                              {m_ui->serialLabel, IDS_SERIAL_NUMBER},
                                              {m_ui->modelLabel, IDS_READER_MODEL},
                                              {m_ui->softwareLabel, IDS_CPU_SOFTWARE_VERSION},
                                              {m_ui->hardwareLabel, IDS_BASEBAND_HARDWARE_VERSION}};
    for (const auto& [label, text] : labels) {
        // Each label in the table must have its buddy set in the form, since the control's
        // accessible name is set through it.
        label->setText(Text(text));
        label->buddy()->setAccessibleName(Text(text));
    }
    const std::pair<QPushButton*, int> buttons[] = {{m_ui->setNameButton, IDS_SET},
                                                    {m_ui->setSerialButton, IDS_SET},
                                                    {m_ui->setModelButton, IDS_SET},
                                                    {m_ui->importExportButton, IDS_IMPORT_EXPORT},
                                                    {m_ui->restoreButton, IDS_RESTORE_FACTORY},
                                                    {m_ui->carrierOnButton, IDS_CARRIER_ON},
                                                    {m_ui->carrierOffButton, IDS_CARRIER_OFF},
                                                    {m_ui->rebootButton, IDS_REBOOT_DEVICE}};
    for (const auto& [button, text] : buttons) {
        button->setText(Text(text));
    }
    // The three set buttons say which field they set.
    m_ui->setNameButton->setAccessibleName(Text(IDS_SET) + Text(IDS_READER_NAME));
    m_ui->setSerialButton->setAccessibleName(Text(IDS_SET) + Text(IDS_SERIAL_NUMBER));
    m_ui->setModelButton->setAccessibleName(Text(IDS_SET) + Text(IDS_READER_MODEL));
    m_ui->paramTableGroup->setTitle(Text(IDS_PARAM_TABLE_OPERATIONS));
    m_ui->debugGroup->setTitle(Text(IDS_SYSTEM_DEBUG_TESTS));
}

orvel::ReaderIdentity CPara1::fields() const {
    // Returns a copy, so callers work without the lock. The mutex is not recursive: calling this
    // while holding m_fieldsMutex would deadlock.
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    return m_fields;
}

void CPara1::showFields() {
    const orvel::ReaderIdentity f = fields();
    showWhole(m_ui->nameEdit, f.name, orvel::kNameChars);
    showWhole(m_ui->serialEdit, f.serialNumber, orvel::kSerialNumberChars);
    showWhole(m_ui->modelEdit, f.model, orvel::kModelChars);
    m_ui->softwareEdit->setText(f.softwareVersion);
    m_ui->hardwareEdit->setText(f.hardwareVersion);
}

void CPara1::readFields() {
    // Takes all five texts, not just the one being set, so the showFields() that follows a command
    // puts back what the user typed in the other edits.
    std::lock_guard<std::mutex> lock(m_fieldsMutex);
    m_fields.name = m_ui->nameEdit->text();
    m_fields.serialNumber = m_ui->serialEdit->text();
    m_fields.model = m_ui->modelEdit->text();
    m_fields.softwareVersion = m_ui->softwareEdit->text();
    m_fields.hardwareVersion = m_ui->hardwareEdit->text();
}

// ---- the identity query ------------------------------------------------------------------

void CPara1::refreshPage() {
    startQuery();
}

void CPara1::startQuery() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    // Tested before the fields are cleared: a second click during a query must not blank them or
    // start another run.
    if (getState() == CThread::Running) {
        return;
    }
    {
        // The name keeps its text until the result arrives.
        std::lock_guard<std::mutex> lock(m_fieldsMutex);
        // Cleared before start(), because run() begins with a copy of these fields. A value that
        // the query does not fill in therefore shows as blank and not as the previous reader's.
        m_fields.model.clear();
        m_fields.serialNumber.clear();
        m_fields.softwareVersion.clear();
        m_fields.hardwareVersion.clear();
    }
    // Called after the block above has closed: showFields() locks the same mutex through fields().
    showFields();
    start(1);
}

void CPara1::run() {
    OperationLock& lock = OperationLock::instance();
    if (!lock.acquire()) {
        return;
    }
    orvel::ReaderIdentity identity = fields();
    session().queryIdentity(handle(), identity, orvel::logOutcome);
    {
        std::lock_guard<std::mutex> guard(m_fieldsMutex);
        m_fields = identity;
    }
    // WM_QUERY_FINISHED; dropped when the page is gone by the time it is served.
    WindowMessenger::post([self = m_self] {
        if (self) {
            self->onQueryFinished();
        }
    });
    lock.release();
}

void CPara1::onQueryFinished() {
    // Runs on the window thread, which is why the controls may be written here and not in run().
    showFields();
    OperationLog::instance().appendLog(Text(IDS_SYSTEM_QUERY_FINISHED));
}

// ---- commands ----------------------------------------------------------------------------

bool CPara1::refusedHere(uint8_t item, const QString& text) {
    const orvel::IdentityCheck check = orvel::identitySetting(item).check(text);
    if (check.ok()) {
        return false;
    }
    Prompts::instance().message(this, Text(check.refusal));
    return true;
}

void CPara1::setItem(uint8_t item, const QString& text) {
    if (refusedHere(item, text)) {
        return;
    }
    orvel::runAside([&] { return session().setIdentity(handle(), item, text, orvel::logOutcome); });
    showFields();
}

void CPara1::setReaderName() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    readFields();
    setItem(orvel::ItemName, fields().name);
}

void CPara1::setSerialNumber() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    readFields();
    setItem(orvel::ItemSerialNumber, fields().serialNumber);
}

void CPara1::setModel() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    readFields();
    const QString text = fields().model;
    if (refusedHere(orvel::ItemModel, text)) {
        return;
    }
    QByteArray sent;
    const bool ok = orvel::runAside(
        [&] { return session().setModel(handle(), text, orvel::logOutcome, &sent); });
    if (ok) {
        if (PageHost* host = PageHost::instance()) {
            host->setModelCode(orvel::modelCodeFor(sent));
            host->applyModel();
        }
        OperationLog::instance().appendLog(Text(IDS_SET_MODEL_DONE));
    }
    showFields();
}

void CPara1::carrier(bool on) {
    // No connected check: without a connection the library refuses and says why.
    orvel::runAside([on] { return session().carrier(handle(), on, orvel::logOutcome); });
}

void CPara1::carrierOn() {
    carrier(true);
}

void CPara1::carrierOff() {
    carrier(false);
}

void CPara1::restoreFactory() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    // It erases the reader's whole configuration, its network address possibly with it.
    if (!Prompts::instance().question(this, Text(IDS_RESTORE_FACTORY_QUESTION), {},
                                      Prompts::Answers::YesNoDefaultNo)) {
        return;
    }
    orvel::runAside([] { return session().restoreFactory(handle(), orvel::logOutcome); });
}

void CPara1::reboot() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const bool ok = orvel::runAside([] { return session().reboot(handle(), orvel::logOutcome); });
    if (ok) {
        if (PageHost* host = PageHost::instance()) {
            host->disconnect();
        }
    }
}

void CPara1::openParameterTable() {
    // Modal: exec() returns when the dialog is closed, and the dialog is destroyed on leaving this
    // method.
    COpParaDlg dialog(this);
    dialog.exec();
}

void CPara1::keyPressEvent(QKeyEvent* event) {
    // Escape is no dialog key here: it never closes the page or the window.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Qt from passing the key on to the parent widget.
        event->accept();
        return;
    }
    PageBase::keyPressEvent(event);
}
