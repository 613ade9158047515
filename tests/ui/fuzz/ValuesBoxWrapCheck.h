// The wrap mode the window's values box chooses for a long, hard line that a fuzzer's input
// describes, and the runs the wrap check finds in it, held against Qt's own layout of the line.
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

 private:
  TForm1 window_;
  QPlainTextEdit* box_;
};
