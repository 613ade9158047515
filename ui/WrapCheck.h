#pragma once

#include <QList>
#include <QString>

class QFont;
class QTextOption;

// Whether Qt's layout, wrapping at words, would meet a run too long to wrap in reasonable time,
// and whether, wrapping at all, it would meet a run of spaces too long to wrap ever.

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

// The most units of white space that Qt's layout leaves hanging at the end of a line it wraps: it
// counts them in 16 bits. Where a line would end in more, it loses count, and a line that then
// seems to hold nothing is laid out again and again, for ever. Qt 6.5 and later weigh the spaces
// only where text follows them, and meet any run as long; earlier Qt weighs them every 4096 units,
// and meets one only where spaces that take no room (form feeds) come first.
inline constexpr qsizetype kMostSpacesToHang = 65535;

// Whether Qt's layout of a line of `text` in `font` and `option`, wrapped at any of `lineWidths` in
// any wrap mode, would never end, as it loses count of more than kMostSpacesToHang units of white
// space wider than the line. (Where it loses count depends on the width, not always the narrower.)
bool HasSpaceRunTooLongToWrap(const QString& text, const QFont& font, const QTextOption& option,
                              const QList<qreal>& lineWidths);
