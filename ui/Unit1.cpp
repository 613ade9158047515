#include "Unit1.h"

#include "GenerateSql.h"
#include "MessageBox.h"
#include "TextBox.h"
#include "ui_Unit1.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringView>
#include <QTabBar>
#include <QTextDocument>

#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The faces the layout was drawn with come first; the rest stand in for them where they are
// missing, at the same pixel height.
QFont SongFont(int pixelSize) {
  QFont font;
  font.setFamilies(
      {"宋体", "SimSun", "NSimSun", "AR PL UMing CN", "Noto Serif CJK SC", "AR PL SungtiL GB"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixelSize);
  return font;
}

QFont SansFont(int pixelSize) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string_view View(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

// Generates from the two boxes straight into `result`, which is then the only copy of the
// finished statement. The texts read from the boxes are released on return.
SubstitutionOutcome GenerateInto(QString& result, const QPlainTextEdit* sqlBox,
                                 const QPlainTextEdit* parametersBox) {
  const QString sql = BoxText(sqlBox);
  const QString parameters = BoxText(parametersBox);
  const auto written = GenerateSql(View(sql), View(parameters), [&result](std::size_t size) {
    result.resize(static_cast<qsizetype>(size));
    return reinterpret_cast<char16_t*>(result.data());
  });
  result.truncate(static_cast<qsizetype>(written.size));
  return written.outcome;
}

// The busy pointer, from construction until Restore() or the end of the command, whatever ends it.
class BusyCursor {
 public:
  explicit BusyCursor(bool busy) : shown_(busy) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() { Restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  void Restore() {
    if (std::exchange(shown_, false)) QGuiApplication::restoreOverrideCursor();
  }

 private:
  bool shown_;
};

// Above about a megabyte of text, a generate takes long enough to want the busy pointer.
bool TakesAWhile(const QPlainTextEdit* sqlBox, const QPlainTextEdit* parametersBox) {
  constexpr int kQuickUnits = 1'000'000;
  return sqlBox->document()->characterCount() + parametersBox->document()->characterCount() >
         kQuickUnits;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);
  // On Windows a dialog, which Qt creates without first probing the GPU through Direct3D (a guard
  // against an OpenGL driver fault that this window, drawn without OpenGL, never meets): the probe
  // took most of the start-up. Windows sees the same window, whose fixed size already gives it a
  // dialog's styles. Window managers on Linux treat dialogs apart, so there it stays a window.
#if defined(Q_OS_WIN)
  constexpr Qt::WindowType kType = Qt::Dialog;
#else
  constexpr Qt::WindowType kType = Qt::Window;
#endif
  setWindowFlags(kType | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  move(338, 83);
  setFixedSize(508, 536);

  setFont(SansFont(11));
  for (QWidget* control :
       std::initializer_list<QWidget*>{ui->Button1, ui->Button2, ui->Label2, ui->Label3,
                                       ui->RichEdit1, ui->RichEdit2, ui->RichEdit3}) {
    control->setFont(SongFont(12));
  }
  ui->Label1->setFont(SongFont(13));
  for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) label->adjustSize();
  for (QPlainTextEdit* box : {ui->RichEdit1, ui->RichEdit2, ui->RichEdit3}) {
    HideSelectionWhenUnfocused(box);
    KeepFrameWholeAtAnyScale(box, this);
    KeepWrapModeFitForText(box);
  }
  // Tab goes from the buttons to the page's tab, then through the boxes with the result box first.
  // Set here, not in the layout file: the page is built apart from the tab widget, and moving it
  // in drops its boxes from Qt's focus chain (seen with Qt 6.4).
  QWidget::setTabOrder(ui->PageControl1->tabBar(), ui->RichEdit1);
  QWidget::setTabOrder(ui->RichEdit1, ui->RichEdit2);
  QWidget::setTabOrder(ui->RichEdit2, ui->RichEdit3);
  ui->Button1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click() {
  // Errors end here, in the error box: an exception must not unwind through Qt's widgets.
  try {
    BusyCursor busy(TakesAWhile(ui->RichEdit2, ui->RichEdit3));
    QString result;
    const SubstitutionOutcome outcome = GenerateInto(result, ui->RichEdit2, ui->RichEdit3);
    if (outcome == SubstitutionOutcome::Generated) {
      EnsureRoomToShow(result);
      ShowText(ui->RichEdit1, result);
      return;
    }
    busy.Restore();
    ShowMessageBox(FromUtf8(RefusalMessage(outcome)), FromUtf8(kRefusalCaption),
                   QMessageBox::NoIcon);
  } catch (...) {
    ShowErrorBox(CurrentException());
  }
}

void TForm1::Button2Click() {
  ui->RichEdit1->clear();
  ui->RichEdit2->clear();
  ui->RichEdit3->clear();
}
