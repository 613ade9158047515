// Yardsticks for start-up: an empty Qt window of the program's size, built the same way, and the
// same window with one line of text, which is what first drawing text costs any Qt program.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
#if defined(Q_OS_WIN)
  // A dialog, as the program's window is there: Qt probes the GPU before it creates a Qt::Window.
  QWidget window(nullptr, Qt::Dialog);
#else
  QWidget window;
#endif
  window.setFixedSize(508, 536);
#ifdef WITH_TEXT
  QLabel label(QStringLiteral("SQL"), &window);
#endif
  window.show();
  return application.exec();
}
