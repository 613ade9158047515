// The yardstick beside the program on each desktop: a plain Qt window of the program's size with a
// box, a caption and a button where the program has them, the button opening Qt's own message box
// as the program's does, with nothing of the program's own handling.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare Qt window"));
  window.setFixedSize(508, 536);
  QLabel caption(QStringLiteral("SQL语句"), &window);
  caption.setGeometry(20, 49, 47, 13);
  QPlainTextEdit box(&window);
  box.setGeometry(74, 49, 409, 137);
  QPushButton button(QStringLiteral("生成SQL"), &window);
  button.setGeometry(320, 504, 75, 25);
  QObject::connect(&button, &QPushButton::clicked, [&window] {
    QMessageBox message(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("sql语句为空"),
                        QMessageBox::Ok, &window);
    message.setWindowModality(Qt::ApplicationModal);
    message.exec();
  });
  window.show();
  return application.exec();
}
