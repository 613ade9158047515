// The window, the statements and the plain box that the window benchmarks share.
#pragma once

#include "Unit1.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

enum Shape { kShortLines, kOneLine };

struct Input {
  QString sql;
  QString parameters;
};

// Inserts of three values each, until the statement holds `units` UTF-16 units: one insert a
// line, or all of them on one line. Some values hold apostrophes, some Chinese.
inline Input MakeInput(qsizetype units, Shape shape) {
  const QString row = QStringLiteral("insert into t_order(id, name, note) values (?, ?, ?);");
  const QChar rowEnd = shape == kShortLines ? u'\n' : u' ';
  Input input;
  for (int i = 0; input.sql.size() < units; ++i) {
    input.sql += row + rowEnd;
    input.parameters += QString::number(i) + (i % 7 == 0 ? ", O'Brien, " : ", customer, ") +
                        (i % 5 == 0 ? QStringLiteral("加急配送") : QStringLiteral("plain")) +
                        QStringLiteral(",\n");
  }
  input.parameters.chop(2);
  return input;
}

struct Window {
  Window() {
    form.show();
    QApplication::processEvents();
  }
  QPlainTextEdit* box(const char* name) { return form.findChild<QPlainTextEdit*>(name); }
  QPushButton* generateButton() { return form.findChild<QPushButton*>("Button1"); }
  void fill(const Input& input) {
    box("RichEdit2")->setPlainText(input.sql);
    box("RichEdit3")->setPlainText(input.parameters);
  }
  void paintResult() { box("RichEdit1")->viewport()->repaint(); }

  TForm1 form;
};

// Qt's own floor: a plain box of the result box's size and font, in a given wrap mode, with none
// of the window's behaviours.
struct PlainBox {
  PlainBox(Window& window, QTextOption::WrapMode mode) {
    box.setGeometry(window.box("RichEdit1")->geometry());
    box.setFont(window.box("RichEdit1")->font());
    box.setWordWrapMode(mode);
    box.show();
    QApplication::processEvents();
  }
  // Takes and paints the text, as the result box does.
  void show(const QString& text) {
    box.setPlainText(text);
    box.viewport()->repaint();
  }

  QPlainTextEdit box;
};
