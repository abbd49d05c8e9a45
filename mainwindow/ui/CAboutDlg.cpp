#include "mainwindow/ui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Texts.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(Text(IDS_ABOUT_TITLE));
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/orvel/OrvelIcon.png")));
    // The product label of the box carries its own fixed version.
    auto* product = new QLabel(QStringLiteral("Orvel Version 1.9"), this);
    product->setObjectName(QStringLiteral("productLabel"));
    auto* name = new QLabel(Text(IDS_ABOUT_PRODUCT), this);
    name->setObjectName(QStringLiteral("nameLabel"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(name);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}
