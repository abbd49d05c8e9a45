#include "reading/ui/CShowFun.h"

#include <QKeyEvent>

#include "app/Event.h"
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "ui_CShowFun.h"

namespace {
CShowFun* s_page = nullptr;
}

CShowFun::CShowFun(QWidget* parent)
    : PageBase(parent),
      m_ui(std::make_unique<Ui::CShowFun>()),
      m_tables(std::make_unique<TagTables>()),
      m_loopExited(std::make_unique<Event>(Event::Reset::Auto)) {
    m_ui->setupUi(this);
    m_model = new TagListModel(*m_tables, this);
    m_ui->tagList->setModel(m_model);
    s_page = this;
}

CShowFun::~CShowFun() {
    stopAndWait();
    if (s_page == this) {
        s_page = nullptr;
    }
}

CShowFun* CShowFun::instance() {
    return s_page;
}
QTableView* CShowFun::tagList() const {
    return m_ui->tagList;
}
void CShowFun::run() {}
void CShowFun::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    PageBase::keyPressEvent(event);
}
