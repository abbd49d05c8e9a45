// The user-data dialog: reads or writes a run of bytes of one of a tag's eight memory blocks.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class YDataOpDlg;
}

class YDataOpDlg : public QDialog {
    Q_OBJECT
public:
    explicit YDataOpDlg(const QString& selectedKey, QWidget* parent = nullptr);
    ~YDataOpDlg() override;

private:
    void reloadTexts();
    void onModeChanged();
    void onDataChanged();
    void onLengthChanged();
    void updateCounter();
    void onOk();
    void doRead(uint8_t idType, const uint8_t* tagId, const uint8_t* pwd, uint8_t block,
                int32_t start, int32_t length);
    void doWrite(uint8_t idType, const uint8_t* tagId, const uint8_t* pwd, uint8_t block,
                 int32_t start, int32_t length);

    std::unique_ptr<Ui::YDataOpDlg> m_ui;
};
