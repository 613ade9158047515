#include "ValuesBoxWrapCheck.h"

#include "QtLayoutRuns.h"
#include "TextBox.h"
#include "WrapCheck.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStringView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace {

// What has broken the wrap check before, what stands next to it, and what may break it next.
constexpr QStringView kPalette[] = {
    // Latin, digits, dashes and punctuation, most of the Common script, whose script comes from
    // the text around
    u"a", u"word", u"1", u"\u0663", u"-", u"\u2014", u"(", u")", u",", u".", u"\"", u"/", u"\u2026",
    u"\uFF05", u"\uFF0C", u"\u3005",
    // every kind of space, breaking or not, and the line separator
    u" ", u"\t", u"\u00A0", u"\u2007", u"\u202F", u"\u3000", u"\u2002", u"\u1680", u"\u2028",
    // invisible breakers and joiners, and marks
    u"\u200B", u"\u200C", u"\u200D", u"\u2060", u"\uFEFF", u"\u00AD", u"\u034F", u"\u0301",
    u"\u20DD",
    // halves of flags, which broke the check twice, and a flag; emoji, with modifiers, variation
    // selectors, tags and joiners
    u"\U0001F1F0", u"\U0001F1F7", u"\U0001F1E8", u"\U0001F1F3", u"\U0001F1EF", u"\U0001F1F5",
    u"\U0001F1F0\U0001F1F7", u"\U0001F600", u"\U0001F44D\U0001F3FD", u"\U0001F3FB", u"\uFE0F",
    u"\U0001F3F4\U000E0067\U000E0062\U000E007F", u"\U000E0067", u"\U0001F469\u200D\U0001F4BB",
    // scripts broken by a dictionary (Thai, with its am, Lao, Khmer, Myanmar), only at spaces
    // (Hangul, and its jamo) or anywhere (Han, kana); right to left
    u"\u0E01\u0E02\u0E04", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", u"\u0E33",
    u"\u0E81\u0E82\u0E84", u"\u0EB3", u"\u1780\u1781\u1782", u"\u1000\u1001\u1002",
    u"\uAE40\uCCA0\uC218", u"\u1100\u1161\u11A8", u"\u4E2D\u6587", u"\U00020000", u"\u30AB\u30CA",
    u"\u0645\u0631\u062D\u0628\u0627", u"\u05E9\u05DC\u05D5\u05DD", u"\u0915\u0916\u0917",
    // bidi controls, and the object replacement character
    u"\u202E", u"\u202C", u"\u2067", u"\u2069", u"\u200F", u"\uFFFC"};

// Hard characters around runs of spaces: every kind of white space, breaking or not, what shaping
// joins to a space (marks, joiners, variation selectors, tags, modifiers, Thai's am, pictographs
// after a joiner, whatever their category), and text of scripts, directions and fonts that stands
// after them.
constexpr QStringView kSpacePalette[] = {
    u" ",      u"  ",           u"\t",         u"\f",         u"\v",         u"\u0085", u"\u00A0",
    u"\u1680", u"\u2002",       u"\u2009",     u"\u200A",     u"\u205F",     u"\u3000", u"\u2028",
    u"\u202F", u"\u0301",       u"\u20DD",     u"\u200D",     u"\u200C",     u"\u200B", u"\u2060",
    u"\u034F", u"\u00AD",       u"\uFE0F",     u"\U000E0067", u"\U0001F3FB", u"\u0E33", u"a",
    u"word",   u"\u4E2D",       u"\U0001F600", u"\U0001F1F0", u"\uFFFC",     u"\u05E9", u"\u0645",
    u"-",      u"\u200D\u203C", u"\u2194"};

// How an input makes its line: the pieces it repeats, how often at the most, and how long the line
// may grow.
struct LineShape {
  const QStringView* palette;
  qsizetype paletteSize;
  // A count of one byte spreads up to about 250 000 times this, over 32.
  int spread;
  // How often a segment with an exact count repeats its pieces at the most.
  int mostRepeats;
  qsizetype longestLine;
};

// Lines a few times the longest run to wrap at words, so that runs pass the limit and Qt's items,
// 4096 units at the most, cut them anywhere; no longer, since Qt's layout of a long run, which
// the check is held against, takes time quadratic in its length.
constexpr LineShape kHardLine = {kPalette, std::size(kPalette), 1, 2 * kLongestRunToWrapAtWords + 1,
                                 4 * kLongestRunToWrapAtWords};

// Lines with runs of spaces past those that Qt's layout can count, twice over; laid out wrapping
// anywhere, which takes time linear in their length.
constexpr LineShape kLineOfSpaces = {kSpacePalette, std::size(kSpacePalette), 16,
                                     2 * (kMostSpacesToHang + 1) + 1,
                                     2 * (kMostSpacesToHang + 1) + 2 * kLongestRunToWrapAtWords};

// How far apart the units are around which the run the check finds is held against Qt's.
constexpr qsizetype kRunCheckSpacing = 1024;

// The code points of `text` in hexadecimal, for a recipe.
QString CodePoints(QStringView text) {
  QStringList points;
  for (const char32_t point : text.toUcs4()) {
    points.append(QString::number(point, 16).toUpper().rightJustified(4, u'0'));
  }
  return points.join(u' ');
}

// A line made from an input, and how: the pieces it repeats, for messages.
struct FuzzedLine {
  QString text;
  QString recipe;
};

// Each segment takes a byte whose two low bits tell how many pieces it holds (one piece as often as
// two or three) and whose next bit how it counts its repeats, the count, and a byte for each piece.
// A count of one byte spreads from one to a few thousand (times the shape's spread) as the cube of
// its upper six bits, with its two low bits added, so that most changes of a byte still make lines
// of other lengths, and lengths of every parity; a count of two bytes is exact.
FuzzedLine LineFromInput(QByteArrayView input, const LineShape& shape) {
  FuzzedLine line;
  QStringList segments;
  const auto byte = [&input](qsizetype at) { return static_cast<unsigned char>(input[at]); };
  for (qsizetype at = 0; at < input.size() && line.text.size() < shape.longestLine;) {
    const int header = byte(at);
    const qsizetype pieces = std::max(1, header & 3);
    const bool exactCount = (header & 4) != 0;
    const qsizetype countBytes = exactCount ? 2 : 1;
    if (at + 1 + countBytes + pieces > input.size()) break;
    const int count = byte(at + 1);
    const int cube = (count >> 2) * (count >> 2) * (count >> 2);
    const int repeats = exactCount ? 1 + (count | byte(at + 2) << 8) % shape.mostRepeats
                                   : 1 + (count & 3) + cube * shape.spread / 32;
    at += 1 + countBytes;
    QString motif;
    for (qsizetype piece = 0; piece < pieces; ++piece) {
      motif += shape.palette[byte(at + piece) % shape.paletteSize];
    }
    at += pieces;
    // No more than the line has room for, and one more to be cut.
    line.text += motif.repeated(
        std::min<qsizetype>(repeats, (shape.longestLine - line.text.size()) / motif.size() + 1));
    segments.append(QString("%1 × [%2]").arg(repeats).arg(CodePoints(motif)));
  }
  line.recipe = segments.join(" + ");
  if (line.text.size() > shape.longestLine) {
    // Never between the halves of a surrogate pair, which no box is given.
    qsizetype end = shape.longestLine;
    if (line.text[end].isLowSurrogate()) --end;
    line.text.truncate(end);
    line.recipe += QString(", cut to %1 units").arg(end);
  }
  return line;
}

}  // namespace

ValuesBoxWrapCheck::ValuesBoxWrapCheck() : box_(window_.findChild<QPlainTextEdit*>("RichEdit3")) {
  if (box_ == nullptr) qFatal("The window has no values box");
  // The widths the box lays out lines at: without its vertical scroll bar and with it.
  window_.show();
  const auto lineWidth = [this] {
    return box_->viewport()->width() - 2 * box_->document()->documentMargin();
  };
  if (!QTest::qWaitForWindowExposed(&window_)) qFatal("The window does not show");
  lineWidths_.append(lineWidth());
  box_->setPlainText(QString("line\n").repeated(100));
  if (!QTest::qWaitFor([this] { return box_->verticalScrollBar()->isVisible(); }))
    qFatal("The values box shows no scroll bar");
  lineWidths_.append(lineWidth());
  box_->clear();
}

QString ValuesBoxWrapCheck::Disagreement(QByteArrayView input) {
  const FuzzedLine line = LineFromInput(input, kHardLine);
  ShowText(box_, line.text);
  const QFont font = box_->document()->defaultFont();
  const QList<TextRun> runs = UnbreakableRuns(line.text, font);
  const bool anywhere = box_->wordWrapMode() == QTextOption::WrapAnywhere;
  qsizetype longestRun = 0;
  for (const TextRun& run : runs) longestRun = std::max(longestRun, run.end - run.start);
  if (anywhere != (longestRun > kLongestRunToWrapAtWords)) {
    return QString(
               "The box wraps %1, while the longest run of Qt's layout is %2 units, in a line "
               "of %3: %4")
        .arg(anywhere ? "anywhere" : "at words")
        .arg(longestRun)
        .arg(line.text.size())
        .arg(line.recipe);
  }
  // A run that the check finds wrong decides the box's wrap mode only where it passes the limit,
  // which few lines of the fuzzer's make happen: the runs it finds are held against Qt's too, at
  // units far enough apart to keep the fuzzer fast.
  for (const TextRun& run : runs) {
    for (qsizetype at = (run.start + kRunCheckSpacing - 1) / kRunCheckSpacing * kRunCheckSpacing;
         at < run.end; at += kRunCheckSpacing) {
      const TextRun found = UnbreakableRunAround(line.text, font, at);
      if (found.start == run.start && found.end == run.end) continue;
      return QString(
                 "Around unit %1 the check finds the run [%2, %3), where Qt's layout has "
                 "[%4, %5), in a line of %6: %7")
          .arg(at)
          .arg(found.start)
          .arg(found.end)
          .arg(run.start)
          .arg(run.end)
          .arg(line.text.size())
          .arg(line.recipe);
    }
  }
  return {};
}

QString ValuesBoxWrapCheck::SpaceRunDisagreement(QByteArrayView input) {
  const FuzzedLine line = LineFromInput(input, kLineOfSpaces);
  ShowText(box_, line.text);
  // As scrolling through the box would. Where the box wraps a line that Qt's layout never gets
  // past, this never returns, and the fuzzer reports the input as a time-out.
  const QTextDocument* document = box_->document();
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    document->documentLayout()->blockBoundingRect(block);
  }
  const bool unwrapped = box_->lineWrapMode() == QPlainTextEdit::NoWrap;
  const auto neverEndsAt = [&](qreal lineWidth) {
    return LayoutNeverEnds(line.text, document->defaultFont(), QTextOption::WrapAnywhere,
                           lineWidth);
  };
  const bool neverEnds = std::any_of(lineWidths_.begin(), lineWidths_.end(), neverEndsAt);
  if (unwrapped == neverEnds) return {};
  return QString(
             "The box %1 the line, while Qt's layout of it, wrapped at %2 or %3, %4, in a line of "
             "%5: %6")
      .arg(unwrapped ? "does not wrap" : "wraps")
      .arg(lineWidths_[0])
      .arg(lineWidths_[1])
      .arg(neverEnds ? "never ends" : "ends")
      .arg(line.text.size())
      .arg(line.recipe);
}
