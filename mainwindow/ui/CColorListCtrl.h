// The operation log's list: a report view without a header row, with grid lines, full-row
// selection and per-row text colours, scrolled to every new row. Shows an OperationLog; a row's
// colour change repaints that row only.
#pragma once

#include <QTableView>

class OperationLog;
class QAbstractTableModel;

class CColorListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CColorListCtrl(QWidget* parent = nullptr);

    // Shows log (not owned; it must outlive the list).
    void setLog(OperationLog* log);
    OperationLog* log() const { return m_log; }

    // Column widths in pixels: sequence, time, text.
    static constexpr int kColumnWidths[3] = {40, 120, 415};
    static constexpr int kCellMargin = 6;

private:
    void scrollToNewRow();

    OperationLog* m_log = nullptr;
    bool m_scrollPending = false;
    QAbstractTableModel* m_model = nullptr;
};
