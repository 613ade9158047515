#include "QtLayoutRuns.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

// A space at which a line may break: any but the no-break spaces.
bool IsBreakingSpace(QChar unit) {
  return unit.isSpace() && unit.decompositionTag() != QChar::NoBreak;
}

}  // namespace

bool IsBlank(QChar unit) {
  return unit.isSpace() || unit.isMark() || unit.category() == QChar::Other_Format;
}

QList<TextRun> WordWrappedRuns(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QList<TextRun> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (line.textStart() < text.size() && IsBreakingSpace(text[line.textStart()])) {
      // Spaces that start a line (the text's first, those after a line separator, a tab and those
      // after it): at no width, a line of their own.
      line.setLineWidth(0);
    } else {
      // Room for no more than one run, whatever its width: at a width, characters that take none
      // (marks, an object replacement character outside a document) would share a line with the
      // run before, and Qt 6.8 takes a width below zero as zero.
      line.setNumColumns(0);
    }
    lines.append({line.textStart(), line.textStart() + line.textLength()});
  }
  layout.endLayout();
  return lines;
}

QList<TextRun> UnbreakableRuns(const QString& line, const QFont& font) {
  // The layout takes a space at which a line may break, and all of its cluster (the marks,
  // joiners and tags shaping joins to it), as one that hangs after the run: a run ends at the first
  // such space. A line that starts with spaces holds them alone.
  QList<TextRun> runs;
  for (const TextRun& laidOut : WordWrappedRuns(line, font)) {
    if (laidOut.start == laidOut.end || IsBreakingSpace(line[laidOut.start])) continue;
    qsizetype end = laidOut.start;
    while (end < laidOut.end && !IsBreakingSpace(line[end])) ++end;
    runs.append({laidOut.start, end});
  }
  return runs;
}

qsizetype LongestUnbreakableRun(const QString& line, const QFont& font) {
  qsizetype longest = 0;
  for (const TextRun& run : UnbreakableRuns(line, font)) {
    longest = std::max(longest, run.end - run.start);
  }
  return longest;
}

bool LayoutNeverEnds(const QString& line, const QFont& font, QTextOption::WrapMode mode,
                     qreal lineWidth) {
  QTextLayout layout(line, font);
  QTextOption option;
  option.setWrapMode(mode);
  layout.setTextOption(option);
  layout.beginLayout();
  bool neverEnds = false;
  for (QTextLine laidOut = layout.createLine(); laidOut.isValid() && !neverEnds;
       laidOut = layout.createLine()) {
    laidOut.setLineWidth(lineWidth);
    neverEnds = laidOut.textLength() == 0 && laidOut.textStart() < line.size();
  }
  layout.endLayout();
  return neverEnds;
}
