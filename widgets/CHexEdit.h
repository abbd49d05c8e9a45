#pragma once

#include <QLineEdit>

// A line edit for hexadecimal entry. Each typed character is filtered before the edit sees it:
// 0-9, A-F, a-f and backspace pass, every other character (control characters included) is
// dropped, so the cut, copy and paste shortcuts do nothing here. Text set by the program is not
// filtered. With digitsOnly on, only 0-9 (and backspace) pass. The rules live in HexInputFilter,
// shared with the multi-line CHexTextEdit.
class CHexEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CHexEdit(QWidget* parent = nullptr);

    void setDigitsOnly(bool on) { m_digitsOnly = on; }
    bool digitsOnly() const { return m_digitsOnly; }

    // True for the characters the filter lets through (backspace aside).
    bool accepts(QChar c) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_digitsOnly = false;
};
