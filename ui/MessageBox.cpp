#include "MessageBox.h"

#include <QApplication>
#include <QPointer>

#if defined(Q_OS_WIN)

#include <windows.h>

namespace {

// The program's main window, if it is showing: the active window, or else the one shown window,
// which is a dialog on Windows (TForm1), never a tooltip or a popup.
QWidget* MainWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return window;
  }
  return nullptr;
}

}  // namespace

// Windows' own box: it sounds and looks as every other program's does, and owned by the main
// window it disables that window and has no taskbar button of its own.
void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QWidget* owner = MainWindow();
  MessageBoxW(owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
              reinterpret_cast<const wchar_t*>(text.utf16()),
              reinterpret_cast<const wchar_t*>(caption.utf16()),
              MB_OK | (icon == QMessageBox::Critical ? MB_ICONERROR : 0));
}

#else

void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QPointer<QWidget> owner = QApplication::activeWindow();
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // messages may quote the user's text; never render it as HTML
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  // Not every window manager hands activation back to the owner, and with it the owner's focus.
  if (owner) owner->activateWindow();
}

#endif

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(const Exception& error) {
  ShowMessageBox(ErrorBoxText(QString::fromUtf8(error.what())),
                 QGuiApplication::applicationDisplayName(), QMessageBox::Critical);
}
