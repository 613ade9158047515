#include "Application.h"
#include "MessageBoxes.h"
#include "Unit1.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// The texts of the items of the context menu that `widget` opens, as a right click opens it, read
// while it shows, which it does until closed or at once, as each widget chooses.
QStringList ContextMenuItems(QWidget* widget) {
  std::optional<QStringList> items;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || items) return;
    items.emplace();
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) items->append(action->text());
    }
    menu->close();
  });
  poll.start();
  const QPoint inside = widget->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, widget->mapToGlobal(inside));
  QApplication::sendEvent(widget, &event);
  static_cast<void>(QTest::qWaitFor([&] { return items.has_value(); }));
  return items.value_or(QStringList{});
}

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void boxMenu_data() { languages(); }
  void boxMenu();
  void scrollBarMenu_data() { languages(); }
  void scrollBarMenu();
  void refusalBoxButton_data() { languages(); }
  void refusalBoxButton();

 private:
  // What Qt shows in each language, by locale: `ctrl` is the name of the Ctrl key in shortcuts,
  // `controlCharacters` the title of the box menu's submenu of control characters.
  static void languages();
  // Whether the run was started in the current row's locale: the others are skipped.
  static bool runningInTheRowsLocale();

  std::unique_ptr<TForm1> form;
};

void TranslationTest::languages() {
  QTest::addColumn<QStringList>("boxItems");
  QTest::addColumn<QString>("ctrl");
  QTest::addColumn<QString>("controlCharacters");
  QTest::addColumn<QStringList>("scrollBarItems");
  QTest::addColumn<QString>("ok");
  QTest::newRow("zh_CN.UTF-8") << QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)",
                                              "粘贴(&P)", "删除",     "全选"}
                               << "Ctrl"
                               << "插入 Unicode 控制字符"
                               << QStringList{"滚动至此", "顶端",     "底部",    "向上翻页",
                                              "向下翻页", "向上滚动", "向下滚动"}
                               << "确定";
  QTest::newRow("de_DE.UTF-8") << QStringList{"&Rückgängig",    "Wieder&herstellen",
                                              "&Ausschneiden",  "&Kopieren",
                                              "Einf&ügen",      "Löschen",
                                              "Alles auswählen"}
                               << "Strg"
                               << "Unicode-Kontrollzeichen einfügen"
                               << QStringList{"Hierher scrollen",
                                              "Anfang",
                                              "Ende",
                                              "Eine Seite nach oben",
                                              "Eine Seite nach unten",
                                              "Nach oben scrollen",
                                              "Nach unten scrollen"}
                               << "OK";
  // A language written right to left, in a window whose own texts are Chinese.
  QTest::newRow("ar_EG.UTF-8") << QStringList{"&تراجع", "أ&عد", "&قصّ",     "ا&نسخ",
                                              "أل&صق",  "احذف", "حدّد الكلّ"}
                               << "Ctrl"
                               << "أدرج محرف يونيكود تحكّميّ"
                               << QStringList{"مرّر إلى هنا",   "الأعلى",        "الأسفل",
                                              "الصّفحة العليا", "الصّفحة السّفلى", "مرّر للأعلى",
                                              "مرّر للأسفل"}
                               << "حسنًا";
  // No translation: Qt's English.
  QTest::newRow("C") << QStringList{"&Undo",  "&Redo",  "Cu&t",      "&Copy",
                                    "&Paste", "Delete", "Select All"}
                     << "Ctrl"
                     << "Insert Unicode control character"
                     << QStringList{"Scroll here", "Top",       "Bottom",     "Page up",
                                    "Page down",   "Scroll up", "Scroll down"}
                     << "OK";
}

bool TranslationTest::runningInTheRowsLocale() {
  return qEnvironmentVariable("LC_ALL") == QLatin1String(QTest::currentDataTag());
}

void TranslationTest::initTestCase() { static_cast<Application*>(qApp)->Initialize(); }

void TranslationTest::init() {
  form = std::make_unique<TForm1>();
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void TranslationTest::cleanup() { form.reset(); }

void TranslationTest::boxMenu() {
  QFETCH(QStringList, boxItems);
  QFETCH(QString, ctrl);
  QFETCH(QString, controlCharacters);
  if (!runningInTheRowsLocale()) QSKIP("runs with LC_ALL set to its locale");
  // Windows' keys, which offscreen Qt uses too.
  const QStringList shortcuts = {ctrl + "+Z", ctrl + "+Y", ctrl + "+X", ctrl + "+C",
                                 ctrl + "+V", "",          ctrl + "+A"};
  QStringList expected;
  for (qsizetype i = 0; i < boxItems.size(); ++i) {
    expected.append(shortcuts[i].isEmpty() ? boxItems[i] : boxItems[i] + u'\t' + shortcuts[i]);
  }
  // Its submenu, where right-to-left text is typed: on Windows, where such a keyboard is installed,
  // as Wine does for a language written right to left.
  if (QGuiApplication::styleHints()->useRtlExtensions()) expected.append(controlCharacters);

  QCOMPARE(ContextMenuItems(form->findChild<QPlainTextEdit*>("RichEdit2")->viewport()), expected);
  // The window's own texts are Chinese whatever Qt speaks, and so read from left to right.
  QCOMPARE(form->layoutDirection(), Qt::LeftToRight);
}

void TranslationTest::scrollBarMenu() {
  QFETCH(QStringList, scrollBarItems);
  if (!runningInTheRowsLocale()) QSKIP("runs with LC_ALL set to its locale");
  auto* box = form->findChild<QPlainTextEdit*>("RichEdit3");
  box->setPlainText(QString("1,\n").repeated(100));
  QTRY_VERIFY(box->verticalScrollBar()->isVisible());

  QCOMPARE(ContextMenuItems(box->verticalScrollBar()), scrollBarItems);
}

void TranslationTest::refusalBoxButton() {
  QFETCH(QString, ok);
  if (!runningInTheRowsLocale()) QSKIP("runs with LC_ALL set to its locale");
#if defined(Q_OS_WIN)
  QSKIP("the boxes are Windows' own, in Windows' language");
#endif
  const auto shown = AnsweringMessageBoxes(
      [&] { QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton); });

  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].caption, QStringLiteral("提示"));
  QCOMPARE(shown[0].text, QStringLiteral("sql语句为空"));
  QCOMPARE(shown[0].buttons, QStringList{ok});
}

int main(int argc, char* argv[]) {
  Application application(argc, argv);
  TranslationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TranslationTest.moc"
