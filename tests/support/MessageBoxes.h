#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

// What one modal message box showed.
struct ShownMessageBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality;
  Qt::CursorShape pointer;  // the application's pointer while the box showed
};

// The pointer the application shows over its windows.
Qt::CursorShape ApplicationPointer();

// Runs `action`, answering each modal message box it opens with OK, and returns what they showed.
QList<ShownMessageBox> AnsweringMessageBoxes(const std::function<void()>& action);
