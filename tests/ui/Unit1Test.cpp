#include "MessageBoxes.h"
#include "Unit1.h"

#include <qpa/qplatformbackingstore.h>
#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVersionNumber>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <memory>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

class Unit1Test : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void windowFrame();
  void layout_data();
  void layout();
  void boxSettings_data();
  void boxSettings();
  void scrollBarOnlyWhileTextIsTaller();
  void scalesWithTheDisplay();
  void framesShowEveryEdge_data();
  void framesShowEveryEdge();

  void initialFocusAndTabCycle();
  void keysInBoxesEditOnly();
  void enterClicksTheFocusedButtonAndEscapeDoesNothing();

  void generate_data();
  void generate();
  void refusalKeepsAnEarlierResult();
  void boxWhileTheWindowIsInactiveIsOwnedByIt();
  void generateReadsBoxesExactly();
  void busyPointerOnlyWhileGeneratingBigTexts_data();
  void busyPointerOnlyWhileGeneratingBigTexts();
  void resultWrapMode_data();
  void resultWrapMode();
  void longRunsOfSpacesReachEveryBox();
  void pastedFormattedTextArrivesAsPlainText();
  void clearEmptiesEveryBoxAndKeepsTheFocus();

 private:
  template <class T>
  T* control(const char* name) const {
    auto* found = form->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
  }
  QPlainTextEdit* box(const char* name) const { return control<QPlainTextEdit>(name); }
  QList<ShownMessageBox> clickGenerate() {
    return AnsweringMessageBoxes(
        [this] { QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton); });
  }

  std::unique_ptr<TForm1> form;
};

void Unit1Test::init() {
  form = std::make_unique<TForm1>();
  form->show();
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void Unit1Test::cleanup() { form.reset(); }

void Unit1Test::windowFrame() {
  QCOMPARE(form->windowTitle(), QStringLiteral("Quorvane程序"));
  QCOMPARE(form->pos(), QPoint(338, 83));
  QCOMPARE(form->size(), QSize(508, 536));
  QCOMPARE(form->minimumSize(), form->maximumSize());

  const Qt::WindowFlags flags = form->windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  // A top level of its own, which gets a taskbar entry, and whose closing ends the program. On
  // Windows a dialog, which Qt creates without probing the GPU; window managers on Linux treat
  // dialogs apart.
#if defined(Q_OS_WIN)
  QCOMPARE(form->windowType(), Qt::Dialog);
#else
  QCOMPARE(form->windowType(), Qt::Window);
#endif
  QCOMPARE(form->windowHandle()->transientParent(), nullptr);
  QVERIFY(form->testAttribute(Qt::WA_QuitOnClose));
#if defined(Q_OS_WIN)
  // Read here, in the window's own process: Wine tells no other process about them.
  const auto window = reinterpret_cast<HWND>(form->winId());
  QPixmap icon(32, 32);
  icon.fill(Qt::darkBlue);
  QApplication::setWindowIcon(QIcon(icon));
  const bool iconsSet = SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0 &&
                        SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0;
  QApplication::setWindowIcon(QIcon());
  QVERIFY(iconsSet);

  // Every command is there; Windows greys those a fixed-size window cannot do as the menu opens.
  const HMENU menu = GetSystemMenu(window, FALSE);
  QList<UINT> commands;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (const UINT command = GetMenuItemID(menu, i); command != 0) commands.append(command);
  }
  QVERIFY(commands.contains(SC_MOVE));
  QVERIFY(commands.contains(SC_CLOSE));
  QVERIFY(!(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED));
#endif

  auto* pages = control<QTabWidget>("PageControl1");
  QCOMPARE(pages->count(), 1);
  QCOMPARE(pages->currentWidget(), control<QWidget>("TabSheet1"));
  QCOMPARE(pages->tabText(0), QStringLiteral("Quorvane"));
  QCOMPARE(pages->tabPosition(), QTabWidget::North);
}

void Unit1Test::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");  // labels: only the place, they size to their captions
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("fontPixels");
  QTest::addColumn<bool>("song");  // a Song-style Chinese face, else the plain sans-serif face

  QTest::newRow("Button1") << "Button1"
                           << "TForm1" << QRect(320, 504, 75, 25) << "生成SQL" << 12 << true;
  QTest::newRow("Button2") << "Button2"
                           << "TForm1" << QRect(408, 504, 75, 25) << "清空" << 12 << true;
  QTest::newRow("PageControl1") << "PageControl1"
                                << "TForm1" << QRect(8, 8, 489, 489) << "" << 11 << false;
  QTest::newRow("TabSheet1") << "TabSheet1"
                             << "qt_tabwidget_stackedwidget" << QRect() << "" << 11 << false;
  QTest::newRow("Label1") << "Label1"
                          << "TabSheet1" << QRect(10, 16, 0, 0) << "SQL语句" << 13 << true;
  QTest::newRow("Label2") << "Label2"
                          << "TabSheet1" << QRect(25, 185, 0, 0) << "参数" << 12 << true;
  QTest::newRow("Label3") << "Label3"
                          << "TabSheet1" << QRect(25, 305, 0, 0) << "结果" << 12 << true;
  QTest::newRow("RichEdit1") << "RichEdit1"
                             << "TabSheet1" << QRect(64, 244, 409, 169) << "" << 12 << true;
  QTest::newRow("RichEdit2") << "RichEdit2"
                             << "TabSheet1" << QRect(64, 16, 409, 137) << "" << 12 << true;
  QTest::newRow("RichEdit3") << "RichEdit3"
                             << "TabSheet1" << QRect(64, 172, 409, 57) << "" << 12 << true;
}

void Unit1Test::layout() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(int, fontPixels);
  QFETCH(bool, song);

  auto* widget = control<QWidget>(name.toLatin1().constData());
  QCOMPARE(widget->parentWidget()->objectName(), parent);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    QCOMPARE(widget->pos(), geometry.topLeft());
    QCOMPARE(widget->size(), label->sizeHint());
    QCOMPARE(label->text(), caption);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(button->text(), caption);
  } else if (!geometry.isNull()) {
    QCOMPARE(widget->geometry(), geometry);
  }

  const QFont font = widget->font();
  QCOMPARE(font.pixelSize(), fontPixels);
  const QString face = QFontInfo(font).family();
  const QStringList songFaces = {
      "宋体", "SimSun", "NSimSun", "AR PL UMing CN", "Noto Serif CJK SC", "AR PL SungtiL GB"};
  QVERIFY2(song == songFaces.contains(face), qPrintable(face));
  QCOMPARE(font.styleHint(), song ? QFont::Serif : QFont::SansSerif);
}

void Unit1Test::boxSettings_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("label");
  QTest::newRow("result") << "RichEdit1"
                          << "结果";
  QTest::newRow("sql") << "RichEdit2"
                       << "SQL语句";
  QTest::newRow("parameters") << "RichEdit3"
                              << "参数";
}

void Unit1Test::boxSettings() {
  QFETCH(QString, name);
  QFETCH(QString, label);
  auto* edit = box(name.toLatin1().constData());

  QVERIFY(edit->toPlainText().isEmpty());
  QVERIFY(!edit->isReadOnly());
  QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QVERIFY(edit->tabChangesFocus());
  QCOMPARE(edit->maximumBlockCount(), 0);  // no length limit

  // The selection disappears while the box is not focused.
  QCOMPARE(edit->palette().color(QPalette::Inactive, QPalette::Highlight).alpha(), 0);
  // The box wraps anywhere while it holds a run too long to wrap at words.
  edit->setPlainText(QString(5000, u'x'));
  QCOMPARE(edit->wordWrapMode(), QTextOption::WrapAnywhere);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
  QVERIFY(accessible);
  QCOMPARE(accessible->text(QAccessible::Name), label);
}

void Unit1Test::scrollBarOnlyWhileTextIsTaller() {
  auto* edit = box("RichEdit3");
  QVERIFY(!edit->verticalScrollBar()->isVisible());
  // The widths the box lays out lines at, which decide whether it wraps runs of spaces.
  QCOMPARE(edit->viewport()->width(), edit->contentsRect().width());
  edit->setPlainText(QString(u'x').repeated(10000));  // one line, wrapped many times
  QTRY_VERIFY(edit->verticalScrollBar()->isVisible());
  QVERIFY(!edit->horizontalScrollBar()->isVisible());
  QCOMPARE(edit->viewport()->width(),
           edit->contentsRect().width() - edit->verticalScrollBar()->sizeHint().width());
  QCOMPARE(edit->toPlainText(), QString(u'x').repeated(10000));  // wrapping adds no line break
  edit->clear();
  QTRY_VERIFY(!edit->verticalScrollBar()->isVisible());
}

namespace {

// The display's scale that the test runs at: QT_SCALE_FACTOR on Linux, the system's DPI on
// Windows.
qreal DisplayScale() {
#if defined(Q_OS_WIN)
  return GetDpiForSystem() / 96.0;
#else
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
             : 1.0;
#endif
}

// The window as the screen shows it, a pixel a device pixel: on Windows, Windows' own copy of it;
// elsewhere, what its backing store holds, which is what the offscreen platform shows.
QImage ShownPixels(QWidget* window) {
#if defined(Q_OS_WIN)
  return window->screen()
      ->grabWindow(window->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
#else
  return window->backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32);
#endif
}

bool Differs(QRgb a, QRgb b) {
  constexpr int kNoticeable = 8;
  return std::abs(qRed(a) - qRed(b)) >= kNoticeable ||
         std::abs(qGreen(a) - qGreen(b)) >= kNoticeable ||
         std::abs(qBlue(a) - qBlue(b)) >= kNoticeable;
}

}  // namespace

void Unit1Test::scalesWithTheDisplay() {
  // Run at 100 % and at every scale from 125 % to 300 %: the layout stays in logical pixels, and
  // what the window paints grows with the display, by the factor unrounded.
  const qreal scale = form->devicePixelRatio();
  QCOMPARE(scale, DisplayScale());
  QCOMPARE(form->size(), QSize(508, 536));
  QCOMPARE(control<QWidget>("RichEdit2")->geometry(), QRect(64, 16, 409, 137));
  QCOMPARE(ShownPixels(form.get()).size(), (QSizeF(508, 536) * scale).toSize());
}

void Unit1Test::framesShowEveryEdge_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("result") << "RichEdit1";
  QTest::newRow("sql") << "RichEdit2";
  QTest::newRow("parameters") << "RichEdit3";
}

void Unit1Test::framesShowEveryEdge() {
  // Along each edge, every line of device pixels across it holds a pixel of the frame's own
  // colour between the page outside and the box's inside, at whatever fraction of a pixel the
  // scale puts the edge.
  QFETCH(QString, name);
  auto* edit = box(name.toLatin1().constData());
  QTest::qWait(50);  // the last paint reaches the backing store
  const QImage shown = ShownPixels(form.get());
  const qreal scale = form->devicePixelRatio();
  const QRectF device(QPointF(edit->mapTo(form.get(), QPoint(0, 0))) * scale,
                      QSizeF(edit->size()) * scale);
  const qreal frame = edit->frameWidth() * scale;

  // Inside the frame and outside it, far enough from the edge to be clear of it.
  const auto pixel = [&](qreal x, qreal y) {
    return shown.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  };
  const QRgb inside = pixel(device.center().x(), device.center().y());
  const QRgb outside = pixel(device.left() - 3 * scale, device.center().y());

  struct Edge {
    const char* name;
    bool vertical;  // runs from top to bottom
    qreal at;       // where the frame starts, across the edge
    qreal along0, along1;
  };
  const qreal top = device.top() + frame + 1, bottom = device.bottom() - frame - 1;
  const qreal left = device.left() + frame + 1, right = device.right() - frame - 1;
  QStringList missing;
  for (const Edge& edge : {Edge{"left", true, device.left(), top, bottom},
                           Edge{"right", true, device.right() - frame, top, bottom},
                           Edge{"top", false, device.top(), left, right},
                           Edge{"bottom", false, device.bottom() - frame, left, right}}) {
    // The device pixels that the frame's logical pixels touch, and one more on either side.
    const int from = static_cast<int>(std::floor(edge.at)) - 1;
    const int to = static_cast<int>(std::ceil(edge.at + frame));
    for (int along = static_cast<int>(std::ceil(edge.along0));
         along <= static_cast<int>(std::floor(edge.along1)); ++along) {
      bool found = false;
      for (int across = from; across <= to && !found; ++across) {
        const QRgb seen = edge.vertical ? shown.pixel(across, along) : shown.pixel(along, across);
        found = Differs(seen, inside) && Differs(seen, outside);
      }
      if (!found) {
        missing.append(QStringLiteral("%1 at %2").arg(QLatin1String(edge.name)).arg(along));
        break;
      }
    }
  }
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("at %1 %, no edge: %2")
                                             .arg(qRound(scale * 100))
                                             .arg(missing.join(u", "))));
}

void Unit1Test::initialFocusAndTabCycle() {
  QCOMPARE(QApplication::focusWidget(), control<QWidget>("Button1"));

  const QList<QWidget*> cycle = {control<QWidget>("Button1"),
                                 control<QTabWidget>("PageControl1")->tabBar(), box("RichEdit1"),
                                 box("RichEdit2"), box("RichEdit3")};
  const QList<QWidget*> forward = {
      control<QWidget>("Button2"), cycle[1], cycle[2], cycle[3], cycle[4], cycle[0]};
  for (QWidget* expected : forward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), expected);
  }
  for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), *it);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), control<QWidget>("Button1"));
}

void Unit1Test::keysInBoxesEditOnly() {
  for (const char* name : {"RichEdit1", "RichEdit2", "RichEdit3"}) {
    auto* edit = box(name);
    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    const auto shown = AnsweringMessageBoxes([&] {
      QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClick(edit, Qt::Key_Enter);
    });
    QVERIFY(shown.isEmpty());
    QTest::keyClicks(edit, "c");
    QCOMPARE(edit->toPlainText(), QStringLiteral("ab\n\nc"));

    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != edit);
    QCOMPARE(edit->toPlainText(), QStringLiteral("ab\n\nc"));
  }
  QCOMPARE(box("RichEdit1")->toPlainText(), QStringLiteral("ab\n\nc"));  // no command ran
}

void Unit1Test::enterClicksTheFocusedButtonAndEscapeDoesNothing() {
  // At start the focus is on "生成SQL" and every box is empty.
  auto shown =
      AnsweringMessageBoxes([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].text, QStringLiteral("sql语句为空"));
  QTRY_VERIFY(form->isActiveWindow());
  QCOMPARE(QApplication::focusWidget(), control<QWidget>("Button1"));

  box("RichEdit1")->setPlainText("old");
  control<QWidget>("Button2")->setFocus();
  shown =
      AnsweringMessageBoxes([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); });
  QVERIFY(shown.isEmpty());
  QVERIFY(box("RichEdit1")->toPlainText().isEmpty());

  box("RichEdit2")->setPlainText("select 1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QVERIFY(form->isVisible());
  QCOMPARE(box("RichEdit2")->toPlainText(), QStringLiteral("select 1"));
}

void Unit1Test::generate_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("parameters");
  QTest::addColumn<QString>("result");   // for a refusal: what the result box held before
  QTest::addColumn<QString>("message");  // empty for a result

  QTest::newRow("generated") << "select * from t where a = ? and b = ?"
                             << "1, x"
                             << "select * from t where a = '1' and b = 'x'"
                             << "";
  QTest::newRow("lines and apostrophes") << "\n select ?\nfrom t where n = ? \n"
                                         << " O'Brien ,\n2"
                                         << "select 'O''Brien'\nfrom t where n = '2'"
                                         << "";
  QTest::newRow("sql empty") << " \n "
                             << ""
                             << "earlier"
                             << "sql语句为空";
  QTest::newRow("parameters empty") << "select 1"
                                    << "\t"
                                    << "earlier"
                                    << "参数为空";
  QTest::newRow("count mismatch") << "f(?)"
                                  << "a,"
                                  << "earlier"
                                  << "sql语句和参数不匹配。";

  // Hostile input: nothing crashes, nothing takes more than linear time, nothing is lost.
  const QChar nul(0);
  QTest::newRow("NUL characters") << QString("a") + nul + "b = ?" + nul
                                  << nul + QString("v") + nul + "w" + nul
                                  << QString("a") + nul + "b = 'v" + nul + "w'"
                                  << "";
  QTest::newRow("nothing but blanks")
      << QString(" \t\n\x01").repeated(250'000) << QString(" \n").repeated(10) << "earlier"
      << "sql语句为空";
  constexpr int kMillion = 1'000'000;
  QTest::newRow("a million placeholders")
      << QString("?\n").repeated(kMillion) << QString("v,").repeated(kMillion).chopped(1)
      << QString("'v'\n").repeated(kMillion).chopped(1) << "";
  const QString hundredMegabytes =
      QString("-- filler line of a pasted statement, 64 characters long ....\n")
          .repeated(100'000'000 / 64);
  QTest::newRow("100 MB statement") << hundredMegabytes + "select ?"
                                    << "O'Brien" << hundredMegabytes + "select 'O''Brien'"
                                    << "";
}

void Unit1Test::generate() {
  QFETCH(QString, sql);
  QFETCH(QString, parameters);
  QFETCH(QString, result);
  QFETCH(QString, message);

  box("RichEdit1")->setPlainText("earlier");
  for (auto [name, text] : {std::pair{"RichEdit2", &sql}, std::pair{"RichEdit3", &parameters}}) {
    QApplication::clipboard()->setText(*text);
    box(name)->setFocus();
    QTest::keySequence(box(name), QKeySequence::Paste);
  }
  const auto shown = clickGenerate();

  // Not QCOMPARE: some of these texts are too long to print.
  QVERIFY(box("RichEdit1")->toPlainText() == result);
  QVERIFY(box("RichEdit2")->toPlainText() == sql);
  QVERIFY(box("RichEdit3")->toPlainText() == parameters);
  if (message.isEmpty()) {
    QVERIFY(shown.isEmpty());
    return;
  }
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].caption, QStringLiteral("提示"));
  QCOMPARE(shown[0].text, message);
  QCOMPARE(shown[0].icon, QMessageBox::NoIcon);
  QCOMPARE(shown[0].buttons, QStringList{"OK"});
  QCOMPARE(shown[0].owner, form.get());
  QVERIFY(shown[0].ownerTookNoInput);
  QVERIFY(TakesInput(form.get()));
  QTRY_VERIFY(form->isActiveWindow());
  QCOMPARE(QApplication::focusWidget(), control<QWidget>("Button1"));
}

void Unit1Test::boxWhileTheWindowIsInactiveIsOwnedByIt() {
#if !defined(Q_OS_WIN)
  QSKIP("elsewhere Qt's box takes the active window as its owner, if there is one");
#else
  QApplication::setActiveWindow(nullptr);
  QVERIFY(QApplication::activeWindow() == nullptr);
  const auto shown = clickGenerate();
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].owner, form.get());
  QVERIFY(shown[0].ownerTookNoInput);
#endif
}

void Unit1Test::refusalKeepsAnEarlierResult() {
  box("RichEdit2")->setPlainText("?");
  box("RichEdit3")->setPlainText("first");
  QVERIFY(clickGenerate().isEmpty());
  QCOMPARE(box("RichEdit1")->toPlainText(), QStringLiteral("'first'"));

  box("RichEdit3")->setPlainText("a,b");
  QCOMPARE(clickGenerate().size(), 1);
  QCOMPARE(box("RichEdit1")->toPlainText(), QStringLiteral("'first'"));
}

void Unit1Test::generateReadsBoxesExactly() {
  // What a box holds goes to the substitution unchanged: a lone surrogate must not become a "?",
  // nor a no-break space a blank; NUL is ordinary text.
  const QChar high(0xd800), low(0xdc00), nbsp(0x00a0), nul(0);
  box("RichEdit2")->setPlainText(QString("x = ?") + high);
  box("RichEdit3")->setPlainText(QString(nbsp) + low + nul + "v");
  QVERIFY(clickGenerate().isEmpty());
  QCOMPARE(box("RichEdit1")->document()->toRawText(),
           QString("x = '") + nbsp + low + nul + "v'" + high);
}

void Unit1Test::busyPointerOnlyWhileGeneratingBigTexts_data() {
  QTest::addColumn<QString>("parameters");
  QTest::addColumn<bool>("busy");     // while the result box takes the result
  QTest::addColumn<bool>("refusal");  // which shows with the normal pointer

  const QString bigValue =
      (QString(99, u'v') + u'\n').repeated(12'000) + u'v';  // 1.2 million units
  QTest::newRow("small") << "v" << false << false;
  QTest::newRow("big") << bigValue << true << false;
  QTest::newRow("big refusal") << bigValue + u',' << false << true;
}

void Unit1Test::busyPointerOnlyWhileGeneratingBigTexts() {
  QFETCH(QString, parameters);
  QFETCH(bool, busy);
  QFETCH(bool, refusal);
  box("RichEdit2")->setPlainText("select ?");
  box("RichEdit3")->setPlainText(parameters);
  Qt::CursorShape pointerWhileShowingResult = Qt::BlankCursor;
  connect(box("RichEdit1"), &QPlainTextEdit::textChanged,
          [&] { pointerWhileShowingResult = ApplicationPointer(); });

  const auto shown = clickGenerate();

  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  QCOMPARE(shown.size(), refusal ? 1 : 0);
  if (refusal) {
    QCOMPARE(shown[0].pointer, Qt::ArrowCursor);
  } else {
    QCOMPARE(pointerWhileShowingResult, busy ? Qt::WaitCursor : Qt::ArrowCursor);
  }
}

void Unit1Test::resultWrapMode_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("anywhere");
  // The literal's quotes belong to its run: 4094 letters make a run of 4096.
  const QString x4094(4094, u'x');
  QTest::newRow("longest run wrapped at words") << "a ? b" << x4094 << false;
  QTest::newRow("one unit longer") << "a ? b" << x4094 + u'x' << true;
  QTest::newRow("long run at the start") << "? b" << x4094 + u'x' << true;
  QTest::newRow("long run at the end") << "a ?" << x4094 + u'x' << true;
  QTest::newRow("many short words") << "?" << QString("short words ").repeated(20'000) << false;
}

void Unit1Test::resultWrapMode() {
  // Wrapping a long run at word boundaries would take minutes; the text itself stays exact.
  QFETCH(QString, sql);
  QFETCH(QString, value);
  QFETCH(bool, anywhere);
  box("RichEdit2")->setPlainText(sql);
  box("RichEdit3")->setPlainText(value);
  QVERIFY(clickGenerate().isEmpty());
  QCOMPARE(box("RichEdit1")->toPlainText(),
           QString(sql).replace(u'?', u'\'' + value.trimmed() + u'\''));
  QCOMPARE(box("RichEdit1")->wordWrapMode(),
           anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void Unit1Test::longRunsOfSpacesReachEveryBox() {
  // Qt from 6.5 on never ends laying out a line that ends in 65 536 spaces or more before further
  // text, whichever way it wraps. Such lines pasted into the input boxes and generated into the
  // result box show in full, unwrapped, with a scroll bar to reach their ends; "清空" lets the
  // boxes wrap again. Laying out a box's lines never returns where the box wraps them, and the
  // test's watchdog ends the test.
  const QString spaces(70'000, u' ');
  const QList<std::pair<const char*, QString>> texts = {
      {"RichEdit2", "update t set a = ?" + spaces + "where b = ?"},
      {"RichEdit3", u"x"_s + spaces + "y," + QString(70'000, u'\u3000') + "z"},
      {"RichEdit1", "update t set a = 'x" + spaces + "y'" + spaces + "where b = '" +
                        QString(70'000, u'\u3000') + "z'"}};
  for (const auto& [name, text] : texts.first(2)) {
    QApplication::clipboard()->setText(text);
    box(name)->setFocus();
    QTest::keySequence(box(name), QKeySequence::Paste);
  }
  QVERIFY(clickGenerate().isEmpty());
  const bool losesCount = QLibraryInfo::version() >= QVersionNumber(6, 5);
  for (const auto& [name, text] : texts) {
    const QTextDocument* document = box(name)->document();
    for (QTextBlock line = document->firstBlock(); line.isValid(); line = line.next()) {
      document->documentLayout()->blockBoundingRect(line);
    }
    QVERIFY2(box(name)->toPlainText() == text, name);
    QCOMPARE(box(name)->lineWrapMode() == QPlainTextEdit::NoWrap, losesCount);
    QTRY_COMPARE(box(name)->horizontalScrollBar()->isVisible(), losesCount);
  }

  QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
  for (const auto& [name, text] : texts) {
    QCOMPARE(box(name)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(box(name)->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTRY_VERIFY(!box(name)->horizontalScrollBar()->isVisible());
  }
}

void Unit1Test::pastedFormattedTextArrivesAsPlainText() {
  auto* mime = new QMimeData;
  mime->setHtml("<b>bold</b> <i>?</i>");
  mime->setText("bold ?");
  QApplication::clipboard()->setMimeData(mime);
  box("RichEdit2")->setFocus();
  box("RichEdit2")->paste();
  QCOMPARE(box("RichEdit2")->toPlainText(), QStringLiteral("bold ?"));
}

void Unit1Test::clearEmptiesEveryBoxAndKeepsTheFocus() {
  auto* clear = control<QPushButton>("Button2");
  for (const char* name : {"RichEdit1", "RichEdit2", "RichEdit3"}) box(name)->setPlainText(name);
  box("RichEdit3")->setFocus();
  QVERIFY(AnsweringMessageBoxes([&] { clear->click(); }).isEmpty());
  for (const char* name : {"RichEdit1", "RichEdit2", "RichEdit3"}) {
    QVERIFY(box(name)->toPlainText().isEmpty());
  }
  QCOMPARE(QApplication::focusWidget(), box("RichEdit3"));

  QVERIFY(AnsweringMessageBoxes([&] { clear->click(); }).isEmpty());  // nothing to clear
}

QTEST_MAIN(Unit1Test)
#include "Unit1Test.moc"
