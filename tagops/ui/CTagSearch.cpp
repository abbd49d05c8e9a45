#include "tagops/ui/CTagSearch.h"

#include "ui_CTagSearch.h"

CTagSearch::CTagSearch(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CTagSearch>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CTagSearch::~CTagSearch() = default;
