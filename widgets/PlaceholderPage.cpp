/*
 * Shows one centred, greyed label whose text is looked up by id.
 */
#include "widgets/PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Texts.h"

PlaceholderPage::PlaceholderPage(int nameTextId, QWidget* parent)
    : PageBase(parent), m_nameTextId(nameTextId), m_label(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setEnabled(false);
    layout->addWidget(m_label);
    // Needs m_label to exist already; later calls repeat the lookup.
    reloadTexts();
}

void PlaceholderPage::reloadTexts() {
    m_label->setText(Text(m_nameTextId));
}
