#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

Qt::CursorShape ApplicationPointer() {
  const QCursor* override = QGuiApplication::overrideCursor();
  return override ? override->shape() : Qt::ArrowCursor;
}

QList<ShownMessageBox> AnsweringMessageBoxes(const std::function<void()>& action) {
  QList<ShownMessageBox> shown;
  QPointer<QMessageBox> answered;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == answered) return;
    answered = box;
    shown.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                  box->windowModality(), ApplicationPointer()});
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  action();
  return shown;
}
