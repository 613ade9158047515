#include "TextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// The box's text with no-break spaces kept, which toPlainText() turns into spaces.
QString RawText(const QPlainTextEdit* box) {
  return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

}  // namespace

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void wrapModeFollowsTheTextThatEnters_data();
  void wrapModeFollowsTheTextThatEnters();

 private:
  std::unique_ptr<QPlainTextEdit> box;
};

void TextBoxTest::init() {
  // The size of the window's values box.
  box = std::make_unique<QPlainTextEdit>();
  box->resize(409, 57);
  KeepWrapModeFitForText(box.get());
  box->show();
  QApplication::setActiveWindow(box.get());
  QVERIFY(QTest::qWaitForWindowActive(box.get()));
}

void TextBoxTest::cleanup() { box.reset(); }

void TextBoxTest::wrapModeFollowsTheTextThatEnters_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("anywhere");  // the text has a run with no line break opportunity
  constexpr int kTimes = 100'000;
  QTest::newRow("comma list") << QString("12,").repeated(kTimes) << true;
  QTest::newRow("no-break spaces") << QStringLiteral(u"x\u00a0").repeated(kTimes) << true;
  QTest::newRow("figure spaces") << QStringLiteral(u"7\u2007").repeated(kTimes) << true;
  QTest::newRow("narrow no-break spaces") << QStringLiteral(u"x\u202f").repeated(kTimes) << true;
  QTest::newRow("word joiners") << QStringLiteral(u"x\u2060").repeated(kTimes) << true;
  QTest::newRow("comma list with spaces") << QString("12, ").repeated(kTimes) << false;
  QTest::newRow("Chinese") << QStringLiteral(u"中文").repeated(kTimes) << false;  // breaks anywhere
  QTest::newRow("short lines") << (QString("12,").repeated(1000) + u'\n').repeated(100) << false;
}

void TextBoxTest::wrapModeFollowsTheTextThatEnters() {
  // Wrapping a long run at word boundaries would take minutes, however the run arrives; the text
  // itself stays exact.
  QFETCH(QString, text);
  QFETCH(bool, anywhere);
  const auto expected =
      anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;

  QApplication::clipboard()->setText(text);
  QTest::keySequence(box.get(), QKeySequence::Paste);
  QVERIFY(RawText(box.get()) == text);
  QCOMPARE(box->wordWrapMode(), expected);

  QTest::keySequence(box.get(), QKeySequence::SelectAll);
  QTest::keyClick(box.get(), Qt::Key_Delete);
  QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTest::keySequence(box.get(), QKeySequence::Undo);
  QVERIFY(RawText(box.get()) == text);
  QCOMPARE(box->wordWrapMode(), expected);

  // Typing on keeps the mode; replacing the whole text chooses again.
  QTest::keyClicks(box.get(), "9");
  QCOMPARE(box->wordWrapMode(), expected);
  QTest::keySequence(box.get(), QKeySequence::SelectAll);
  QTest::keyClicks(box.get(), "short words");
  QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QTEST_MAIN(TextBoxTest)
#include "TextBoxTest.moc"
