// The reading page's live picture of the read rate: reports a second and new tags a second over
// the last ten minutes, one point a second, with each reconnection marked. It redraws only when
// the meter has a new second and at most twice a second, never for each report.
#pragma once

#include <QElapsedTimer>
#include <QtCharts/QChartView>
#include <cstdint>

class ReadRateMeter;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class CReadRatePlot : public QChartView {
    Q_OBJECT

public:
    static constexpr int kMinRedrawMs = 500;

    explicit CReadRatePlot(QWidget* parent = nullptr);

    // Takes the meter's series if it changed and the last redraw is kMinRedrawMs ago; true when
    // it redrew. force: now, whatever the time (a new session, a language change).
    bool showMeter(const ReadRateMeter& meter, int64_t nowMs, bool force = false);
    void reloadTexts();

    // What the plot shows now, for tests and the screen reader.
    int pointCount() const;
    int reconnectionMarks() const;
    double yMaximum() const;
    double xMinimum() const;  // seconds before now: -60 up to -600

private:
    void updateAccessibleText();

    QLineSeries* m_reports = nullptr;
    QLineSeries* m_newTags = nullptr;
    QScatterSeries* m_reconnections = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    uint64_t m_shownVersion = UINT64_MAX;
    QElapsedTimer m_sinceRedraw;
    double m_lastReports = 0;
    double m_lastNewTags = 0;
};
