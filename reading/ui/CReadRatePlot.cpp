/*
 * Turns the meter's per-second series into chart points whose x is seconds before now, so the
 * whole picture is rebuilt on a redraw rather than scrolled. The constructor builds the series and
 * both axes once; after that showMeter replaces their contents and ranges, and reloadTexts
 * replaces only the wording. The getters and the accessible text read marks and ranges back from
 * the chart objects, so they describe what was last drawn, not what the meter holds now.
 */
#include "reading/ui/CReadRatePlot.h"

#include <QList>
#include <QPointF>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "foundation/Texts.h"
#include "reading/ReadRateMeter.h"

namespace {

// A round top for the rate axis: 1, 2 or 5 times a power of ten, at least 10.
double roundTop(double value) {
    double top = 10;
    // Climbs 10, 20, 50, 100 and so on until the value fits: 49.35 gives 50, 50.4 gives 100.
    while (top < value) {
        const double scale = std::pow(10.0, std::floor(std::log10(top)));
        const double step = top / scale;
        top = (step < 2 ? 2 : step < 5 ? 5 : 10) * scale;
    }
    return top;
}

}  // namespace

CReadRatePlot::CReadRatePlot(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignRight);
    m_reports = new QLineSeries(chart);
    m_newTags = new QLineSeries(chart);
    m_reconnections = new QScatterSeries(chart);
    m_reconnections->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    m_reconnections->setMarkerSize(7);
    m_reconnections->setColor(QColor(0xC0, 0x20, 0x20));
    m_reconnections->setBorderColor(QColor(0xC0, 0x20, 0x20));
    chart->addSeries(m_reports);
    chart->addSeries(m_newTags);
    chart->addSeries(m_reconnections);
    m_x = new QValueAxis(chart);
    m_x->setRange(-60, 0);
    // Four ticks cut a range of whole minutes into thirds, multiples of 20 seconds, so the integer
    // labels are exact: -60, -40, -20, 0.
    m_x->setTickCount(4);
    m_x->setLabelFormat(QStringLiteral("%d"));
    m_y = new QValueAxis(chart);
    m_y->setRange(0, 10);
    m_y->setTickCount(3);
    m_y->setLabelFormat(QStringLiteral("%d"));
    QFont small = font();
    // A font sized in pixels reports a point size of -1; the floor of 6 keeps the size valid then.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    m_x->setLabelsFont(small);
    m_y->setLabelsFont(small);
    chart->legend()->setFont(small);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    // A series can attach only to an axis its chart already holds, so this follows addSeries and
    // addAxis.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    // The view made a chart of its own and gives up its ownership here: it goes.
    QChart* own = this->chart();
    setChart(chart);
    delete own;
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumSize(200, 100);
    setFocusPolicy(Qt::NoFocus);
    reloadTexts();
}

void CReadRatePlot::reloadTexts() {
    m_reports->setName(Text(IDS_RATE_REPORTS_PER_SECOND));
    m_newTags->setName(Text(IDS_RATE_NEW_TAGS_PER_SECOND));
    m_reconnections->setName(Text(IDS_RATE_RECONNECTION));
    m_x->setTitleText(QString());
    setToolTip(Text(IDS_RATE_PLOT_HINT));
    setAccessibleName(Text(IDS_RATE_PLOT));
    updateAccessibleText();
}

bool CReadRatePlot::showMeter(const ReadRateMeter& meter, int64_t nowMs, bool force) {
    // Stored before the early return, so a language change between redraws still describes the
    // latest rates.
    m_lastReports = meter.reportsPerSecond();
    m_lastNewTags = meter.newTagsPerSecond();
    if (!force && (meter.version() == m_shownVersion ||
                   (m_sinceRedraw.isValid() && m_sinceRedraw.elapsed() < kMinRedrawMs))) {
        return false;
    }
    // Recorded only once a redraw goes ahead: a version held back by the time limit still counts
    // as new on a later call.
    m_shownVersion = meter.version();
    m_sinceRedraw.start();
    // The x axis is seconds before now; a point stands at the end of its second.
    const int64_t nowSecond = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    QList<QPointF> reports;
    QList<QPointF> newTags;
    reports.reserve(static_cast<qsizetype>(meter.series().size()));
    newTags.reserve(static_cast<qsizetype>(meter.series().size()));
    double top = 0;
    for (const ReadRateMeter::Point& p : meter.series()) {
        // At 12500 ms nowSecond is 12, so second 11, the last complete one, stands at 0 and second
        // 2 at -9.
        const double x = static_cast<double>(p.second + 1 - nowSecond);
        // Skipped before the maximum is taken, so a peak that has left the window no longer
        // stretches the rate axis.
        if (x < -ReadRateMeter::kSeriesSeconds) {
            continue;
        }
        reports.append(QPointF(x, static_cast<double>(p.reports)));
        newTags.append(QPointF(x, static_cast<double>(p.newTags)));
        top = std::max({top, static_cast<double>(p.reports), static_cast<double>(p.newTags)});
    }
    // Five percent of headroom before rounding: a peak of 47 gives 50, a peak of 48 gives 100. The
    // marks below sit at this height, so it must be final first.
    top = roundTop(top * 1.05);
    QList<QPointF> marks;
    for (int64_t ms : meter.reconnections()) {
        const double x = static_cast<double>(ms - nowMs) / 1000.0;
        if (x >= -ReadRateMeter::kSeriesSeconds) {
            marks.append(QPointF(x, top));
        }
    }
    // The axis spans what was read, from one minute up to the whole ten, so a young session
    // is not a stub at the right edge.
    const double span = reports.isEmpty() ? 60.0 : -reports.front().x() + 1;
    // Relies on the series running oldest first. An oldest point at -75 gives a span of 76,
    // rounded up to two minutes, so the axis starts at -120.
    const double left =
        -std::clamp(std::ceil(span / 60.0) * 60.0, 60.0, double(ReadRateMeter::kSeriesSeconds));
    m_x->setRange(left, 0);
    m_reports->replace(reports);
    m_newTags->replace(newTags);
    m_reconnections->replace(marks);
    m_y->setRange(0, top);
    // Must follow the replacement of the marks, because the description counts them from the
    // series.
    updateAccessibleText();
    return true;
}

void CReadRatePlot::updateAccessibleText() {
    // The screen reader gets the figures the plot stands for.
    setAccessibleDescription(
        FormatText(IDS_RATE_PLOT_DESCRIPTION, {static_cast<long long>(std::llround(m_lastReports)),
                                               static_cast<long long>(std::llround(m_lastNewTags)),
                                               static_cast<int>(m_reconnections->count())}));
}

int CReadRatePlot::pointCount() const {
    return static_cast<int>(m_reports->count());
}

int CReadRatePlot::reconnectionMarks() const {
    return static_cast<int>(m_reconnections->count());
}

// The rounded top of the axis, not the highest rate drawn.
double CReadRatePlot::yMaximum() const {
    return m_y->max();
}

double CReadRatePlot::xMinimum() const {
    return m_x->min();
}
