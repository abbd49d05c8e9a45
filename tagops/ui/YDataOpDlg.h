// The user-data dialog: reads or writes a run of bytes of one of a tag's eight memory blocks.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "tagops/TagAddressing.h"

#include "tagops/TagOperations.h"

namespace Ui {
class YDataOpDlg;
}

class YDataOpDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBlockSize = kUserDataBlockSize;  // start + length may not exceed it
    static constexpr int kReadBufferSize = kUserDataReadBufferSize;
    static constexpr int32_t kCallTimeout = kUserDataCallTimeout;

    explicit YDataOpDlg(const QString& selectedKey, QWidget* parent = nullptr);
    ~YDataOpDlg() override;

    // Characters the data box accepts from typing: twice the length value.
    int dataLimit() const { return m_dataLimit; }

private:
    static constexpr int kBytesPerLine = 16;  // of a read text in the data box
    static constexpr int kColumns = 3 * kBytesPerLine;

    void sizeDataBox();
    void reloadTexts();
    void onModeChanged();
    void onDataChanged();
    void onLengthChanged();
    void updateCounter();
    void setDataText(const QString& text);
    void onOk();
    bool writeMode() const;

    std::unique_ptr<Ui::YDataOpDlg> m_ui;
    int m_dataLimit = 2 * kBlockSize;
    QString m_lastData;          // the data box before the latest edit
    bool m_settingData = false;  // a text set by the dialog itself is not limited
};
