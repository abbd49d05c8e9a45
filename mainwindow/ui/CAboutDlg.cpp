#include "mainwindow/ui/CAboutDlg.h"

#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>

#include "foundation/Texts.h"
#include "ui_CAboutDlg.h"
#include "widgets/AccessibleNames.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::CAboutDlg) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The box is made anew each time, so it is in the language chosen at that moment.
    setWindowTitle(Text(IDS_ABOUT_TITLE));
    m_ui->nameLabel->setText(Text(IDS_ABOUT_PRODUCT));
    m_ui->iconLabel->setPixmap(QPixmap(QStringLiteral(":/orvel/OrvelIcon.png")));
    m_ui->iconLabel->setAccessibleName(QStringLiteral("Orvel"));
    m_ui->productLabel->setAccessibleName(m_ui->productLabel->text());
    m_ui->nameLabel->setAccessibleName(m_ui->nameLabel->text());
    QPushButton* ok = m_ui->buttons->button(QDialogButtonBox::Ok);
    ok->setText(Text(IDS_OK));
    ok->setAccessibleName(Text(IDS_OK));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    accessible::nameControls(this);
    // Wide enough for the title bar to show the whole title beside its icon and buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    setMinimumWidth(std::max(minimumSizeHint().width(),
                             QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 140));
}

CAboutDlg::~CAboutDlg() {
    // The form object has no parent to free it; the widgets it points to are children of the
    // dialog and go with it.
    delete m_ui;
}
