// The write-EID dialog: writes a new EID into one tag, proven by its configuration password.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CWriteEID;
}

class CWriteEID : public QDialog {
    Q_OBJECT
public:
    explicit CWriteEID(const QString& selectedKey, QWidget* parent = nullptr);
    ~CWriteEID() override;

private:
    void reloadTexts();
    void onOk();

    std::unique_ptr<Ui::CWriteEID> m_ui;
};
