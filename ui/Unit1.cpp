#include "Unit1.h"

#include "GenerateSql.h"
#include "MessageBox.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QStringView>
#include <QTabBar>
#include <QTextDocument>

#include <optional>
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

// The box's text exactly as held. toPlainText() would turn no-break spaces into spaces, which
// the substitution would then trim away.
QString BoxText(const QPlainTextEdit* box) {
  QString text = box->document()->toRawText();
  for (QChar& unit : text) {
    if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator) unit = u'\n';
  }
  return text;
}

// A box shows its selection only while it has the focus.
void HideSelectionWhenUnfocused(QPlainTextEdit* box) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  box->setPalette(palette);
}

// Qt's word wrap takes time quadratic in the length of a run it cannot break: a megabyte without a
// space would take minutes to show. A box showing so long a run breaks its lines anywhere instead,
// which shows the same text in linear time.
QTextOption::WrapMode WrapModeFor(QStringView text) {
  constexpr qsizetype kLongestRunToWrapAtWords = 4096;
  // A longer run covers one of every kLongestRunToWrapAtWords-th units, so looking around those
  // is enough: ordinary text is cleared after a glance at a few of its units.
  for (qsizetype at = kLongestRunToWrapAtWords; at < text.size(); at += kLongestRunToWrapAtWords) {
    qsizetype start = at;
    qsizetype end = at;
    while (start > 0 && !text[start - 1].isSpace()) --start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    if (end - start > kLongestRunToWrapAtWords) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Emptied first, so that choosing the wrap mode does not lay out the old text again.
void ShowText(QPlainTextEdit* box, const QString& text) {
  box->clear();
  box->setWordWrapMode(WrapModeFor(text));
  box->setPlainText(text);
}

// The text that `event` is about to paste or drop into a box, if any.
std::optional<QString> IncomingText(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        return QGuiApplication::clipboard()->text();
      }
      break;
    case QEvent::ContextMenu:  // the menu offers to paste
      return QGuiApplication::clipboard()->text();
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        return QGuiApplication::clipboard()->text(QClipboard::Selection);
      }
      break;
    case QEvent::Drop:
      return static_cast<QDropEvent*>(event)->mimeData()->text();
    default:
      break;
  }
  return std::nullopt;
}

// Gives a box the wrap mode that text arriving by paste or drop needs before it arrives, since
// laying it out happens as it is inserted. The box goes back to wrapping at words once emptied.
class WrapModeGuard : public QObject {
 public:
  explicit WrapModeGuard(QPlainTextEdit* box) : QObject(box), box_(box) {
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
    connect(box, &QPlainTextEdit::textChanged, this, [box] {
      if (box->document()->isEmpty())
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const std::optional<QString> incoming = IncomingText(event);
    if (incoming && WrapModeFor(*incoming) == QTextOption::WrapAnywhere) {
      box_->setWordWrapMode(QTextOption::WrapAnywhere);
    }
    return false;
  }

 private:
  QPlainTextEdit* box_;
};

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
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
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
    new WrapModeGuard(box);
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
  BusyCursor busy(TakesAWhile(ui->RichEdit2, ui->RichEdit3));
  QString result;
  const SubstitutionOutcome outcome = GenerateInto(result, ui->RichEdit2, ui->RichEdit3);
  if (outcome == SubstitutionOutcome::Generated) {
    ShowText(ui->RichEdit1, result);
  } else {
    busy.Restore();
    ShowMessageBox(FromUtf8(RefusalMessage(outcome)), FromUtf8(kRefusalCaption),
                   QMessageBox::NoIcon);
  }
}

void TForm1::Button2Click() {
  ui->RichEdit1->clear();
  ui->RichEdit2->clear();
  ui->RichEdit3->clear();
}
