// The wrap mode the window's values box chooses for a long, hard line that a fuzzer's input
// describes, and the runs the wrap check finds in it, held against Qt's own layout of the line.
// Likewise whether the box wraps a line with long runs of spaces, which some Qt never gets past.
#pragma once

#include "Unit1.h"

#include <QByteArrayView>
#include <QString>

class QPlainTextEdit;

// The window's values box, shown each line as a generated result is. An input describes its line
// as segments, each a few pieces from a palette of hard characters repeated from once to twice as
// often as the longest run to wrap at words has units, the line cut at a few times that length.
class ValuesBoxWrapCheck {
 public:
  ValuesBoxWrapCheck();

  // Empty where the box's wrap mode for the input's line is the one Qt's layout of the line,
  // wrapping at words, asks for, and the runs that the wrap check finds in it are Qt's; otherwise
  // what differs, and the line's recipe.
  QString Disagreement(QByteArrayView input);

  // Empty where the box shows the input's line, of up to twice as many spaces in a row as Qt's
  // layout can count and more, and wraps it exactly where Qt's layout of it, wrapping at the widths
  // the box lays out at, ends; otherwise what differs, and the line's recipe.
  QString SpaceRunDisagreement(QByteArrayView input);

 private:
  TForm1 window_;
  QPlainTextEdit* box_;
  QList<qreal> lineWidths_;
};
