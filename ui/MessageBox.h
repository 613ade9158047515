#pragma once

#include <QMessageBox>
#include <QString>

// Shows `text` under `caption` with one OK button, every window of the program disabled, and
// returns once the user has dismissed it.
void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);
