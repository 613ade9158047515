#pragma once

#include <QString>

class QFont;
class QObject;
class QPlainTextEdit;
class QTextOption;

// What a text box needs beyond Qt's own: its exact text, a wrap mode that shows any text in time
// linear in its size, and room checked before a long text goes in.

// The box's text exactly as held, no-break spaces kept and every line ending as '\n'.
QString BoxText(const QPlainTextEdit* box);

// The box shows its selection only while it has the focus.
void HideSelectionWhenUnfocused(QPlainTextEdit* box);

// The box's frame shows all four edges at any display scale; `owner` keeps what that takes.
void KeepFrameWholeAtAnyScale(QPlainTextEdit* box, QObject* owner);

// From now on the box wraps anywhere while it holds a run too long to wrap at words.
void KeepWrapModeFitForText(QPlainTextEdit* box);

// Replaces the box's whole text, with the wrap mode chosen before the text is laid out.
void ShowText(QPlainTextEdit* box, const QString& text);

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

// Throws std::bad_alloc unless there is memory for a box to take `text` and lay it out.
void EnsureRoomToShow(const QString& text);
