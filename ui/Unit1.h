#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

// The main window: an SQL box, a values box and a result box, with the commands "生成SQL" and
// "清空".
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

 private slots:
  void Button1Click();
  void Button2Click();

 private:
  std::unique_ptr<Ui::TForm1> ui;
};

// The program's one main window, set while start-up creates it.
extern TForm1* Form1;
