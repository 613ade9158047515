#include "TextBox.h"
#include "WrapCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVersionNumber>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The box's text with no-break spaces kept, which toPlainText() turns into spaces.
QString RawText(const QPlainTextEdit* box) {
  return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// Lays out every line of the box, as scrolling through it would. Where Qt's layout of a line never
// ends, neither does this, and the test's watchdog ends the test.
void LayOutEveryLine(const QPlainTextEdit* box) {
  const QTextDocument* document = box->document();
  for (QTextBlock line = document->firstBlock(); line.isValid(); line = line.next()) {
    document->documentLayout()->blockBoundingRect(line);
  }
}

// Whether Qt's layout loses count of the spaces that hang at the end of a line, as it does from
// 6.5 on.
bool QtLosesCountOfSpaces() { return QLibraryInfo::version() >= QVersionNumber(6, 5); }

// Ways in which a run enters a box that already holds text.
enum class Edit { PasteIntoTheMiddle, Type, Drop, Redo, UndoPartOfADeletion };

}  // namespace

Q_DECLARE_METATYPE(Edit)

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void wrapModeFollowsTheTextThatEnters_data();
  void wrapModeFollowsTheTextThatEnters();
  void wrapModeFollowsEditsOfPartOfTheText_data();
  void wrapModeFollowsEditsOfPartOfTheText();
  void longRunsOfSpacesInTheTextThatEnters_data();
  void longRunsOfSpacesInTheTextThatEnters();
  void longRunsOfSpacesFromEditsOfPartOfTheText_data();
  void longRunsOfSpacesFromEditsOfPartOfTheText();

 private:
  void bringIn(Edit edit, const QString& run);

  std::unique_ptr<QPlainTextEdit> box;
};

void TextBoxTest::init() {
  // The size of the window's values box.
  box = std::make_unique<QPlainTextEdit>();
  box->resize(409, 57);
  KeepWrapModeFitForText(box.get());
  box->show();
  box->activateWindow();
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
  QTest::newRow("Korean") << QStringLiteral(u"김철수,").repeated(kTimes) << true;  // at spaces only
  QTest::newRow("Korean with spaces") << QStringLiteral(u"김철수, ").repeated(kTimes) << false;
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

void TextBoxTest::wrapModeFollowsEditsOfPartOfTheText_data() {
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<int>("runLength");  // of the run the edit leaves in the box
  QTest::newRow("paste into the middle")
      << Edit::PasteIntoTheMiddle << kLongestRunToWrapAtWords + 1;
  QTest::newRow("typing up to the limit") << Edit::Type << kLongestRunToWrapAtWords;
  QTest::newRow("typing past the limit") << Edit::Type << kLongestRunToWrapAtWords + 1;
  QTest::newRow("drop") << Edit::Drop << kLongestRunToWrapAtWords + 1;
  QTest::newRow("redo") << Edit::Redo << kLongestRunToWrapAtWords + 1;
  QTest::newRow("undo of a partial deletion")
      << Edit::UndoPartOfADeletion << kLongestRunToWrapAtWords + 1;
}

void TextBoxTest::wrapModeFollowsEditsOfPartOfTheText() {
  // Each edit changes part of the text, after which the box must wrap anywhere exactly when it
  // holds a run too long to wrap at words.
  QFETCH(Edit, edit);
  QFETCH(int, runLength);
  const QString run(runLength, u'x');
  bringIn(edit, run);
  QVERIFY(RawText(box.get()) == "a " + run + " b");
  QCOMPARE(box->wordWrapMode(), runLength > kLongestRunToWrapAtWords
                                    ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextBoxTest::longRunsOfSpacesInTheTextThatEnters_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("unwrapped");  // where Qt loses count of the spaces
  const QString spaces(kMostSpacesToHang + 1, u' ');
  QTest::newRow("at a line's start") << spaces + "b" << true;
  QTest::newRow("inside a line") << "a" + spaces + "b" << true;
  QTest::newRow("at a line's end") << "a" + spaces + "\nb" << false;
  QTest::newRow("one too few") << "a" + spaces.chopped(1) + "b" << false;
  QTest::newRow("ideographic spaces") << QString(70'000, u'\u3000') + "中" << true;
  QTest::newRow("en spaces before emoji")
      << u"\u2002"_s.repeated(66'667) + u"\U0001F600"_s.repeated(66'666) << true;
}

void TextBoxTest::longRunsOfSpacesInTheTextThatEnters() {
  // Qt from 6.5 on never ends laying out a line that ends in more spaces than it can count before
  // further text, whichever way it wraps: the box shows such a text unwrapped, in full, and wraps
  // again once its whole text allows it.
  QFETCH(QString, text);
  QFETCH(bool, unwrapped);
  QApplication::clipboard()->setText(text);
  QTest::keySequence(box.get(), QKeySequence::Paste);
  LayOutEveryLine(box.get());
  QVERIFY(RawText(box.get()) == text);
  QCOMPARE(box->lineWrapMode() == QPlainTextEdit::NoWrap, unwrapped && QtLosesCountOfSpaces());

  QTest::keySequence(box.get(), QKeySequence::SelectAll);
  QTest::keyClick(box.get(), Qt::Key_Delete);
  QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QTest::keySequence(box.get(), QKeySequence::Undo);
  LayOutEveryLine(box.get());
  QVERIFY(RawText(box.get()) == text);
  QCOMPARE(box->lineWrapMode() == QPlainTextEdit::NoWrap, unwrapped && QtLosesCountOfSpaces());
  QTest::keySequence(box.get(), QKeySequence::SelectAll);
  QTest::keyClicks(box.get(), "short words");
  QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextBoxTest::longRunsOfSpacesFromEditsOfPartOfTheText_data() {
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<QString>("spaces");
  const QString spaces(kMostSpacesToHang - 1, u' ');  // with those around it, one too many
  QTest::newRow("paste into the middle") << Edit::PasteIntoTheMiddle << spaces;
  QTest::newRow("typing") << Edit::Type << spaces;
  QTest::newRow("drop") << Edit::Drop << spaces;
  QTest::newRow("redo") << Edit::Redo << spaces;
  QTest::newRow("undo of a partial deletion") << Edit::UndoPartOfADeletion << spaces;
  QTest::newRow("ideographic spaces, pasted")
      << Edit::PasteIntoTheMiddle << QString(kMostSpacesToHang, u'\u3000');
}

void TextBoxTest::longRunsOfSpacesFromEditsOfPartOfTheText() {
  // Each edit leaves a run of spaces in the middle of a line that Qt from 6.5 on never ends laying
  // out while it wraps: the box must stop wrapping before it lays the line out.
  QFETCH(Edit, edit);
  QFETCH(QString, spaces);
  bringIn(edit, spaces);
  LayOutEveryLine(box.get());
  QVERIFY(RawText(box.get()) == "a " + spaces + " b");
  QCOMPARE(box->lineWrapMode() == QPlainTextEdit::NoWrap, QtLosesCountOfSpaces());
}

// Leaves "a " + run + " b" in the box, by `edit`.
void TextBoxTest::bringIn(Edit edit, const QString& run) {
  const QString expected = "a " + run + " b";
  const auto placeCursor = [this](int position) {
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(position);
    box->setTextCursor(cursor);
  };
  const auto paste = [this](const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keySequence(box.get(), QKeySequence::Paste);
  };
  const auto replaceAll = [&](const QString& text) {
    QTest::keySequence(box.get(), QKeySequence::SelectAll);
    paste(text);
  };

  switch (edit) {
    case Edit::PasteIntoTheMiddle:
      box->setPlainText("a  b");
      placeCursor(2);
      paste(run);
      break;
    case Edit::Type:
      box->setPlainText("a " + run.chopped(1) + " b");
      placeCursor(2);
      QTest::keyClicks(box.get(), run.right(1));
      break;
    case Edit::Drop: {
      box->setPlainText("a  b");
      QTextCursor at(box->document());
      at.setPosition(2);
      QMimeData mime;
      mime.setText(run);
      const QPoint position = box->cursorRect(at).center();
      // The drag's entry makes the box the target that Qt delivers the drop to.
      QDragEnterEvent enter(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box->viewport(), &enter);
      QDropEvent drop(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box->viewport(), &drop);
      QVERIFY(drop.isAccepted());
      break;
    }
    case Edit::Redo:
      // Back past a replacement of the whole text, which wraps at words again, and forward.
      box->setPlainText("c  d");
      replaceAll("a  b");
      placeCursor(2);
      paste(run);
      QTest::keySequence(box.get(), QKeySequence::Undo);
      QTest::keySequence(box.get(), QKeySequence::Undo);
      QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
      QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QTest::keySequence(box.get(), QKeySequence::Redo);
      QTest::keySequence(box.get(), QKeySequence::Redo);
      break;
    case Edit::UndoPartOfADeletion: {
      // A deletion inside the run, then a replacement of the whole text, undone one by one.
      box->setPlainText(expected);
      QTextCursor cursor = box->textCursor();
      cursor.setPosition(3);
      cursor.setPosition(103, QTextCursor::KeepAnchor);
      box->setTextCursor(cursor);
      QTest::keyClick(box.get(), Qt::Key_Delete);
      replaceAll("short");
      QTest::keySequence(box.get(), QKeySequence::Undo);
      QCOMPARE(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
      QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QTest::keySequence(box.get(), QKeySequence::Undo);
      break;
    }
  }
}

QTEST_MAIN(TextBoxTest)
#include "TextBoxTest.moc"
