#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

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
                  box->windowModality()});
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  action();
  return shown;
}
