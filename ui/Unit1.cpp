#include "Unit1.h"

#include "GenerateSql.h"
#include "MessageBox.h"
#include "ui_Unit1.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStringView>
#include <QTabBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <new>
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
// break opportunity would take minutes to show. A box holding so long a run breaks its lines
// anywhere instead, which shows the same text in linear time.
constexpr int kLongestRunToWrapAtWords = 4096;

// A space at which a line may break: not a no-break space (U+00A0, U+2007, U+202F).
bool IsBreakingSpace(QChar unit) {
  return unit.isSpace() && unit.decompositionTag() != QChar::NoBreak;
}

// The length of the run around `text[at]` in which Qt's layout finds no place to break a line:
// neither a breaking space nor an opportunity of Unicode's line breaking rules (as between Chinese
// characters). Spaces that end the run do not count: they may hang past the line's end. The run
// ends at the ends of `text`.
qsizetype RunLengthAround(const QString& text, qsizetype at) {
  QTextBoundaryFinder opportunities(QTextBoundaryFinder::Line, text);
  const auto breaksBefore = [&](qsizetype i) {
    if (i <= 0 || i >= text.size() || IsBreakingSpace(text[i - 1])) return true;
    opportunities.setPosition(i);
    return opportunities.isAtBoundary();
  };
  qsizetype start = at;
  while (!breaksBefore(start)) --start;
  qsizetype end = at + 1;
  while (!breaksBefore(end)) ++end;
  while (end > start && IsBreakingSpace(text[end - 1])) --end;
  return end - start;
}

// Whether a text of `size` units, whose units in [from, to) `slice(from, to)` gives, holds a run
// longer than kLongestRunToWrapAtWords that touches [from, to). Such a run covers one of every
// kLongestRunToWrapAtWords-th units, so looking around those is enough; and a short look settles
// ordinary text, since a run that reaches the edge of the look is longer than the look.
template <class Slice>
bool HasLongUnbreakableRun(const Slice& slice, int size, int from, int to) {
  constexpr int kGlance = 256;
  from = std::max(0, from - kLongestRunToWrapAtWords);
  to = std::min(size, to + kLongestRunToWrapAtWords);
  for (int at = from + kLongestRunToWrapAtWords; at < to; at += kLongestRunToWrapAtWords) {
    const auto runLength = [&](int reach) {
      const int start = std::max(from, at - reach);
      return RunLengthAround(slice(start, std::min(to, at + reach + 1)), at - start);
    };
    if (runLength(kGlance) > kGlance &&
        runLength(kLongestRunToWrapAtWords) > kLongestRunToWrapAtWords) {
      return true;
    }
  }
  return false;
}

// Keeps a box's wrap mode fit for its text, whichever way the user brings it in: typed, pasted,
// dropped, undone or redone. The document reports such a change before laying it out, so the
// layout never wraps a long run at words. Only the changed stretch is looked at: a box wraps at
// words again once its whole text is replaced by text that allows it, or once it is emptied.
void KeepWrapModeFitForText(QPlainTextEdit* box) {
  QTextDocument* document = box->document();
  const auto slice = [document](int from, int to) {
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();  // block ends as U+2029, where lines break
  };
  QObject::connect(document, &QTextDocument::contentsChange, box,
                   [box, document, slice](int at, int, int added) {
                     const int size = document->characterCount() - 1;
                     const bool wholeText = added >= size;
                     if ((wholeText || box->wordWrapMode() != QTextOption::WrapAnywhere) &&
                         HasLongUnbreakableRun(slice, size, at, at + added)) {
                       box->setWordWrapMode(QTextOption::WrapAnywhere);
                     } else if (wholeText) {
                       box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                     }
                   });
}

// Replaces a box's text. Setting a box's whole text lays it out before the document reports the
// change, so the wrap mode is chosen first; and the box is emptied first, so that choosing it does
// not lay out the old text again.
void ShowText(QPlainTextEdit* box, const QString& text) {
  box->clear();
  const auto slice = [&text](int from, int to) { return text.mid(from, to - from); };
  if (HasLongUnbreakableRun(slice, static_cast<int>(text.size()), 0,
                            static_cast<int>(text.size()))) {
    box->setWordWrapMode(QTextOption::WrapAnywhere);
  }
  box->setPlainText(text);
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

// Makes sure that a box can take `text`, and lay it out, before it starts to: Qt's text classes do
// not survive running out of memory half-way, and the box still shows its earlier text until then.
// Asks for as much memory as the box will need at most and gives it back at once; throws
// std::bad_alloc if it cannot be had.
void EnsureRoomToShow(const QString& text) {
  // Measured with Qt 6.4 (bench/ui/GenerateMemoryBench.cpp): a box holds about 3 bytes a unit and
  // 470 a line, and lays its lines out one at a time, for about 44 bytes a unit of the line. With
  // margin for the document's buffer growing as it takes the text:
  constexpr std::size_t kBytesPerUnit = 8;
  constexpr std::size_t kBytesPerLine = 512;
  constexpr std::size_t kBytesPerUnitOfALaidOutLine = 64;
  std::size_t lines = 0;
  qsizetype longestLine = 0;
  for (qsizetype start = 0; start <= text.size(); ++lines) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    longestLine = std::max(longestLine, end - start);
    start = end + 1;
  }
  const std::size_t bytes = kBytesPerUnit * static_cast<std::size_t>(text.size()) +
                            kBytesPerLine * lines +
                            kBytesPerUnitOfALaidOutLine * static_cast<std::size_t>(longestLine);
  // Kept where the compiler must assume it is read, so that it cannot leave the request out.
  static void* volatile room;
  room = std::malloc(bytes);
  if (room == nullptr) throw std::bad_alloc();
  std::free(room);
  room = nullptr;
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
