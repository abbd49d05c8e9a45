/*
 * Paints a progress bar as gradient bands cut off at the current position. The setters store range
 * and position here, mirror them into QProgressBar and request a repaint. paintEvent then has
 * paintBar draw into a pixmap and copies that to the widget. Painting reads only the stored
 * members, not the base class's value.
 */
#include "widgets/CGradientProgressCtrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    m_backgroundColor = palette().color(QPalette::Button);
    // Every pixel is painted in paintEvent; letting Qt erase first is what would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QProgressBar::setRange(m_lower, m_upper);
    QProgressBar::setValue(m_position);
}

void CGradientProgressCtrl::setRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_position = lower;
    QProgressBar::setRange(lower, upper);
    QProgressBar::setValue(lower);
    update();
}

void CGradientProgressCtrl::setPos(int position) {
    m_position = position;
    QProgressBar::setValue(position);
    // QProgressBar ignores a value outside its range, so the repaint is requested here for the
    // stored position.
    update();
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
    const int width = this->width();
    const int height = this->height();
    if (width <= 0 || height <= 0) {
        return;
    }
    // Draw off-screen, then copy the finished picture in one go.
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels, while paintBar keeps working in logical ones: 200x20
    // at ratio 1.5 gives 300x30.
    QPixmap buffer(QSize(width, height) * ratio);
    buffer.setDevicePixelRatio(ratio);
    {
        // The inner scope ends this painter before the pixmap is drawn to the widget.
        QPainter painter(&buffer);
        paintBar(painter, width, height);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CGradientProgressCtrl::paintBar(QPainter& painter, int width, int height) const {
    // At or beyond either end the bar is plain, with no gradient and no percentage.
    if (m_position <= m_lower || m_position >= m_upper) {
        painter.fillRect(0, 0, width, height, palette().color(QPalette::Button));
        return;
    }

    // The buffer starts in the background colour: columns no band reaches (no bands at all for
    // equal colours, or the rounding at the right end) show that instead of stale pixels.
    painter.fillRect(0, 0, width, height, m_backgroundColor);

    double filled = m_upper != 0 ? double(m_position) / double(m_upper) * width : 0.0;
    // A range reaching below zero can give a negative or oversized quotient, hence the clamp.
    filled = std::clamp(filled, 0.0, double(width));
    const int filledWidth = int(filled);

    const int r0 = m_startColor.red(), g0 = m_startColor.green(), b0 = m_startColor.blue();
    const int dr = m_endColor.red() - r0, dg = m_endColor.green() - g0, db = m_endColor.blue() - b0;
    // One band per step of the channel that changes most; red to blue gives 255 bands.
    const int bands = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    if (bands > 0) {
        const double bandWidth = double(width) / bands;
        const auto channel = [bands](int start, int diff, int i) {
            return std::clamp(int(start + i * (double(diff) / bands)), 0, 255);
        };
        for (int i = 0; i < bands; ++i) {
            const int left = int(i * bandWidth);
            const int right = int((i + 1) * bandWidth);
            const QColor colour(channel(r0, dr, i), channel(g0, dg, i), channel(b0, db, i));
            painter.fillRect(left, 0, right - left, height + 1, colour);
            // The band containing the fill edge stays whole. With width 200, 4 bands and
            // filledWidth 120, the third band ends at 150 and the background covers 150 to 200.
            if (right > filledWidth) {
                painter.fillRect(right, 0, width - right, height + 1, m_backgroundColor);
                break;
            }
        }
    }

    if (m_showPercent) {
        // The 64-bit product keeps positions above about 21 million from overflowing when
        // multiplied by 100.
        const int percent = m_upper != 0 ? int(qint64(m_position) * 100 / m_upper) : 0;
        painter.setPen(m_textColor);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter | Qt::TextSingleLine,
                         QStringLiteral("%1%").arg(percent));
    }
}
