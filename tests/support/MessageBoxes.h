#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// What one modal message box showed: Qt's box, or on Windows the system's own.
struct ShownMessageBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;                        // their texts
  QWidget* owner = nullptr;                   // the program's window it belongs to, if any
  bool ownerTookNoInput = false;              // while it showed
  Qt::CursorShape pointer = Qt::ArrowCursor;  // the application's pointer while it showed
};

// The pointer the application shows over its windows.
Qt::CursorShape ApplicationPointer();

// Whether `window` takes the user's input: no modal box stands in its way.
bool TakesInput(const QWidget* window);

// Runs `action`, answering each modal message box it opens with OK, and returns what they showed.
QList<ShownMessageBox> AnsweringMessageBoxes(const std::function<void()>& action);
