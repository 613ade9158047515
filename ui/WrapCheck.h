#pragma once

#include <QString>

class QFont;
class QTextOption;

// Whether Qt's layout, wrapping at words, would meet a run too long to wrap in reasonable time.

// A stretch of a text: its units in [start, end).
struct TextRun {
  qsizetype start;
  qsizetype end;
};

// The run around `text[at]` inside which Qt's layout of the line `text` in `font`, wrapping at
// words, never ends a line, with the spaces that end it left out, since they may hang past the
// line's end.
TextRun UnbreakableRunAround(const QString& text, const QFont& font, qsizetype at);

// The longest run that a box still wraps at words. Qt's word wrap takes time quadratic in the
// length of a run it cannot break: a megabyte without a break opportunity would take minutes to
// show. A box holding a longer run breaks its lines anywhere instead, which shows the same text in
// linear time.
inline constexpr qsizetype kLongestRunToWrapAtWords = 4096;

// Whether a line of `text`, laid out by Qt in `font` and `option`, wrapping at words, holds a run
// longer than kLongestRunToWrapAtWords.
bool HasLongUnbreakableRun(const QString& text, const QFont& font, const QTextOption& option);
