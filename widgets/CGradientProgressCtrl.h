#pragma once

#include <QColor>
#include <QProgressBar>

class QPainter;

// A progress bar painted as a colour gradient in bands, double-buffered so it never flickers.
// The gradient always spans the full width; the position only decides how much of it shows.
// Colours and the percentage option are set by the user of the control before it is shown.
class CGradientProgressCtrl : public QProgressBar {
    Q_OBJECT

public:
    explicit CGradientProgressCtrl(QWidget* parent = nullptr);

    // Stores the range, moves the position to lower and passes the range on.
    void setRange(int lower, int upper);
    // Stores the position (also outside the range) and passes it on.
    void setPos(int position);
    int position() const { return m_position; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    // Kept for callers that step the bar; painting does not use it.
    void setStep(int step) { m_step = step; }
    int step() const { return m_step; }

    void setStartColor(const QColor& c) { m_startColor = c; }
    void setEndColor(const QColor& c) { m_endColor = c; }
    void setBackgroundColor(const QColor& c) { m_backgroundColor = c; }
    void setTextColor(const QColor& c) { m_textColor = c; }
    void setShowPercent(bool on) { m_showPercent = on; }
    QColor startColor() const { return m_startColor; }
    QColor endColor() const { return m_endColor; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor textColor() const { return m_textColor; }
    bool showPercent() const { return m_showPercent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBar(QPainter& painter, int width, int height) const;

    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_position = 0;
    QColor m_startColor{255, 0, 0};
    QColor m_endColor{0, 0, 255};
    QColor m_backgroundColor;  // the button-face colour unless set
    QColor m_textColor{255, 255, 255};
    bool m_showPercent = false;
};
