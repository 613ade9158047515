#include "QtLayoutRuns.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

constexpr qreal kNoRunFits = -1e6;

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
    // Below zero, since a run of characters that take no room, or less than none (an object
    // replacement character outside a document), would otherwise share a line with the run before.
    line.setLineWidth(kNoRunFits);
    lines.append({line.textStart(), line.textStart() + line.textLength()});
  }
  layout.endLayout();
  return lines;
}

qsizetype LongestUnbreakableRun(const QString& line, const QFont& font) {
  // The layout takes a space at which a line may break, and all of its cluster (the marks,
  // joiners and tags shaping joins to it), as one that hangs after the run: a run ends at the first
  // such space after those that start its line.
  const auto breakingSpace = [&line](qsizetype i) {
    return line[i].isSpace() && line[i].decompositionTag() != QChar::NoBreak;
  };
  qsizetype longest = 0;
  for (const TextRun& laidOut : WordWrappedRuns(line, font)) {
    qsizetype end = laidOut.start;
    while (end < laidOut.end && breakingSpace(end)) ++end;
    while (end < laidOut.end && !breakingSpace(end)) ++end;
    longest = std::max(longest, end - laidOut.start);
  }
  return longest;
}
