#pragma once

#include <QTextEdit>

// The multi-line form of CHexEdit, for data runs longer than one line shows. Typing follows the
// same rules (HexInputFilter); text brought in any other way than typing (paste, drop, the
// selection clipboard) is refused, and no text leaves through the clipboard or a drag. Text set
// by the program is not filtered. Long text wraps anywhere, as hex runs have no spaces; a user
// that wants whole bytes per line sets a fixed column width.
class CHexTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit CHexTextEdit(QWidget* parent = nullptr);

    void setDigitsOnly(bool on) { m_digitsOnly = on; }
    bool digitsOnly() const { return m_digitsOnly; }

    // True for the characters the filter lets through (backspace aside).
    bool accepts(QChar c) const;

    // The line edit's names, so that a dialog treats both forms alike.
    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    int cursorPosition() const;
    void setCursorPosition(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    bool m_digitsOnly = false;
};
