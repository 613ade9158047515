#include "QtLayoutRuns.h"
#include "WrapCheck.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QTextOption>
#include <QVersionNumber>

#include <algorithm>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The text's UTF-16 units in hexadecimal, for messages.
QString Units(const QString& text) {
  QStringList units;
  for (const QChar unit : text) units.append(QString::number(unit.unicode(), 16));
  return units.join(u' ');
}

}  // namespace

// The check against Qt's own layout of whole lines, which finds the same answer the slow way.
class WrapCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void runsAreWhereQtsLayoutBreaksLines_data();
  void runsAreWhereQtsLayoutBreaksLines();
  void answersAsQtsLayoutOnLongRuns_data();
  void answersAsQtsLayoutOnLongRuns();
  void answersAsQtsLayoutOnLongRunsOfFlags_data();
  void answersAsQtsLayoutOnLongRunsOfFlags();
  void answersAsQtsLayoutOnRunsOfSpaces_data();
  void answersAsQtsLayoutOnRunsOfSpaces();
  void answersForEveryWidthOfTheLine();

 private:
  void expectAnswerOfQtsLayout(const QString& line, const QString& what);

  const QFont font = QGuiApplication::font();
};

void WrapCheckTest::runsAreWhereQtsLayoutBreaksLines_data() {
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

void WrapCheckTest::runsAreWhereQtsLayoutBreaksLines() {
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
    // Every unit of a run of Qt's layout must find the same run, no more and no less.
    for (const TextRun& line : WordWrappedRuns(text, font)) {
      qsizetype content = line.end;
      while (content > line.start && IsBlank(text[content - 1])) --content;
      for (qsizetype at = line.start; at < content; ++at) {
        const TextRun run = UnbreakableRunAround(text, font, at);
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

void WrapCheckTest::answersAsQtsLayoutOnLongRuns_data() {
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

void WrapCheckTest::answersAsQtsLayoutOnLongRuns() {
  // Lines with a run about as long as the limit or twice that, between spaces, where a line or a
  // multiple of the limit starts, or anywhere: the row's letters with characters of the Common
  // script (punctuation, full-width forms, symbols, emoji, digits) at random, or a Common character
  // at a distance before the limit across those at which the code looks at a line. Whether Qt
  // breaks a line at a Common character depends on the script it takes from the text around it, and
  // for Thai on the word breaker, which sees the whole item: the check must answer yes exactly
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
    expectAnswerOfQtsLayout(line, QString("from unit %1").arg(start));
    if (QTest::currentTestFailed()) return;
  }
}

void WrapCheckTest::answersAsQtsLayoutOnLongRunsOfFlags_data() {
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

void WrapCheckTest::answersAsQtsLayoutOnLongRunsOfFlags() {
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
        expectAnswerOfQtsLayout(line, QString("%1 indicators after %2 units of the neighbour, "
                                              "from unit %3")
                                          .arg(count)
                                          .arg(lead)
                                          .arg(start));
        if (QTest::currentTestFailed()) return;
      }
    }
  }
}

void WrapCheckTest::answersAsQtsLayoutOnRunsOfSpaces_data() {
  // A line of what stands before, the spaces repeated, and what follows; and whether Qt never ends
  // laying it out at the row's width: Qt from 6.5 on, and earlier Qt.
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("spaces");
  QTest::addColumn<int>("times");
  QTest::addColumn<QString>("after");
  QTest::addColumn<bool>("neverEnds");
  QTest::addColumn<bool>("neverEndsBeforeQt65");
  const QString words = QString("a word ").repeated(20).trimmed();
  QTest::newRow("65 535 spaces, a letter") << ""
                                           << " " << 65'535 << "a" << false << false;
  QTest::newRow("65 536 spaces, a letter") << ""
                                           << " " << 65'536 << "a" << true << false;
  QTest::newRow("words, 65 535 spaces, words") << words << " " << 65'535 << words << false << false;
  QTest::newRow("words, 65 536 spaces, words") << words << " " << 65'536 << words << true << false;
  QTest::newRow("words, 70 000 spaces, words") << words << " " << 70'000 << words << true << false;
  QTest::newRow("twice 65 536 spaces, a letter") << ""
                                                 << " " << 2 * 65'536 << "a" << true << false;
  QTest::newRow("en spaces, emoji") << "x" << u"\u2002"_s << 66'667 << "😀😀" << true << false;
  QTest::newRow("ideographic spaces") << "中文" << u"\u3000"_s << 70'000 << "中文" << true << false;
  QTest::newRow("Ogham spaces") << "" << u"\u1680"_s << 70'000 << "a" << true << false;
  QTest::newRow("line tabulations") << "a"
                                    << "\v" << 70'000 << "a" << true << false;
  QTest::newRow("next lines") << "a" << u"\u0085"_s << 70'000 << "a" << true << false;
  QTest::newRow("spaces, a no-break space") << "a"
                                            << " " << 70'000 << u"\u00a0"_s << true << false;
  QTest::newRow("no-break spaces") << "a" << u"\u00a0"_s << 70'000 << "a" << false << false;
  QTest::newRow("spaces ending the line") << words << " " << 70'000 << "" << false << false;
  QTest::newRow("spaces, a tab") << words << " " << 70'000 << "\ta" << false << false;
  QTest::newRow("spaces, a line separator")
      << words << " " << 70'000 << u"\u2028a"_s << false << false;
  // A mark joins a space's cluster and counts with it, unless one of the layout's items, 4096
  // units long at the most, starts with it.
  const QString markedSpace = u" \u0301"_s;
  QTest::newRow("marked spaces, 65 534 units")
      << "" << markedSpace << 32'767 << "a" << false << false;
  QTest::newRow("marked spaces, 65 536 units")
      << "" << markedSpace << 32'768 << "a" << true << false;
  QTest::newRow("marked spaces across items")
      << "a" << markedSpace << 32'768 << "a" << false << false;
  // A pictograph joins a space's cluster after a joiner, whatever its category, and not alone.
  QTest::newRow("spaces with a joined double exclamation mark")
      << QString(40'000, u' ') + u"\u200d\u203c"_s << " " << 30'000 << "a" << true << false;
  QTest::newRow("spaces and emoji") << "" << u" 😀"_s << 32'768 << "a" << false << false;
  // The count the layout loses leaves the next line at a space, or inside a cluster, whose mark
  // it takes as text.
  QTest::newRow("count ends at a space") << "  " << markedSpace << 32'768 << "a" << true << false;
  QTest::newRow("count ends inside a cluster")
      << "a " << markedSpace << 32'768 << " a" << false << false;
  // Form feeds take no room on a line: only spaces among them make a run wider than the line. Qt
  // before 6.5 weighs spaces every 4096 units, and only loses count of those after so many form
  // feeds.
  QTest::newRow("form feeds") << "a"
                              << "\f" << 70'000 << "a" << false << false;
  QTest::newRow("form feeds, one space") << "a"
                                         << "\f" << 69'999 << " a" << false << false;
  QTest::newRow("form feeds and spaces") << "a"
                                         << "\f " << 35'000 << "a" << true << false;
  const QString spacesToAnItemsEnd(4096, u' ');
  QTest::newRow("form feeds, spaces to an item's end")
      << ""
      << "\f" << 61'440 << spacesToAnItemsEnd + "a" << true << true;
  QTest::newRow("form feeds, spaces to an item's end, the line's end")
      << ""
      << "\f" << 61'440 << spacesToAnItemsEnd << false << true;
}

void WrapCheckTest::answersAsQtsLayoutOnRunsOfSpaces() {
  // Qt counts the spaces that hang at the end of a line in 16 bits, and never ends laying out some
  // lines with more: the check must answer yes exactly for those, in either wrap mode, and Qt's
  // layout must show the fault where it has it, so that the rows test something.
  QFETCH(QString, before);
  QFETCH(QString, spaces);
  QFETCH(int, times);
  QFETCH(QString, after);
  QFETCH(bool, neverEnds);
  QFETCH(bool, neverEndsBeforeQt65);
  const QString line = before + spaces.repeated(times) + after;
  constexpr qreal kLineWidth = 380;
  if (QLibraryInfo::version() < QVersionNumber(6, 5)) neverEnds = neverEndsBeforeQt65;
  for (const auto mode : {QTextOption::WrapAtWordBoundaryOrAnywhere, QTextOption::WrapAnywhere}) {
    QTextOption option;
    option.setWrapMode(mode);
    QCOMPARE(LayoutNeverEnds(line, font, mode, kLineWidth), neverEnds);
    QCOMPARE(HasSpaceRunTooLongToWrap(line, font, option, {kLineWidth}), neverEnds);
  }
}

void WrapCheckTest::answersForEveryWidthOfTheLine() {
  // Where Qt's layout loses count depends on the line's width, and a box lays out lines at two,
  // with its scroll bar and without: here two groups of spaces among form feeds, 61 440 units
  // apart, and form feeds to 4096 units past 65 536. Qt 6.4 weighs spaces where each of its items
  // ends, and loses count at a width that the first group fits in; later Qt weighs them all before
  // the letter, and loses count at a width that the second group does not fit in.
  const QString group(100, u' ');
  const QString line = group + QString(61'340, u'\f') + group + QString(8'092, u'\f') + "b";
  const qreal groupWidth = QFontMetricsF(font).horizontalAdvance(group);
  const qreal narrow = 0.9 * groupWidth;
  const qreal wide = 1.5 * groupWidth;
  const bool neverEndsWhenNarrow = LayoutNeverEnds(line, font, QTextOption::WrapAnywhere, narrow);
  const bool neverEndsWhenWide = LayoutNeverEnds(line, font, QTextOption::WrapAnywhere, wide);
  QVERIFY(neverEndsWhenNarrow != neverEndsWhenWide);
  const QTextOption option;
  QCOMPARE(HasSpaceRunTooLongToWrap(line, font, option, {narrow}), neverEndsWhenNarrow);
  QCOMPARE(HasSpaceRunTooLongToWrap(line, font, option, {wide}), neverEndsWhenWide);
  QVERIFY(HasSpaceRunTooLongToWrap(line, font, option, {narrow, wide}));
}

void WrapCheckTest::expectAnswerOfQtsLayout(const QString& line, const QString& what) {
  const qsizetype longestRun = LongestUnbreakableRun(line, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QVERIFY2(HasLongUnbreakableRun(line, font, option) == (longestRun > kLongestRunToWrapAtWords),
           qPrintable(QString("Qt's longest run %1, %2, in a line of %3")
                          .arg(longestRun)
                          .arg(what)
                          .arg(line.size())));
}

QTEST_MAIN(WrapCheckTest)
#include "WrapCheckTest.moc"
