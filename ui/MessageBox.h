#pragma once

#include <QMessageBox>
#include <QString>

// Shows `text` under `caption` with one OK button, every window of the program disabled, and
// returns once the user has dismissed it. On Windows it is the system's own message box, with
// the error icon for QMessageBox::Critical and none otherwise.
void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);
