#include "Application.h"

#include "MessageBox.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

void ChooseDisplayPlatform() {
#if defined(Q_OS_LINUX) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
  // Qt 6.4's Wayland client opens a message box on GNOME Shell apart from its window, outside it
  // and with a maximise button; through Xwayland GNOME Shell shows it over the window.
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) {
    return;
  }
  if (qgetenv("XDG_CURRENT_DESKTOP").toLower().split(':').contains("gnome")) {
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
  }
#endif
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

namespace {

// Qt's translations: those the Windows download carries inside itself, or else the system's.
QString QtTranslationsFolder() {
#if defined(QUORVANE_BUILT_IN_QT_TRANSLATIONS)
  return QStringLiteral(":/qt-translations");
#else
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

}  // namespace

void Application::Initialize() {
  // What Qt itself draws, as the boxes' menus and the message boxes' buttons, speaks the first of
  // the user's languages that Qt has. The window's own texts are Chinese in every language, so it
  // stays laid out left to right even where Qt's language is written right to left.
  if (qtTranslator_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QtTranslationsFolder())) {
    installTranslator(&qtTranslator_);
  }
  setLayoutDirection(Qt::LeftToRight);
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
