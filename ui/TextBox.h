#pragma once

#include <QString>

class QFont;
class QObject;
class QPlainTextEdit;

// What a text box needs beyond Qt's own: its exact text, a wrap mode that shows any text, in time
// linear in its size, and room checked before a long text goes in.

// The box's text exactly as held, no-break spaces kept and every line ending as '\n'.
QString BoxText(const QPlainTextEdit* box);

// The box shows its selection only while it has the focus.
void HideSelectionWhenUnfocused(QPlainTextEdit* box);

// The box's frame shows all four edges at any display scale; `owner` keeps what that takes.
void KeepFrameWholeAtAnyScale(QPlainTextEdit* box, QObject* owner);

// From now on the box wraps anywhere while it holds a run too long to wrap at words, and does not
// wrap while it holds a run of spaces too long for Qt to wrap at all.
void KeepWrapModeFitForText(QPlainTextEdit* box);

// Replaces the box's whole text, with the wrap mode chosen before the text is laid out.
void ShowText(QPlainTextEdit* box, const QString& text);

// Throws std::bad_alloc unless there is memory for a box to take `text` and lay it out.
void EnsureRoomToShow(const QString& text);
