// The yardstick for start-up: an empty Qt window of the same size, built the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.setFixedSize(508, 536);
  window.show();
  return application.exec();
}
