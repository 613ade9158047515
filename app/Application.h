#pragma once

#include "Exception.h"

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <new>

// Where the user has chosen no display platform (QT_QPA_PLATFORM), chooses the one that serves the
// desktop best: on GNOME, with Qt before 6.5, Xwayland if it is there. Call before the application
// is made.
void ChooseDisplayPlatform();

// Starts the program and reports what goes wrong while it runs.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // Readies the program before its window is made: Qt's own texts in the user's language, the
  // icon and the desktop entry.
  void Initialize();

  // Creates the main window into `reference`, which points at it from before its construction
  // begins and is cleared again if that fails. The application owns the window.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows the main window and processes events until it is closed.
  void Run();

  void ShowException(const Exception& error);

  // An exception escaping the handling of any event ends there, in the error box, and the event
  // loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtTranslator_;
  std::unique_ptr<QWidget> mainForm_;
};

template <class Form>
void Application::CreateForm(Form*& reference) {
  void* storage = ::operator new(sizeof(Form));
  reference = static_cast<Form*>(storage);
  try {
    new (storage) Form();
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  mainForm_.reset(reference);
}

// Initialises, creates the main window into `reference` and runs until it is closed. An error on
// the way is shown in the error box and ends the program. Returns the exit status: always 0.
template <class Form>
int RunMainForm(Application& application, Form*& reference) {
  try {
    application.Initialize();
    application.CreateForm(reference);
    application.Run();
  } catch (...) {
    application.ShowException(CurrentException(""));
  }
  return 0;
}
