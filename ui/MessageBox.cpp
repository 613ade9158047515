#include "MessageBox.h"

#include <QApplication>
#include <QPointer>

void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QPointer<QWidget> owner = QApplication::activeWindow();
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // messages may quote the user's text; never render it as HTML
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  // Not every window manager hands activation back to the owner, and with it the owner's focus.
  if (owner) owner->activateWindow();
}
