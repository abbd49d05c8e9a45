// The tag search dialog: makes one tag signal with its LED and/or buzzer, and stops it again.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CTagSearch;
}

class CTagSearch : public QDialog {
    Q_OBJECT
public:
    explicit CTagSearch(const QString& selectedKey, QWidget* parent = nullptr);
    ~CTagSearch() override;

private:
    void reloadTexts();
    void onSearch();
    void onStop();

    std::unique_ptr<Ui::CTagSearch> m_ui;
};
