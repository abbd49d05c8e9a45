/*
 * Reads or writes user data with one form whose meaning follows the radio buttons. A mode switch
 * empties the data box and changes the password caption, the counter and the box's accessible
 * name. The length field sets how many characters may be entered, which onDataChanged enforces by
 * putting back m_lastData; m_settingData marks changes made by the code itself so that they pass
 * unchecked. On OK the request is checked first, then run on a helper thread, and a read result is
 * placed in the box through setDataText.
 */
#include "tagops/ui/YDataOpDlg.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>
#include <array>
#include <vector>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_YDataOpDlg.h"
#include "widgets/AccessibleNames.h"

YDataOpDlg::YDataOpDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::YDataOpDlg>()) {
    m_ui->setupUi(this);
    tagdialog::fillIdTypes(m_ui->idTypeCombo);
    tagdialog::setDigitsOnly(m_ui->startEdit);
    tagdialog::setDigitsOnly(m_ui->lengthEdit);
    m_ui->tagIdEdit->setText(selectedKey);
    m_ui->passwordEdit->setText(DefaultTagPassword());
    m_ui->readRadio->setChecked(true);
    m_ui->startEdit->setText(QStringLiteral("0"));
    m_ui->lengthEdit->setText(QStringLiteral("64"));
    m_ui->counterLabel->clear();
    m_ui->timeLabel->clear();
    sizeDataBox();
    reloadTexts();
    // The signal is not connected yet, so the limit is worked out here by hand: 64 bytes give 128
    // characters.
    onLengthChanged();

    // A switch toggles both buttons, one off and one on; reacting to the one that turns on runs
    // onModeChanged once.
    connect(m_ui->readRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            onModeChanged();
        }
    });
    connect(m_ui->writeRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            onModeChanged();
        }
    });
    connect(m_ui->dataEdit, &QTextEdit::textChanged, this, &YDataOpDlg::onDataChanged);
    connect(m_ui->lengthEdit, &QLineEdit::textChanged, this, &YDataOpDlg::onLengthChanged);
    connect(m_ui->okButton, &QPushButton::clicked, this, &YDataOpDlg::onOk);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

YDataOpDlg::~YDataOpDlg() = default;

void YDataOpDlg::sizeDataBox() {
    // Fixed-width digits wrapped at a whole number of bytes of read text ("xx," each; an even
    // column count keeps bare digits in pairs too), and room for a whole block without scrolling.
    CHexTextEdit* box = m_ui->dataEdit;
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setLineWrapMode(QTextEdit::FixedColumnWidth);
    box->setLineWrapColumnOrWidth(kColumns);
    const QFontMetrics metrics(box->font());
    const int margins =
        2 * (box->frameWidth() + static_cast<int>(box->document()->documentMargin()));
    // The scroll bar only shows for more than a block, but then the columns must still fit.
    box->setMinimumWidth(metrics.horizontalAdvance(QString(kColumns + 1, QLatin1Char('0'))) +
                         margins + box->verticalScrollBar()->sizeHint().width());
    // The division gives the full lines of 16 bytes, and one spare line is added: a 64-byte block
    // takes 4 + 1 lines.
    box->setMinimumHeight(metrics.lineSpacing() * (kBlockSize / kBytesPerLine + 1) + margins);
}

void YDataOpDlg::reloadTexts() {
    setWindowTitle(Text(IDS_ACTIVE_DATA_TITLE));
    m_ui->idTypeLabel->setText(Text(IDS_ID_TYPE));
    m_ui->tagIdLabel->setText(Text(IDS_ID_CODE));
    m_ui->passwordLabel->setText(Text(writeMode() ? IDS_CONFIG_PASSWORD : IDS_ACCESS_PASSWORD));
    m_ui->modeGroup->setTitle(Text(IDS_DATA_AREA_SELECT));
    m_ui->readRadio->setText(Text(IDS_READ_DATA));
    m_ui->writeRadio->setText(Text(IDS_WRITE_DATA));
    m_ui->hintLabel->setText(Text(IDS_ADDRESS_LENGTH_BELOW_64));
    m_ui->blockLabel->setText(Text(IDS_MEMORY_BLOCK));
    m_ui->startLabel->setText(Text(IDS_DATA_START_ADDRESS));
    m_ui->lengthLabel->setText(Text(IDS_BYTE_COUNT));
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    accessible::nameControls(this);
    // Follows nameControls so that this name, which depends on the mode, is the one that stays.
    m_ui->dataEdit->setAccessibleName(
        Text(writeMode() ? IDS_A11Y_DATA_TO_WRITE : IDS_A11Y_DATA_READ));
}

bool YDataOpDlg::writeMode() const {
    return m_ui->writeRadio->isChecked();
}

void YDataOpDlg::setDataText(const QString& text) {
    // setText emits textChanged at once, and the flag makes onDataChanged return, so a text longer
    // than the limit is kept whole.
    m_settingData = true;
    m_ui->dataEdit->setText(text);
    m_settingData = false;
    // Becomes the base for the next edit: a long read result may be shortened but not extended.
    m_lastData = text;
    updateCounter();
}

void YDataOpDlg::onModeChanged() {
    m_ui->timeLabel->clear();
    setDataText(QString());
    if (writeMode()) {
        m_ui->passwordLabel->setText(Text(IDS_CONFIG_PASSWORD));
        // setDataText has just written a counter text; the one for zero characters replaces it.
        m_ui->counterLabel->setText(Text(IDS_CHARS_ENTERED_ZERO));
    } else {
        // updateCounter leaves the label alone in read mode, so an old count has to be removed
        // here.
        m_ui->counterLabel->clear();
        m_ui->passwordLabel->setText(Text(IDS_ACCESS_PASSWORD));
    }
    // The password's name follows its label.
    accessible::nameControls(this);
    m_ui->dataEdit->setAccessibleName(
        Text(writeMode() ? IDS_A11Y_DATA_TO_WRITE : IDS_A11Y_DATA_READ));
}

void YDataOpDlg::onDataChanged() {
    if (m_settingData) {
        return;
    }
    // With a limit of 8, a 12-character text may shrink to 11 but not grow to 13, and a paste that
    // takes 5 characters to 20 is refused whole.
    const QString text = m_ui->dataEdit->text();
    // Like an edit control's text limit: an edit that would grow the text beyond the limit is
    // refused; a longer text put in by the dialog (a read result) stays.
    if (text.size() > m_dataLimit && text.size() > m_lastData.size()) {
        // The cursor belongs to the refused text, which is longer than the restored one, so it is
        // held within the old length.
        const int cursor =
            std::min<int>(m_ui->dataEdit->cursorPosition(), static_cast<int>(m_lastData.size()));
        m_settingData = true;
        m_ui->dataEdit->setText(m_lastData);
        m_settingData = false;
        m_ui->dataEdit->setCursorPosition(cursor);
    } else {
        m_lastData = text;
    }
    updateCounter();
}

void YDataOpDlg::onLengthChanged() {
    const int64_t length = ParseTagNumber(m_ui->lengthEdit->text()).value;
    // Two hex digits per byte: 12 gives 24, and 2000 is capped at 1998. A shorter length does not
    // cut text already in the box.
    m_dataLimit = static_cast<int>(std::clamp<int64_t>(2 * length, 0, 2 * 999));
    updateCounter();
}

void YDataOpDlg::updateCounter() {
    if (writeMode()) {
        m_ui->counterLabel->setText(Text(IDS_CHARS_ENTERED) +
                                    QString::number(m_ui->dataEdit->text().size()));
    }
}

void YDataOpDlg::onOk() {
    tagops::UserDataRequest request;
    request.idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    request.tag = m_ui->tagIdEdit->text();
    request.password = m_ui->passwordEdit->text();
    request.block = static_cast<uint8_t>(m_ui->blockCombo->currentIndex());
    request.start = m_ui->startEdit->text();
    request.length = m_ui->lengthEdit->text();
    request.write = writeMode();
    request.data = m_ui->dataEdit->text();
    const auto op = tagops::checkUserData(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::UserDataResult result =
        tagdialog::aside([&] { return session.userData(handle, *op); });
    if (!result.outcome.ok) {
        // The data box and the time line keep their texts.
        tagdialog::logOutcome(result.outcome);
        return;
    }
    m_ui->timeLabel->setText(result.timeText());
    tagdialog::logOutcome(result.outcome);
    if (!result.write) {
        // Bytes are joined with commas, so the text can exceed two characters per byte;
        // setDataText lets it through.
        setDataText(UserDataText(result.data.data(), static_cast<int>(result.data.size()),
                                 QStringLiteral(",")));
    }
}
