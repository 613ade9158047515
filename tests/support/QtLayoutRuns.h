// Where Qt's own layout ends lines when it wraps a line at words, and whether it ends at all: the
// answers the wrap check must give, found the slow way, by laying the line out.
#pragma once

#include "WrapCheck.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextOption>

// What may follow the end of a run on its line: spaces, and the marks and joiners that go with
// them.
bool IsBlank(QChar unit);

// The stretches of `text` on the lines of Qt's layout of it in `font`, wrapping at words with room
// for no more than one run a line: each run on a line of its own, with the spaces after it and the
// marks and joiners that shaping joins to them.
QList<TextRun> WordWrappedRuns(const QString& text, const QFont& font);

// The runs of Qt's layout of `line` in `font` that it cannot break, without the spaces that hang
// after them.
QList<TextRun> UnbreakableRuns(const QString& line, const QFont& font);

// The longest of UnbreakableRuns.
qsizetype LongestUnbreakableRun(const QString& line, const QFont& font);

// Whether Qt's layout of `line` in `font`, wrapped in `mode` at `lineWidth`, never ends: before the
// line's end it lays out a line that holds nothing, after which it would lay out the same line
// again and again. Only that far is the line laid out.
bool LayoutNeverEnds(const QString& line, const QFont& font, QTextOption::WrapMode mode,
                     qreal lineWidth);
