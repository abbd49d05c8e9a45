// Accessible names from what the operator reads: a button, check box or group its caption, a
// control with a label (the label's buddy) the label's text. Called after the texts are set.
#pragma once

class QWidget;

namespace accessible {

// Names every button, check box and group box under root after its caption and every buddy of a
// label after the label's text (without mnemonic marks); controls named by hand keep their name
// when they have no caption or label.
void nameControls(QWidget* root);

}  // namespace accessible
