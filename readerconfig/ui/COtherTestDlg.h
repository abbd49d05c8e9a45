// The application page (tab 6): the reader's two inputs, its two outputs and its buzzer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "widgets/PageBase.h"

namespace Ui {
class COtherTestDlg;
}

class COtherTestDlg : public PageBase {
    Q_OBJECT
public:
    explicit COtherTestDlg(QWidget* parent = nullptr);
    ~COtherTestDlg() override;

    // Tab selected: the buzzer's setting, silently.
    void refreshPage() override;
    void reloadTexts() override;

private:
    void onInputQuery();
    void onOutput(int port);
    void onBuzzerSet();
    void fillLists();
    void showInputs();

    std::unique_ptr<Ui::COtherTestDlg> m_ui;
    std::optional<uint8_t> m_inputState;  // the inputs as last read
};
