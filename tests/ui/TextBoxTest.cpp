#include "TextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The box's text with no-break spaces kept, which toPlainText() turns into spaces.
QString RawText(const QPlainTextEdit* box) {
  return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// The text's UTF-16 units in hexadecimal, for messages.
QString Units(const QString& text) {
  QStringList units;
  for (const QChar unit : text) units.append(QString::number(unit.unicode(), 16));
  return units.join(u' ');
}

// What may follow the end of a run on its line: spaces, and the marks and joiners that go with
// them.
bool IsBlank(QChar unit) {
  return unit.isSpace() || unit.isMark() || unit.category() == QChar::Other_Format;
}

// The lines Qt lays `text` out in at `width` pixels: the stretch of the text each holds, and how
// far it advances.
QList<std::pair<TextRun, qreal>> Lines(const QString& text, const QFont& font,
                                       QTextOption::WrapMode mode, qreal width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(mode);
  layout.setTextOption(option);
  QList<std::pair<TextRun, qreal>> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.append(
        {{line.textStart(), line.textStart() + line.textLength()}, line.horizontalAdvance()});
  }
  layout.endLayout();
  return lines;
}

}  // namespace

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void runsAreWhereQtsLayoutBreaksLines_data();
  void runsAreWhereQtsLayoutBreaksLines();
  void wrapsAnywhereExactlyWhereQtCannotBreakALine_data();
  void wrapsAnywhereExactlyWhereQtCannotBreakALine();
  void wrapsAnywhereExactlyWhereQtCannotBreakALineOfFlags_data();
  void wrapsAnywhereExactlyWhereQtCannotBreakALineOfFlags();
  void wrapModeFollowsTheTextThatEnters_data();
  void wrapModeFollowsTheTextThatEnters();
  void wrapModeFollowsEditsOfPartOfTheText_data();
  void wrapModeFollowsEditsOfPartOfTheText();

 private:
  void expectWrapModeOfQtsLayout(const QString& line, const QString& what);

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

void TextBoxTest::runsAreWhereQtsLayoutBreaksLines_data() {
  QTest::addColumn<QStringList>("pieces");
  QTest::newRow("Latin") << QStringList{"word", "Straße",   "don't", "e-mail", "(a)",
                                        "[b]",  "1,234.56", "$5",    "50%",    "a/b",
                                        "?!",   "...",      ",",     ";",      "\"q\""};
  QTest::newRow("Chinese") << QStringList{"中文",     "汉字测试", "，",  "。",
                                          "「引用」", "（注）",   "１２"};
  QTest::newRow("Japanese kana") << QStringList{"ひらがな", "カタカナ", "ー", "っ",
                                                "ゃ",       "ｶﾀｶﾅ",     "、", "〜"};
  QTest::newRow("Korean") << QStringList{
      "김철수", "가나다", "한국어", ",", ".", "ㄱㄴㄷ", u"\u1100\u1161\u11a8"_s, "(대한)", "１２"};
  QTest::newRow("Thai") << QStringList{"สวัสดีครับ", "ภาษาไทย", "ๆ", "๑๒๓", "ฯ"};
  QTest::newRow("Arabic") << QStringList{"مرحبا", "العربية", "١٢٣", "،", "؟", "ـ"};
  QTest::newRow("Hebrew") << QStringList{"שלום", "עברית", "־", "-", "״", "5"};
  QTest::newRow("combining marks")
      << QStringList{u"e\u0301"_s, u"a\u0308\u0323"_s, u"\u0301"_s, u"\u20dd"_s, "x"};
  QTest::newRow("surrogate pairs")
      << QStringList{"😀", "𠀀𠀁", "👍🏽", "🇰🇷🇨🇳", u"👩\u200d💻"_s, "𝐀𝐁", u"\U0001f3f3\ufe0f"_s};
  QTest::newRow("everything") << QStringList{"word", "中文",  "カナ", "김철수",
                                             "สวัสดี", "مرحبا", "שלום", u"e\u0301"_s,
                                             "😀",    "𠀀",    "1.5",  "-"};
}

void TextBoxTest::runsAreWhereQtsLayoutBreaksLines() {
  // Texts of the row's pieces, with blanks, tabs, every kind of no-break space and joiner, and
  // line separators between some of them. (Paragraph separators never reach a line's layout: a
  // box's document holds a block for each paragraph.)
  QFETCH(QStringList, pieces);
  const QStringList between = {" ",         "  ",        "\t",        u"\u3000"_s, u"\u2002"_s,
                               u"\u00a0"_s, u"\u2007"_s, u"\u202f"_s, u"\ufeff"_s, u"\u2060"_s,
                               u"\u200d"_s, u"\u200c"_s, u"\u200b"_s, u"\u00ad"_s, u"\u034f"_s,
                               u"\u2028"_s, u"\ufffc"_s, "-",         ",",         "/"};
  QRandomGenerator random(28);
  for (int round = 0; round < 8; ++round) {
    QString text;
    while (text.size() < 300) {
      const QStringList& pool = random.bounded(3) == 0 ? between : pieces;
      text += pool[random.bounded(pool.size())];
    }
    // At no width, a layout that wraps only at words puts each run on a line of its own, with
    // the blanks after it: every unit of the run must find the same run, no more and no less.
    for (const auto& [line, advance] : Lines(text, box->font(), QTextOption::WordWrap, 0)) {
      if (advance <= 0) continue;  // nothing overflows it, so it may hold more than one run
      qsizetype content = line.end;
      while (content > line.start && IsBlank(text[content - 1])) --content;
      for (qsizetype at = line.start; at < content; ++at) {
        const TextRun run = UnbreakableRunAround(text, box->font(), at);
        QVERIFY2(run.start == line.start && content <= run.end && run.end <= line.end &&
                     std::all_of(text.begin() + run.end, text.begin() + line.end, IsBlank),
                 qPrintable(QString("at %1: run [%2, %3), Qt's line [%4, %5): %6")
                                .arg(at)
                                .arg(run.start)
                                .arg(run.end)
                                .arg(line.start)
                                .arg(line.end)
                                .arg(Units(text.sliced(line.start, line.end - line.start)))));
      }
    }
  }
}

void TextBoxTest::wrapsAnywhereExactlyWhereQtCannotBreakALine_data() {
  // Letters among which Qt's layout never breaks a line, before and after characters of the
  // Common script: Thai that is no word of Thai's word breaker, Korean, which breaks only at
  // spaces, and other scripts' words run together; Chinese, which breaks anywhere; or flags,
  // halves of flags, and flags with a mark or joined to the next, among which Qt breaks between
  // pairs of halves as it shapes them.
  QTest::addColumn<QStringList>("before");
  QTest::addColumn<QStringList>("after");
  const QStringList thai = {"กขค", "ฐฑฒ", "ซฌญ"};
  const QStringList korean = {"김철수", "한국어"};
  const QStringList latin = {"word", "abc"};
  const QStringList hebrew = {"שלום"};
  QTest::newRow("Latin, Thai") << latin << thai;
  QTest::newRow("Thai, Latin") << thai << latin;
  QTest::newRow("Korean, Latin") << korean << latin;
  QTest::newRow("Latin, Korean") << latin << korean;
  QTest::newRow("Hebrew, Thai") << hebrew << thai;
  QTest::newRow("Thai, Korean") << thai << korean;
  QTest::newRow("Chinese, Latin") << QStringList{"中文", "汉字"} << latin;
  const QStringList flags = {"🇰", "🇰🇷", "🇨🇳\u0301", "\u2060"};
  QTest::newRow("Latin, flags") << latin << flags;
  QTest::newRow("flags, Hebrew") << flags << hebrew;
  QTest::newRow("halves of flags, Latin") << QStringList{"🇰"} << latin;
  QTest::newRow("Hebrew, halves of flags") << hebrew << QStringList{"🇰"};
}

void TextBoxTest::wrapsAnywhereExactlyWhereQtCannotBreakALine() {
  // Lines with a run about as long as the limit or twice that, between spaces, where a line or a
  // multiple of the limit starts, or anywhere: the row's letters with characters of the Common
  // script (punctuation, full-width forms, symbols, emoji, digits) at random, or a Common character
  // at a distance before the limit across those at which the code looks at a line. Whether Qt
  // breaks a line at a Common character depends on the script it takes from the text around it, and
  // for Thai on the word breaker, which sees the whole item: the box must wrap anywhere exactly
  // when Qt's layout of the whole line, wrapping at words, cannot break one of its runs short
  // enough.
  QFETCH(QStringList, before);
  QFETCH(QStringList, after);
  const QStringList common = {"(", ")", "…", "—", "1", "23", "％", "，", "→", "★",  "😀", "\"",
                              "'", "-", "/", ".", "«", "»",  "©",  "٣",  "!", "：", "々"};
  const QStringList words = {"a", "word", "中文", "ok,", "x1"};
  QRandomGenerator random(31);
  const auto pick = [&random](const QStringList& pool) {
    return pool[random.bounded(pool.size())];
  };
  const auto stretch = [&](qsizetype length, const QStringList& pool) {
    QString text;
    while (text.size() < length) text += pick(pool);
    return text.left(length);
  };
  QStringList runs;
  for (const int distance : {0, 1, 2, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 2048}) {
    for (const QString middle : {"1", "—", "(", "，", "😀"}) {
      runs.append(stretch(kLongestRunToWrapAtWords - distance, before) + middle +
                  stretch(distance + random.bounded(3) * kLongestRunToWrapAtWords, after));
    }
    QString run;
    while (run.size() < kLongestRunToWrapAtWords + distance) {
      run += stretch(random.bounded(1, 300), random.bounded(2) ? before : after) +
             stretch(random.bounded(1, 4), common);
    }
    runs.append(run);
  }
  for (const QString& run : std::as_const(runs)) {
    const qsizetype start = random.bounded(3) * kLongestRunToWrapAtWords +
                            (random.bounded(2) ? random.bounded(kLongestRunToWrapAtWords) : 0);
    QString line;
    while (line.size() < start) line += pick(words) + u' ';
    line = line.right(start);
    line += run.left(random.bounded(3) ? kLongestRunToWrapAtWords + random.bounded(-1, 2)
                                       : run.size()) +
            " end";
    expectWrapModeOfQtsLayout(line, QString("from unit %1").arg(start));
    if (QTest::currentTestFailed()) return;
  }
}

void TextBoxTest::wrapsAnywhereExactlyWhereQtCannotBreakALineOfFlags_data() {
  // What stands next to a run of flags' halves (regional indicators) in its item.
  QTest::addColumn<QString>("neighbour");
  QTest::newRow("Latin") << "abc";
  QTest::newRow("Chinese") << "中文";
  QTest::newRow("Devanagari") << "कखग";
  QTest::newRow("Korean") << "김철수";
  QTest::newRow("dash") << "-";
  QTest::newRow("word joiner") << u"\u2060"_s;
  QTest::newRow("zero width joiner") << u"\u200d"_s;
  QTest::newRow("space") << " ";
}

void TextBoxTest::wrapsAnywhereExactlyWhereQtCannotBreakALineOfFlags() {
  // HarfBuzz joins two regional indicators, each a surrogate pair, into one flag, pairing them from
  // the first in what it shapes: the first of their run inside one of the layout's items, which Qt
  // cuts every 4096 units. Qt breaks a line between flags only where the rules of line breaking,
  // which pair them from the start of their whole run, agree. Runs of an odd or even count of
  // indicators that cross one or two of those cuts, after words and a lead of the neighbour that
  // put the flags' halves at even and odd units and the cuts on either half of a flag or between
  // its surrogates, near the run's start or far from it.
  QFETCH(QString, neighbour);
  const QString indicators = u"🇰🇷🇨🇳🇯🇵"_s;
  const auto stretch = [](const QString& pool, qsizetype length) {
    return pool.repeated(length / pool.size() + 1).left(length);
  };
  const auto words = [&](qsizetype length) {
    return length == 0 ? QString() : stretch("a word ", length - 1) + u' ';
  };
  for (const qsizetype lead : std::initializer_list<qsizetype>{
           0, 1, 2, 3, kLongestRunToWrapAtWords - 3, kLongestRunToWrapAtWords - 2,
           kLongestRunToWrapAtWords - 1}) {
    for (const qsizetype count : {2049, 2050, 4097, 4098}) {
      for (const qsizetype start : {0, 3, 4098}) {
        const QString line = words(start) + stretch(neighbour, lead) +
                             stretch(indicators, 2 * count) + neighbour + " end";
        expectWrapModeOfQtsLayout(line, QString("%1 indicators after %2 units of the neighbour, "
                                                "from unit %3")
                                            .arg(count)
                                            .arg(lead)
                                            .arg(start));
        if (QTest::currentTestFailed()) return;
      }
    }
  }
}

void TextBoxTest::expectWrapModeOfQtsLayout(const QString& line, const QString& what) {
  // At no width, a layout that wraps only at words puts each run on a line of its own, with the
  // spaces after it and the marks and joiners that shaping joins to them.
  const auto breakingSpace = [](QChar unit) {
    return unit.isSpace() && unit.decompositionTag() != QChar::NoBreak;
  };
  qsizetype longestRun = 0;
  for (const auto& [laidOut, advance] : Lines(line, box->font(), QTextOption::WordWrap, 0)) {
    qsizetype blanks = laidOut.end;
    while (blanks > laidOut.start && IsBlank(line[blanks - 1])) --blanks;
    const qsizetype end =
        std::find_if(line.begin() + blanks, line.begin() + laidOut.end, breakingSpace) -
        line.begin();
    longestRun = std::max(longestRun, end - laidOut.start);
  }
  const auto expected = longestRun > kLongestRunToWrapAtWords
                            ? QTextOption::WrapAnywhere
                            : QTextOption::WrapAtWordBoundaryOrAnywhere;

  // The line as a generated result, and pasted among others.
  ShowText(box.get(), line);
  const QString message = QString("Qt's longest run %1, %2, in a line of %3")
                              .arg(longestRun)
                              .arg(what)
                              .arg(line.size());
  QVERIFY2(box->wordWrapMode() == expected, qPrintable(message));
  box->setPlainText("short\nlines");
  QTextCursor cursor = box->textCursor();
  cursor.setPosition(6);
  box->setTextCursor(cursor);
  QApplication::clipboard()->setText(line + u'\n');
  QTest::keySequence(box.get(), QKeySequence::Paste);
  QVERIFY2(box->wordWrapMode() == expected, qPrintable(u"pasted: "_s + message));
}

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

namespace {

// Ways in which a run enters a box that already holds text.
enum class Edit { PasteIntoTheMiddle, Type, Drop, Redo, UndoPartOfADeletion };

}  // namespace

Q_DECLARE_METATYPE(Edit)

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
      QTest::keyClick(box.get(), Qt::Key_X);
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
      QTest::keySequence(box.get(), QKeySequence::Undo);
      break;
    }
  }
  QVERIFY(RawText(box.get()) == expected);
  QCOMPARE(box->wordWrapMode(), runLength > kLongestRunToWrapAtWords
                                    ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QTEST_MAIN(TextBoxTest)
#include "TextBoxTest.moc"
