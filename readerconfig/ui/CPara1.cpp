/*
 * Reads the reader's identity on the page's own worker thread and writes single items back from
 * the window thread. A query blanks the fields, takes the operation lock, fills a copy of the
 * fields, stores it under m_fieldsMutex and posts the display step to the window thread. The set
 * commands run the other way: controls into m_fields, a check that yields bytes or a refusal, the
 * library call run aside, then the fields shown again. Widgets are touched on the window thread
 * alone, while m_fields is shared and needs the mutex.
 */
#include "readerconfig/ui/CPara1.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "connection/ConnectProcedure.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "readerconfig/ParameterTable.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "ui_CPara1.h"
#include "widgets/PageHost.h"

namespace {

// Sent raw, as a single byte, just before the identity query.
constexpr uint8_t kRawQueryByte = 0x03;
constexpr int kTestMode = 1;

// The flag is the inverse of ok, so a failed command is logged as a failure with its own text.
void logOutcome(bool ok, int doneText, int failedText) {
    OperationLog::instance().appendLog(Text(ok ? doneText : failedText), !ok);
}

// Asks the connection at each call, so a command uses the handle current when it runs and not one
// kept from an earlier connection.
ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

}  // namespace

// m_self turns null once the page is destroyed, which is what the lambda posted by run() tests
// before it calls back.
CPara1::CPara1(QWidget* parent)
    : PageBase(parent), m_ui(std::make_unique<Ui::CPara1>()), m_self(this) {
    m_ui->setupUi(this);
    // Every character typed must go to the reader as one byte.
    for (QLineEdit* edit : {m_ui->nameEdit, m_ui->serialEdit, m_ui->modelEdit}) {
        // The range stops at U+00FF, so a character such as U+4E2D cannot be typed, and it starts
        // at U+0001, so no zero character gets in. The star lets an edit be empty; whether that is
        // acceptable is left to the checks made when a set button is pressed.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[\\x{1}-\\x{ff}]*")), edit));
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
    // One copy for all five controls, so a result stored by the worker meanwhile cannot mix old
    // and new values on screen.
    const orvel::ReaderIdentity f = fields();
    m_ui->nameEdit->setText(f.name);
    m_ui->serialEdit->setText(f.serialNumber);
    m_ui->modelEdit->setText(f.model);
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
    // Without the lock nothing is sent and nothing is posted, so the cleared fields stay blank and
    // no finished line is logged.
    if (!lock.acquire()) {
        return;
    }
    ReaderLibrary& lib = ReaderLibrary::instance();
    const ReaderHandle h = handle();
    const uint8_t raw = kRawQueryByte;
    lib.rawSendData(h, &raw, 1);
    // The query works on a local copy, so m_fieldsMutex is not held during the reader's slow
    // answers and the window can still read the fields.
    orvel::ReaderIdentity identity = fields();
    orvel::queryIdentity(lib, h, identity,
                         [](int text) { OperationLog::instance().appendLog(Text(text), true); });
    {
        // Held just long enough to store the whole result in one piece. Edits read into m_fields
        // while the query ran are replaced here.
        std::lock_guard<std::mutex> guard(m_fieldsMutex);
        m_fields = identity;
    }
    // WM_QUERY_FINISHED; dropped when the page is gone by the time it is served.
    WindowMessenger::post([self = m_self] {
        if (self) {
            self->onQueryFinished();
        }
    });
    // Every path after a successful acquire() must reach this line, or later reader operations
    // would find the lock still taken.
    lock.release();
}

void CPara1::onQueryFinished() {
    // Runs on the window thread, which is why the controls may be written here and not in run().
    showFields();
    OperationLog::instance().appendLog(Text(IDS_SYSTEM_QUERY_FINISHED));
}

// ---- commands ----------------------------------------------------------------------------

void CPara1::setItem(uint8_t item, const orvel::IdentityCheck& check, int doneText,
                     int failedText) {
    // A refused value is reported and left in the edit for correction; nothing is sent to the
    // reader.
    if (!check.ok()) {
        Prompts::instance().message(this, Text(check.refusal));
        return;
    }
    // A named copy keeps the buffer behind constData() alive during the call. The length is passed
    // as one byte, so the checks must not let through more than 255 bytes.
    const QByteArray bytes = check.bytes;
    orvel::runAside([&] {
        const bool done = ReaderLibrary::instance().sysInfSet(
                              handle(), item, reinterpret_cast<const uint8_t*>(bytes.constData()),
                              static_cast<uint8_t>(bytes.size())) != 0;
        logOutcome(done, doneText, failedText);
        return done;
    });
    // Shown after success and failure alike: m_fields holds the typed text, not a value read back
    // from the reader.
    showFields();
}

void CPara1::setReaderName() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    // Must come before fields() below, which would otherwise return the text of the last query and
    // not what was typed.
    readFields();
    setItem(orvel::ItemName, orvel::checkReaderName(fields().name), IDS_SET_READER_NAME_DONE,
            IDS_SET_READER_NAME_FAILED);
}

void CPara1::setSerialNumber() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    readFields();
    setItem(orvel::ItemSerialNumber, orvel::checkSerialNumber(fields().serialNumber),
            IDS_SET_SERIAL_NUMBER_DONE, IDS_SET_SERIAL_NUMBER_FAILED);
}

void CPara1::setModel() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    readFields();
    // Does the work of setItem() itself, because the window has to follow the new model between
    // the reader's answer and the log line.
    const orvel::IdentityCheck check = orvel::checkModel(fields().model);
    if (!check.ok()) {
        Prompts::instance().message(this, Text(check.refusal));
        return;
    }
    const QByteArray bytes = check.bytes;
    const bool ok = orvel::runAside([&] {
        return ReaderLibrary::instance().sysInfSet(
                   handle(), orvel::ItemModel, reinterpret_cast<const uint8_t*>(bytes.constData()),
                   static_cast<uint8_t>(bytes.size())) != 0;
    });
    if (ok) {
        // The code is set first, since applyModel() takes no argument and works from what the host
        // holds. This runs back on the window thread, after runAside has returned.
        if (PageHost* host = PageHost::instance()) {
            host->setModelCode(orvel::modelCodeFor(bytes));
            host->applyModel();
        }
        OperationLog::instance().appendLog(Text(IDS_SET_MODEL_DONE));
    } else {
        OperationLog::instance().appendLog(Text(IDS_SET_MODEL_FAILED), true);
    }
    showFields();
}

void CPara1::carrier(bool on) {
    // No connected check: without a connection the library refuses and says why.
    orvel::runAside([on] {
        // The handle is fetched inside the lambda, and on is captured by value.
        const bool ok = ReaderLibrary::instance().yCarrierWaveOp(handle(), on ? 1 : 0) != 0;
        if (on) {
            logOutcome(ok, IDS_CARRIER_IS_ON, IDS_CARRIER_ON_FAILED);
        } else {
            logOutcome(ok, IDS_CARRIER_IS_OFF, IDS_CARRIER_OFF_FAILED);
        }
        return ok;
    });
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
    orvel::runAside([] {
        const bool ok = orvel::restoreFactoryTable(ReaderLibrary::instance(), handle());
        logOutcome(ok, IDS_RESTORE_FACTORY_DONE, IDS_RESTORE_FACTORY_FAILED);
        return ok;
    });
}

void CPara1::reboot() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    // The result is needed afterwards: the host drops the connection when the reboot was accepted,
    // and a refused reboot leaves the link as it is.
    const bool ok = orvel::runAside([] {
        const bool done = ReaderLibrary::instance().reboot(handle(), 0) != 0;
        logOutcome(done, IDS_REBOOT_DONE, IDS_REBOOT_FAILED);
        return done;
    });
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
