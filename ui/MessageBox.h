#pragma once

#include "Exception.h"

#include <QMessageBox>
#include <QString>

// Shows `text` under `caption` with one OK button, every window of the program disabled, and
// returns once the user has dismissed it. On Windows it is the system's own message box, with
// the error icon for QMessageBox::Critical and none otherwise.
void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);

// The error box's text: the message, with "." appended unless it is empty or already ends with a
// character that sorts at or before ".".
QString ErrorBoxText(const QString& message);

// The application's error box: the error's message under the application's name, with the error
// icon.
void ShowErrorBox(const Exception& error);
