// Accessible names from what the operator reads. A button, check box, group box or label needs
// no name set: Qt gives a screen reader its caption or text as it is at that moment, so a value
// label (a counter, a status pane) reads what it shows and a button named by its page for what
// it sets keeps that name. Set here: the controls a label stands for (the label's buddy).
#pragma once

class QAbstractButton;
class QString;
class QWidget;

namespace accessible {

// Names every buddy of a label under root after the label's text (without mnemonic marks).
// Called after the texts are set; a label whose text changes is followed by calling it again.
void nameControls(QWidget* root);

// Names a button that shares its caption with others ("设置") after its caption and what it acts
// on: "设置 读写器名称".
void nameAfter(QAbstractButton* button, const QString& what);

}  // namespace accessible
