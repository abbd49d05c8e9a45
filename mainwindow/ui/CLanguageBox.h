// The language box: a drop-down list whose open list is as wide as its longest language name.
// Closed, it shows the chosen name in full where the panel gives the room; where it does not,
// the name is cut with an ellipsis and the full name is the box's tool tip.
#pragma once

#include <QComboBox>

class CLanguageBox : public QComboBox {
    Q_OBJECT
public:
    explicit CLanguageBox(QWidget* parent = nullptr);

    // The text the closed box shows: the chosen name, cut to the room it has.
    QString shownText() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textRoom() const;
    void updateToolTip();
};
