// The parameter table dialog: copies a stretch of the reader's system parameter table into a
// text file (export) and writes a stretch of the table from such a file (import).
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class COpParaDlg;
}

class COpParaDlg : public QDialog {
    Q_OBJECT
public:
    explicit COpParaDlg(QWidget* parent = nullptr);
    ~COpParaDlg() override;

    void exportTable();
    void importTable();

private:
    void reloadTexts();

    std::unique_ptr<Ui::COpParaDlg> m_ui;
};
