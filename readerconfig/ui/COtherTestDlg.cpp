#include "readerconfig/ui/COtherTestDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <optional>

#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "readerconfig/IoSession.h"
#include "ui_COtherTestDlg.h"
#include "widgets/AccessibleNames.h"

COtherTestDlg::COtherTestDlg(QWidget* parent)
    : PageBase(parent), m_ui(std::make_unique<Ui::COtherTestDlg>()) {
    m_ui->setupUi(this);
    // Also fills the three lists, so it has to come before the selections below.
    reloadTexts();
    m_ui->outputPort1Combo->setCurrentIndex(0);
    m_ui->outputPort2Combo->setCurrentIndex(0);
    m_ui->buzzerCombo->setCurrentIndex(0);
    connect(m_ui->inputQueryButton, &QPushButton::clicked, this, &COtherTestDlg::onInputQuery);
    // The number is passed on to ioOperate as the port, so the output ports count from 1, whereas
    // the input ports are shown from 0.
    connect(m_ui->outputPort1Button, &QPushButton::clicked, this, [this] { onOutput(1); });
    connect(m_ui->outputPort2Button, &QPushButton::clicked, this, [this] { onOutput(2); });
    connect(m_ui->buzzerSetButton, &QPushButton::clicked, this, &COtherTestDlg::onBuzzerSet);
}

// Defined here because the unique_ptr needs the complete Ui::COtherTestDlg to delete it.
COtherTestDlg::~COtherTestDlg() = default;

void COtherTestDlg::reloadTexts() {
    m_ui->ioGroup->setTitle(Text(IDS_IO_OPERATIONS));
    m_ui->inputGroup->setTitle(Text(IDS_IO_INPUT_QUERY));
    m_ui->inputPort0Label->setText(Text(IDS_IO_PORT0));
    m_ui->inputPort1Label->setText(Text(IDS_IO_PORT1));
    m_ui->inputQueryButton->setText(Text(IDS_QUERY));
    m_ui->outputGroup->setTitle(Text(IDS_IO_OUTPUT_OPERATION));
    m_ui->outputPort1Label->setText(Text(IDS_IO_PORT1));
    m_ui->outputPort2Label->setText(Text(IDS_IO_PORT2));
    m_ui->outputPort1Button->setText(Text(IDS_EXECUTE));
    m_ui->outputPort2Button->setText(Text(IDS_EXECUTE));
    m_ui->buzzerGroup->setTitle(Text(IDS_BUZZER));
    m_ui->buzzerLabel->setText(Text(IDS_BUZZER_SETTINGS));
    m_ui->buzzerSetButton->setText(Text(IDS_SET));
    fillLists();
    showInputs();
    accessible::nameControls(this);
    m_ui->inputPort0Edit->setAccessibleName(Text(IDS_IO_INPUT_QUERY) + QLatin1Char(' ') +
                                            Text(IDS_IO_PORT0));
    m_ui->inputPort1Edit->setAccessibleName(Text(IDS_IO_INPUT_QUERY) + QLatin1Char(' ') +
                                            Text(IDS_IO_PORT1));
    m_ui->outputPort1Combo->setAccessibleName(Text(IDS_IO_OUTPUT_OPERATION) + QLatin1Char(' ') +
                                              Text(IDS_IO_PORT1));
    m_ui->outputPort2Combo->setAccessibleName(Text(IDS_IO_OUTPUT_OPERATION) + QLatin1Char(' ') +
                                              Text(IDS_IO_PORT2));
    m_ui->outputPort1Button->setAccessibleName(Text(IDS_EXECUTE) + QLatin1Char(' ') +
                                               Text(IDS_IO_PORT1));
    m_ui->outputPort2Button->setAccessibleName(Text(IDS_EXECUTE) + QLatin1Char(' ') +
                                               Text(IDS_IO_PORT2));
}

void COtherTestDlg::fillLists() {
    // Refilled from the string table, keeping the selections.
    for (QComboBox* combo : {m_ui->outputPort1Combo, m_ui->outputPort2Combo}) {
        // Saved before clear(), which drops the selection. An empty list reports -1, so the first
        // fill selects entry 0.
        const int selected = std::max(combo->currentIndex(), 0);
        combo->clear();
        for (int i = 0; i < io::kOutputActionCount; ++i) {
            combo->addItem(Text(io::outputActionTextId(i)));
        }
        combo->setCurrentIndex(selected);
    }
    const int buzzer = std::max(m_ui->buzzerCombo->currentIndex(), 0);
    m_ui->buzzerCombo->clear();
    // Entry 0 must be the text for value 0 and entry 1 the one for value 1, because onBuzzerSet
    // sends the index and refreshPage selects by the value read.
    m_ui->buzzerCombo->addItem(Text(io::buzzerTextId(0)));
    m_ui->buzzerCombo->addItem(Text(io::buzzerTextId(1)));
    m_ui->buzzerCombo->setCurrentIndex(buzzer);
}

void COtherTestDlg::showInputs() {
    // The texts of the last state read, in the language of the moment.
    if (m_inputState) {
        m_ui->inputPort0Edit->setText(io::inputStateText(*m_inputState, 0));
        m_ui->inputPort1Edit->setText(io::inputStateText(*m_inputState, 1));
    }
}

void COtherTestDlg::onInputQuery() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    std::optional<uint8_t> state;
    orvel::runAside([&] {
        state = io::IoSession().queryInputs(connection.handle(), orvel::logOutcome);
        return state.has_value();
    });
    if (!state) {
        return;  // the state texts stay as they were
    }
    m_inputState = state;
    showInputs();
}

void COtherTestDlg::onOutput(int port) {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    const QComboBox* combo = port == 1 ? m_ui->outputPort1Combo : m_ui->outputPort2Combo;
    const int action = std::max(combo->currentIndex(), 0);
    orvel::runAside([&] {
        return io::IoSession().output(connection.handle(), port, action, orvel::logOutcome);
    });
}

void COtherTestDlg::onBuzzerSet() {
    // No connected check: without a connection the library refuses and the failure is logged.
    const bool on = m_ui->buzzerCombo->currentIndex() == 1;
    orvel::runAside([&] {
        return io::IoSession().setBuzzer(ReaderConnection::instance().handle(), on,
                                         orvel::logOutcome);
    });
}

void COtherTestDlg::refreshPage() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    std::optional<uint8_t> on;
    orvel::runAside([&] {
        on = io::IoSession().queryBuzzer(connection.handle());
        return on.has_value();
    });
    if (on && *on <= 1) {
        m_ui->buzzerCombo->setCurrentIndex(*on);
    }
}
