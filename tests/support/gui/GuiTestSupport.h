// Helpers shared by the Qt Test programs.
#pragma once

#include <QVariant>
#include <QWidget>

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

}  // namespace orvel::test
