// Helpers shared by the Qt Test programs.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "foundation/OperationLog.h"

namespace orvel::test {

// The child of root whose dynamic property "controlId" is id, or nullptr.
template <typename T = QWidget>
T* findControl(const QObject* root, int id) {
    const auto children = root->findChildren<T*>();
    for (T* child : children) {
        const QVariant v = child->property("controlId");
        if (v.isValid() && v.toInt() == id) {
            return child;
        }
    }
    return nullptr;
}

// The texts of the operation log, oldest first.
inline QStringList logTexts() {
    QStringList texts;
    for (const OperationLog::Row& row : OperationLog::instance().rows()) {
        texts << row.text;
    }
    return texts;
}

// Copies the explanation and help files laid out beside the test programs (Doc/) into the
// program folder a test uses, as an installation has them.
void seedShippedDocs(const QString& programFolder);

}  // namespace orvel::test
