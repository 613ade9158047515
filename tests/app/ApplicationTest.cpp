/*
 * Drives the real form and start-up functions inside one Application and checks what the user
 * would meet when something throws or memory runs out. Clicks and start-ups run inside
 * AnsweringMessageBoxes, which hands back the boxes shown, and expectErrorBox then judges them.
 * Start-up failures come from TestForm, steered by the global construction. Memory failures come
 * from a real cap on the address space, held just around the click and the repaint, so that
 * setting up and checking run without it. Tests that alter global state put it back before their
 * first comparison, since a failed comparison leaves the function at once.
 */
#include "Application.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Unit1.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <utility>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

namespace {

// What a form's constructor does, for the start-up tests.
enum class Construction { Succeeds, ThrowsException, ThrowsOther };
// Read by TestForm's constructor, which takes no argument that could carry the choice. It must be
// back at Succeeds before another test creates a TestForm.
Construction construction = Construction::Succeeds;

struct TestForm : QWidget {
  static inline TestForm* reference = nullptr;
  bool referenceSetBeforeConstruction = false;

  TestForm() {
    // True only if the creator stored the new object's address in reference before running this
    // constructor.
    referenceSetBeforeConstruction = reference == this;
    if (construction == Construction::ThrowsException) throw Exception("窗口创建失败");
    // An int carries no message, so the error box for it is expected to be empty.
    if (construction == Construction::ThrowsOther) throw 42;
  }
};

#if defined(Q_OS_LINUX)
// While it lives, the process may map only `headroom` bytes more than it has mapped now: beyond
// that, allocations fail for real, as when memory is exhausted.
class AddressSpaceCap {
 public:
  // The cap is the present mapping plus the headroom: with 300000 kB mapped and 40 MiB of
  // headroom, 307,200,000 + 41,943,040 = 349,143,040 bytes. The old limits are read first, because
  // the destructor needs them.
  explicit AddressSpaceCap(rlim_t headroom) {
    getrlimit(RLIMIT_AS, &original_);
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/status");
    const auto mappedKiB = QRegularExpression(R"(VmSize:\s*(\d+) kB)")
                               .match(status.readAll())
                               .captured(1)
                               .toULongLong();
    // Only the soft limit drops. The hard limit stays as it was, since an unprivileged process
    // could not raise it again and the destructor could not undo the cap.
    const rlimit capped{mappedKiB * 1024 + headroom, original_.rlim_max};
    setrlimit(RLIMIT_AS, &capped);
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &original_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit original_{};
};

// Whether the box's layout reaches the end of its text, as it does unless it ran out of memory.
bool LaidOutToItsEnd(QPlainTextEdit* box) {
  // A block's length counts its closing separator, hence the 1 taken off below: for "select 'v'"
  // the length is 11, and a last line starting at 0 with 10 units reaches the end. Only the last
  // block is looked at, which is enough for a one-line result.
  const QTextBlock block = box->document()->lastBlock();
  const QTextLayout* layout = block.layout();
  // Without any line, lineAt would be asked for index -1.
  if (layout->lineCount() == 0) return false;
  const QTextLine last = layout->lineAt(layout->lineCount() - 1);
  return last.textStart() + last.textLength() == block.length() - 1;
}
#endif

// A statement and `values` values, each `pattern` repeated to 64 units, whose result is one line.
struct OneLineResult {
  QString sql;
  QString parameters;
  QString result;
};
// For "a中" the pattern is repeated 32 times. With 2 values and V for the 64 units, sql is "?,?",
// parameters is "V,", a newline and "V", and result is "'V','V'". The newlines in parameters are
// outer blanks of the values, which generating trims, so many short input lines become one long
// line.
OneLineResult OneLineOf(QStringView pattern, int values) {
  // Trimmed as generating will trim it: "a\t" loses its last tab and gives 63 units, and result
  // would not match otherwise.
  const QString value = pattern.toString().repeated(64 / pattern.size()).trimmed();
  return {QString("?,").repeated(values).chopped(1),
          (value + QStringLiteral(",\n")).repeated(values).chopped(2),
          (u'\'' + value + QStringLiteral("',")).repeated(values).chopped(1)};
}

}  // namespace

// Lets QTest's data tables hold the enum, for addColumn and QFETCH. It specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Construction)

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void errorBoxText_data();
  void errorBoxText();
  void startUpFailureShowsOneBoxAndEndsWithStatus0_data();
  void startUpFailureShowsOneBoxAndEndsWithStatus0();
  void createFormSetsTheReferenceFirstAndLeavesTheWindowHidden();
  void initializeLoadsTheIconAndNamesTheDesktopEntry();
  void outOfMemoryInGenerateIsReportedAndTheWindowGoesOn_data();
  void outOfMemoryInGenerateIsReportedAndTheWindowGoesOn();
  void underAnyCapGenerateShowsTheResultOrKeepsTheOldOne_data();
  void underAnyCapGenerateShowsTheResultOrKeepsTheOldOne();
  void errorInAClickHandlerKeepsWhatTheCommandChanged();
  void displayPlatformChosenOnlyWhereTheUserChoseNone_data();
  void displayPlatformChosenOnlyWhereTheUserChoseNone();

 private:
  // Each test makes its own, so no text or connection passes from one to the next. Widgets are
  // found by object name, and a name that matches nothing gives a null pointer.
  struct Window {
    TForm1 form;
    QPlainTextEdit* box(const char* name) { return form.findChild<QPlainTextEdit*>(name); }
    QList<ShownMessageBox> click(const char* button) {
      return AnsweringMessageBoxes(
          [&] { QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton); });
    }
  };
  // One error box owned by `owner`, which took no input while it showed and takes it again after.
  static void expectErrorBox(const QList<ShownMessageBox>& shown, const QString& text,
                             QWidget* owner);
};

// A failed QCOMPARE returns from this function, not from the test that called it. A caller that
// goes on to use shown[0] must check QTest::currentTestFailed() first.
void ApplicationTest::expectErrorBox(const QList<ShownMessageBox>& shown, const QString& text,
                                     QWidget* owner) {
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].caption, QApplication::applicationDisplayName());
  QCOMPARE(shown[0].text, text);
  QCOMPARE(shown[0].icon, QMessageBox::Critical);
  QCOMPARE(shown[0].buttons, QStringList{"OK"});
  QCOMPARE(shown[0].owner, owner);
  QCOMPARE(shown[0].ownerTookNoInput, owner != nullptr);
  if (owner) QVERIFY(TakesInput(owner));
}

// The rows pin down which last characters gain a full stop: letters, digits, "?", ":" and Chinese
// do, while ".", ")", "!", a space and an empty message leave the text as it is.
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
  // Starts at a value other than the expected 0, so that the 0 must come from RunMainForm.
  int status = -1;
  const auto shown = AnsweringMessageBoxes(
      [&] { status = RunMainForm(*static_cast<Application*>(qApp), TestForm::reference); });
  // Comes before the comparisons: if one failed first, later tests would still get a throwing
  // form.
  construction = Construction::Succeeds;

  QCOMPARE(status, 0);
  // The reference is set before construction, so after a throw it must have been cleared, or it
  // would point to an object that no longer exists.
  QCOMPARE(TestForm::reference, nullptr);
  expectErrorBox(shown, text, nullptr);
}

void ApplicationTest::createFormSetsTheReferenceFirstAndLeavesTheWindowHidden() {
  static_cast<Application*>(qApp)->CreateForm(TestForm::reference);
  QVERIFY(TestForm::reference != nullptr);
  QVERIFY(TestForm::reference->referenceSetBeforeConstruction);
  QVERIFY(!TestForm::reference->isVisible());  // Run shows it
}

void ApplicationTest::initializeLoadsTheIconAndNamesTheDesktopEntry() {
  static_cast<Application*>(qApp)->Initialize();
  // An icon that failed to load has no sizes, and the list would be empty.
  QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("invalid.quorvane.Quorvane"));
}

void ApplicationTest::outOfMemoryInGenerateIsReportedAndTheWindowGoesOn_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("parameters");
  // In MiB, on top of what the process has mapped just before the click.
  QTest::addColumn<int>("headroomMiB");
  // 16 MB to read from the box; doubled apostrophes make a 32 MB result, which does not fit.
  QTest::newRow("generating") << "select ?" << (QString(63, u'\'') + u'\n').repeated(1 << 17) << 40;
  // A 1.6 MB result that fits, but not as the box's 200 000 laid-out lines.
  constexpr int kLines = 200'000;
  QTest::newRow("showing the result")
      << QString("?\n").repeated(kLines) << QString("v,").repeated(kLines).chopped(1) << 24;
  // A result of one line of about 1M units, from values that change script, direction or item at
  // every unit: the layout needs more than 90 bytes a unit of such a line.
  constexpr int kValues = 15'000;
  // Only the first element names the pair type; the other braced elements convert to it.
  for (const auto& [name, pattern] : {std::pair{"a line of Latin and Chinese", u"a中"},
                                      {"a line of Latin and Hebrew", u"aש"},
                                      {"a line of Latin and Arabic digits", u"a١"},
                                      {"a line of tab-separated values", u"a\t"},
                                      {"a line of Thai and Arabic digits", u"ก١"}}) {
    // Values of 64 units give 15,000 * 67 - 1 = 1,004,999 units, for which 80 MiB leaves about 83
    // bytes each. The tab row has 989,999 units and about 85 bytes each. Both stay under the 90
    // that the layout needs.
    const OneLineResult line = OneLineOf(pattern, kValues);
    QTest::newRow(name) << line.sql << line.parameters << 80;
  }
}

void ApplicationTest::outOfMemoryInGenerateIsReportedAndTheWindowGoesOn() {
#if !defined(Q_OS_LINUX)
  QSKIP("needs a cap on the process's memory, which only Linux's RLIMIT_AS gives here");
#else
  QFETCH(QString, sql);
  QFETCH(QString, parameters);
  QFETCH(int, headroomMiB);
  Window window;
  window.form.show();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  window.box("RichEdit1")->setPlainText("earlier");
  window.box("RichEdit2")->setPlainText(sql);
  window.box("RichEdit3")->setPlainText(parameters);
  QCoreApplication::processEvents();  // the boxes' layout is done before the cap, not under it

  QList<ShownMessageBox> shown;
  {
    // The inner block ends the cap before anything is checked, so the comparisons and the later
    // commands can allocate again.
    const AddressSpaceCap cap(static_cast<rlim_t>(headroomMiB) << 20);
    shown = window.click("Button1");
    window.box("RichEdit1")->viewport()->repaint();  // under the cap too, as in the program
  }

  expectErrorBox(shown, "Out of memory.", &window.form);
  // If no box was shown, shown is empty and the next line would read past its end.
  if (QTest::currentTestFailed()) return;
  QCOMPARE(shown[0].pointer, Qt::ArrowCursor);  // not the busy one, which the big text called for
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("earlier"));
  // The window system gives activation back through the event loop, so this waits for it instead
  // of checking once.
  QTRY_VERIFY(window.form.isActiveWindow());

  // Both commands still work.
  window.box("RichEdit2")->setPlainText("select ?");
  window.box("RichEdit3")->setPlainText("v");
  QVERIFY(window.click("Button1").isEmpty());
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("select 'v'"));
  QVERIFY(window.click("Button2").isEmpty());
  QVERIFY(window.box("RichEdit2")->toPlainText().isEmpty());
#endif
}

void ApplicationTest::underAnyCapGenerateShowsTheResultOrKeepsTheOldOne_data() {
  QTest::addColumn<QString>("pattern");
  QTest::newRow("Latin and Chinese") << "a中";
  QTest::newRow("tab-separated") << "a\t";
  QTest::newRow("Thai and Arabic digits") << "ก١";
}

// Caps from where generating refuses to where it shows the result, 2 MiB apart: nowhere in
// between may the result box lose its text or the window end.
void ApplicationTest::underAnyCapGenerateShowsTheResultOrKeepsTheOldOne() {
#if !defined(Q_OS_LINUX)
  QSKIP("needs a cap on the process's memory, which only Linux's RLIMIT_AS gives here");
#else
  QFETCH(QString, pattern);
  // Exactly 3,000 * 67 - 1 = 200,999 units for values of 64 units, and 197,999 for the tab row,
  // whose values have 63.
  const OneLineResult line = OneLineOf(pattern, 3'000);  // 200k units
  Window window;
  window.form.show();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  window.box("RichEdit2")->setPlainText(line.sql);
  window.box("RichEdit3")->setPlainText(line.parameters);

  // Climbs until the first cap under which no box appears, and that round decides the test.
  for (int headroomMiB = 8; headroomMiB <= 1024; headroomMiB += 2) {
    // Put back in each round, so that text kept after a refusal can be told from a result.
    window.box("RichEdit1")->setPlainText("earlier");
    QCoreApplication::processEvents();
    QList<ShownMessageBox> shown;
    {
      const AddressSpaceCap cap(static_cast<rlim_t>(headroomMiB) << 20);
      shown = window.click("Button1");
      window.box("RichEdit1")->viewport()->repaint();
    }
    const QString held = window.box("RichEdit1")->toPlainText();
    const QByteArray where = QByteArray::number(headroomMiB) + " MiB";
    // No box means that the command claims success, so the whole result must be there and also be
    // laid out to its end: text that is held but partly laid out would show cut off.
    if (shown.isEmpty()) {
      QVERIFY2(held == line.result, where);
      QVERIFY2(LaidOutToItsEnd(window.box("RichEdit1")), where);
      return;
    }
    expectErrorBox(shown, "Out of memory.", &window.form);
    QVERIFY2(held == "earlier", where);
  }
  QFAIL("refused under every cap tried");
#endif
}

void ApplicationTest::errorInAClickHandlerKeepsWhatTheCommandChanged() {
  Window window;
  window.form.show();
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
  auto* clear = window.form.findChild<QPushButton*>("Button2");
  // Qt calls slots in the order they were connected. The form connected its own when it was built,
  // so the boxes are already cleared when this one throws.
  const auto failure =
      connect(clear, &QPushButton::clicked, [] { throw Exception("清空之后出错"); });
  window.box("RichEdit2")->setPlainText("select 1");

  const auto shown = window.click("Button2");
  disconnect(failure);

  expectErrorBox(shown, "清空之后出错.", &window.form);
  // The error that followed must not bring the cleared text back.
  QVERIFY(window.box("RichEdit2")->toPlainText().isEmpty());
  QTRY_VERIFY(window.form.isActiveWindow());
  window.box("RichEdit2")->setPlainText("?");
  window.box("RichEdit3")->setPlainText("1");
  QVERIFY(window.click("Button1").isEmpty());
  QCOMPARE(window.box("RichEdit1")->toPlainText(), QStringLiteral("'1'"));
}

void ApplicationTest::displayPlatformChosenOnlyWhereTheUserChoseNone_data() {
  QTest::addColumn<QByteArray>("desktop");  // XDG_CURRENT_DESKTOP
  QTest::addColumn<QByteArray>("display");  // DISPLAY: where Xwayland is, if it is
  QTest::addColumn<QByteArray>("chosen");   // QT_QPA_PLATFORM, before and after
  QTest::addColumn<QByteArray>("expected");
#if defined(Q_OS_LINUX) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
  // Qt tries the platforms of such a list in turn, so xcb comes first and wayland is the fallback.
  const QByteArray throughXwayland = "xcb;wayland";
#else
  const QByteArray throughXwayland = "";
#endif
  QTest::newRow("GNOME with Xwayland")
      << QByteArray("GNOME") << QByteArray(":0") << QByteArray() << throughXwayland;
  QTest::newRow("Ubuntu's GNOME") << QByteArray("ubuntu:GNOME") << QByteArray(":1") << QByteArray()
                                  << throughXwayland;
  // An empty DISPLAY means no Xwayland to go through, so nothing is chosen even on GNOME.
  QTest::newRow("GNOME without Xwayland")
      << QByteArray("GNOME") << QByteArray() << QByteArray() << QByteArray();
  QTest::newRow("the user's choice")
      << QByteArray("GNOME") << QByteArray(":0") << QByteArray("wayland") << QByteArray("wayland");
  QTest::newRow("KDE") << QByteArray("KDE") << QByteArray(":0") << QByteArray() << QByteArray();
  QTest::newRow("sway") << QByteArray("sway") << QByteArray(":0") << QByteArray() << QByteArray();
}

void ApplicationTest::displayPlatformChosenOnlyWhereTheUserChoseNone() {
  QFETCH(QByteArray, desktop);
  QFETCH(QByteArray, display);
  QFETCH(QByteArray, chosen);
  QFETCH(QByteArray, expected);
  const char* const names[] = {"XDG_CURRENT_DESKTOP", "DISPLAY", "QT_QPA_PLATFORM"};
  const QByteArray values[] = {desktop, display, chosen};
  QByteArray saved[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    saved[i] = qgetenv(names[i]);
    // On Linux an empty value leaves the variable set but empty, so the rows with an empty
    // QByteArray test that state and not an unset variable.
    qputenv(names[i], values[i]);
  }
  ChooseDisplayPlatform();
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  for (size_t i = 0; i < std::size(names); ++i) {
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so each goes back to exactly the state it had.
    if (saved[i].isNull()) {
      qunsetenv(names[i]);
    } else {
      qputenv(names[i], saved[i]);
    }
  }
  // Compared after the environment is restored, as a failure returns here. A null and an empty
  // QByteArray compare equal, so an unset platform also meets an empty expectation.
  QCOMPARE(platform, expected);
}

int main(int argc, char* argv[]) {
  // Has to exist before the widgets of the tests do, and is the object behind the casts of qApp to
  // Application.
  Application application(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
