#include "Application.h"

#include "MessageBox.h"

#include <QIcon>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

void Application::Initialize() {
  setWindowIcon(QIcon(QStringLiteral(":/quorvane.png")));
  // The installed desktop entry, by which Wayland desktops give the window its name and icon.
  setDesktopFileName(QStringLiteral("invalid.quorvane.Quorvane"));
}

void Application::Run() {
  if (!mainForm_) return;
  mainForm_->show();
  exec();
}

void Application::ShowException(const Exception& error) { ShowErrorBox(error); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(CurrentException());
  }
  return false;
}
