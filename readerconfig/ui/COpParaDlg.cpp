/*
 * Copies a stretch of the reader's parameter table to a file and back. Both directions first check
 * the start and length boxes, then run the reader calls through orvel::runAside, with
 * orvel::logOutcome receiving their outcomes. Export reads the reader before it asks for a file;
 * import reads the file, compares it with the reader and writes only after a yes. Each step
 * returns early on failure or cancel, so nothing later runs on incomplete data.
 */
#include "readerconfig/ui/COpParaDlg.h"

#include <optional>

#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"
#include "readerconfig/ParameterTable.h"
#include "ui_COpParaDlg.h"

namespace {

// The changed bytes listed in the question; more are counted.
constexpr int kChangesShown = 16;

}  // namespace

COpParaDlg::COpParaDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::COpParaDlg>()) {
    // Has to come first: it creates the widgets that the lines below and reloadTexts use.
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_ui->startEdit->setDigitsOnly(true);
    m_ui->lengthEdit->setDigitsOnly(true);
    reloadTexts();
    connect(m_ui->exportButton, &QPushButton::clicked, this, &COpParaDlg::exportTable);
    connect(m_ui->importButton, &QPushButton::clicked, this, &COpParaDlg::importTable);
}

// Defined here, where ui_COpParaDlg.h makes Ui::COpParaDlg a complete type, which the unique_ptr
// needs to delete it.
COpParaDlg::~COpParaDlg() = default;

// Sets captions and accessible names only, so calling it again keeps what the user has typed in
// the boxes.
void COpParaDlg::reloadTexts() {
    setWindowTitle(Text(IDS_PARAM_TABLE_OPERATIONS));
    m_ui->startLabel->setText(Text(IDS_PT_START_ADDRESS));
    m_ui->startHint->setText(Text(IDS_PT_START_ADDRESS_HINT));
    m_ui->lengthLabel->setText(Text(IDS_PT_EXPORT_LENGTH));
    m_ui->lengthHint->setText(Text(IDS_PT_EXPORT_LENGTH_HINT));
    m_ui->startEdit->setAccessibleName(Text(IDS_PT_START_ADDRESS));
    m_ui->lengthEdit->setAccessibleName(Text(IDS_PT_EXPORT_LENGTH));
    m_ui->importButton->setText(Text(IDS_IMPORT));
    m_ui->exportButton->setText(Text(IDS_EXPORT));
}

void COpParaDlg::exportTable() {
    const orvel::TableCheck check = orvel::checkTableRange(
        orvel::TableDirection::Export, m_ui->startEdit->text(), m_ui->lengthEdit->text());
    if (!check.range) {
        Prompts::instance().message(this, Text(check.refusal));
        return;
    }
    // No connected check: without a connection the library refuses and says why.
    const orvel::TableRange range = *check.range;
    // Filled inside the lambda by reference and read right after, so runAside must not return
    // before the lambda has ended.
    std::optional<QByteArray> text;
    orvel::runAside([&] {
        text = orvel::TableSession().exportText(ReaderConnection::instance().handle(), range,
                                                orvel::logOutcome);
        return text.has_value();
    });
    // No message box here, since logOutcome was handed to the call for its outcomes. The user is
    // not asked for a file when there is nothing to save.
    if (!text) {
        return;
    }
    Prompts::FileDialog dialog;
    dialog.title = Text(IDS_EXPORT);
    dialog.promptOverwrite = true;
    dialog.promptCreate = true;
    const QString path = Prompts::instance().saveFile(this, dialog);
    // An empty path means that no file was chosen, so the text read is dropped.
    if (path.isEmpty()) {
        return;
    }
    if (!orvel::TableFileWriter(path).commit(*text)) {
        Prompts::instance().message(this, Text(IDS_FILE_OPEN_FAILED));
        return;
    }
    OperationLog::instance().appendLog(Text(IDS_PT_EXPORT_DONE));
}

void COpParaDlg::importTable() {
    const orvel::TableCheck check = orvel::checkTableRange(
        orvel::TableDirection::Import, m_ui->startEdit->text(), m_ui->lengthEdit->text());
    if (!check.range) {
        Prompts::instance().message(this, Text(check.refusal));
        return;
    }
    const orvel::TableRange range = *check.range;
    Prompts::FileDialog dialog;
    dialog.title = Text(IDS_IMPORT);
    const QString path = Prompts::instance().openFile(this, dialog);
    if (path.isEmpty()) {
        return;
    }
    // The expected length goes in with the path, so the file is judged against the chosen range
    // before the reader is contacted.
    const orvel::TableImport parsed = orvel::readTableFile(path, range.length);
    if (parsed.outcome != orvel::TableImport::Outcome::Ok) {
        Prompts::instance().message(this, parsed.refusal(range.length));
        return;
    }
    // What the import would change is shown first: the reader's stretch read now, compared.
    std::optional<std::vector<orvel::TableChange>> changes;
    orvel::runAside([&] {
        changes = orvel::TableSession().compare(ReaderConnection::instance().handle(), range,
                                                parsed.bytes, orvel::logOutcome);
        return changes.has_value();
    });
    if (!changes) {
        return;
    }
    // The reader already holds these bytes, so the import ends without a question or a write.
    if (changes->empty()) {
        OperationLog::instance().appendLog(Text(IDS_PT_NOTHING_CHANGES));
        return;
    }
    // The count is the full number while the list is limited: with 20 changes the question says 20
    // and the list gets the limit of 16.
    const QString question = FormatText(
        IDS_PT_CHANGES_QUESTION,
        {static_cast<int>(changes->size()), orvel::tableChangesText(*changes, kChangesShown)});
    if (!Prompts::instance().question(this, question, {}, Prompts::Answers::YesNoDefaultNo)) {
        OperationLog::instance().appendLog(Text(IDS_PT_IMPORT_DECLINED));
        return;
    }
    // Writes the same range and bytes that were compared, so the question matches what is sent.
    // The result is not needed, as no step follows and the outcomes go to logOutcome.
    orvel::runAside([&] {
        return orvel::TableSession().import(ReaderConnection::instance().handle(), range,
                                            parsed.bytes, orvel::logOutcome);
    });
}
