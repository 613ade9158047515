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
  // A line's blanks after its run hang, up to the first space at which a line may break: marks
  // and joiners before it still belong to the run.
  const auto breakingSpace = [](QChar unit) {
    return unit.isSpace() && unit.decompositionTag() != QChar::NoBreak;
  };
  qsizetype longest = 0;
  for (const TextRun& laidOut : WordWrappedRuns(line, font)) {
    qsizetype blanks = laidOut.end;
    while (blanks > laidOut.start && IsBlank(line[blanks - 1])) --blanks;
    const qsizetype end =
        std::find_if(line.begin() + blanks, line.begin() + laidOut.end, breakingSpace) -
        line.begin();
    longest = std::max(longest, end - laidOut.start);
  }
  return longest;
}
