#include "Application.h"
#include "MessageBoxes.h"
#include "Unit1.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

// Allocations through operator new fail past this size, as they would with memory exhausted. Qt's
// strings allocate with malloc, so only the substitution's own buffers meet the limit.
static std::atomic<std::size_t> allocationLimit = std::numeric_limits<std::size_t>::max();

void* operator new(std::size_t size) {
  if (size <= allocationLimit) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// What a form's constructor does, for the start-up tests.
enum class Construction { Succeeds, ThrowsException, ThrowsOther };
Construction construction = Construction::Succeeds;

struct TestForm : QWidget {
  static inline TestForm* reference = nullptr;
  bool referenceSetBeforeConstruction = false;

  TestForm() {
    referenceSetBeforeConstruction = reference == this;
    if (construction == Construction::ThrowsException) throw Exception("窗口创建失败");
    if (construction == Construction::ThrowsOther) throw 42;
  }
};

}  // namespace

Q_DECLARE_METATYPE(Construction)

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void errorBoxText_data();
  void errorBoxText();
  void startUpFailureShowsOneBoxAndEndsWithStatus0_data();
  void startUpFailureShowsOneBoxAndEndsWithStatus0();
  void createFormSetsTheReferenceFirstAndOwnsTheWindow();
  void initializeLoadsTheIcon();
  void outOfMemoryInGenerateIsReportedAndTheWindowGoesOn();
  void errorInAClickHandlerKeepsWhatTheCommandChanged();

 private:
  struct Window {
    TForm1 form;
    QPlainTextEdit* box(const char* name) { return form.findChild<QPlainTextEdit*>(name); }
    QList<ShownMessageBox> click(const char* button) {
      return AnsweringMessageBoxes(
          [&] { QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton); });
    }
  };
  static void expectErrorBox(const QList<ShownMessageBox>& shown, const QString& text);
};

void ApplicationTest::expectErrorBox(const QList<ShownMessageBox>& shown, const QString& text) {
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].caption, QApplication::applicationDisplayName());
  QCOMPARE(shown[0].text, text);
  QCOMPARE(shown[0].icon, QMessageBox::Critical);
  QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(shown[0].modality, Qt::ApplicationModal);
}

void ApplicationTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("text");
  QTest::newRow("letter") << "Out of memory"
                          << "Out of memory.";
  QTest::newRow("digit") << "error 42"
                         << "error 42.";
  QTest::newRow("question mark") << "why?"
                                 << "why?.";
  QTest::newRow("colon") << "failed:"
                         << "failed:.";
  QTest::newRow("Chinese") << "内存不足"
                           << "内存不足.";
  QTest::newRow("full stop") << "Done."
                             << "Done.";
  QTest::newRow("parenthesis") << "failed (3)"
                               << "failed (3)";
  QTest::newRow("exclamation mark") << "stop!"
                                    << "stop!";
  QTest::newRow("trailing space") << "odd "
                                  << "odd ";
  QTest::newRow("empty") << ""
                         << "";
}

void ApplicationTest::errorBoxText() {
  QFETCH(QString, message);
  QFETCH(QString, text);
  QCOMPARE(ErrorBoxText(message), text);
}

void ApplicationTest::startUpFailureShowsOneBoxAndEndsWithStatus0_data() {
  QTest::addColumn<Construction>("failure");
  QTest::addColumn<QString>("text");
  QTest::newRow("Exception") << Construction::ThrowsException << "窗口创建失败.";
  QTest::newRow("something else") << Construction::ThrowsOther << "";
}

void ApplicationTest::startUpFailureShowsOneBoxAndEndsWithStatus0() {
  QFETCH(Construction, failure);
  QFETCH(QString, text);
  construction = failure;
  int status = -1;
  const auto shown = AnsweringMessageBoxes(
      [&] { status = RunMainForm(*static_cast<Application*>(qApp), TestForm::reference); });
  construction = Construction::Succeeds;

  QCOMPARE(status, 0);
  QCOMPARE(TestForm::reference, nullptr);
  expectErrorBox(shown, text);
}

void ApplicationTest::createFormSetsTheReferenceFirstAndOwnsTheWindow() {
  static_cast<Application*>(qApp)->CreateForm(TestForm::reference);
  QVERIFY(TestForm::reference != nullptr);
  QVERIFY(TestForm::reference->referenceSetBeforeConstruction);
  QVERIFY(!TestForm::reference->isVisible());  // Run shows it
}

void ApplicationTest::initializeLoadsTheIcon() {
  static_cast<Application*>(qApp)->Initialize();
  QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
}

void ApplicationTest::outOfMemoryInGenerateIsReportedAndTheWindowGoesOn() {
  Window window;
  window.form.show();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  window.box("RichEdit1")->setPlainText("earlier");
  window.box("RichEdit2")->setPlainText("select ?");
  window.box("RichEdit3")->setPlainText((QString(63, u'v') + u'\n').repeated(1 << 14));

  allocationLimit = 1 << 20;  // the result needs two bytes a unit
  auto shown = window.click("Button1");
  allocationLimit = std::numeric_limits<std::size_t>::max();

  expectErrorBox(shown, "Out of memory.");
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("earlier"));
  QTRY_VERIFY(window.form.isActiveWindow());

  // Both commands still work.
  window.box("RichEdit3")->setPlainText("v");
  QVERIFY(window.click("Button1").isEmpty());
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("select 'v'"));
  QVERIFY(window.click("Button2").isEmpty());
  QVERIFY(window.box("RichEdit2")->toPlainText().isEmpty());
}

void ApplicationTest::errorInAClickHandlerKeepsWhatTheCommandChanged() {
  Window window;
  window.form.show();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  auto* clear = window.form.findChild<QPushButton*>("Button2");
  const auto failure =
      connect(clear, &QPushButton::clicked, [] { throw Exception("清空之后出错"); });
  window.box("RichEdit2")->setPlainText("select 1");

  const auto shown = window.click("Button2");
  disconnect(failure);

  expectErrorBox(shown, "清空之后出错.");
  QVERIFY(window.box("RichEdit2")->toPlainText().isEmpty());
  QTRY_VERIFY(window.form.isActiveWindow());
  window.box("RichEdit2")->setPlainText("?");
  window.box("RichEdit3")->setPlainText("1");
  QVERIFY(window.click("Button1").isEmpty());
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("'1'"));
}

int main(int argc, char* argv[]) {
  Application application(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
