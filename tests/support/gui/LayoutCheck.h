// A check that every shown control of a page can be read and used, shared by the layout tests.
#pragma once

#include <QStringList>
#include <QWidget>

namespace orvel::test {

// What keeps an operator from reading or using a shown control of page: less room than its
// smallest usable size, a part outside the box it sits in, a control on top of another, or a
// list entry wider than its closed box shows, a tab of a tab bar out of view.
QStringList layoutFaults(QWidget* page);

}  // namespace orvel::test
