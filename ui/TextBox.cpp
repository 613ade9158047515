#include "TextBox.h"

#include "WrapCheck.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

namespace {

// Set while ShowText sets a text whose wrap mode it has chosen.
bool wrapModeChosen = false;

}  // namespace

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

namespace {

// Fusion before Qt 6.9 draws a box's frame as an aliased line along the outer side of the frame's
// pixels. At a fractional display scale such a line can fall wholly on device pixels that belong
// to the box's parent or to the text area inside the frame, which cover it, and an edge goes
// missing. Later Fusion draws the line antialiased along the middle of the frame's pixels, where
// it always overlaps device pixels of the frame's own; so does this style, at such scales alone.
// So it does too where a Wayland compositor may shrink what Qt drew at a whole scale to a
// fractional one (Qt before 6.5 draws at the next whole scale): a line one device pixel wide can
// fall between the pixels the shrinking keeps, a line a whole logical pixel wide cannot.
class WholeFrameStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const qreal scale = painter->device()->devicePixelRatio();
    const bool mayBeShrunk =
        scale >= 2 && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (element != PE_Frame || (scale == std::floor(scale) && !mayBeShrunk)) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(0.5, 0.5);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    painter->restore();
  }
};

}  // namespace

void KeepFrameWholeAtAnyScale(QPlainTextEdit* box, QObject* owner) {
#if QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
  if (box->style()->name() != u"fusion") return;
  auto* style = new WholeFrameStyle(box->style()->name());
  style->setParent(owner);
  box->setStyle(style);
#else
  Q_UNUSED(box);
  Q_UNUSED(owner);
#endif
}

namespace {

// How a box lays out its lines, from what the most texts allow to what the fewest need.
enum class Wrap { AtWords, Anywhere, Not };

Wrap WrapOf(const QPlainTextEdit* box) {
  if (box->lineWrapMode() == QPlainTextEdit::NoWrap) return Wrap::Not;
  return box->wordWrapMode() == QTextOption::WrapAnywhere ? Wrap::Anywhere : Wrap::AtWords;
}

// Lays out the box's lines as `wrap` says. Unwrapped, the box scrolls sideways to show the rest of
// a long line. The document is laid out in a wrap mode fit for its text alone.
void SetWrap(QPlainTextEdit* box, Wrap wrap) {
  if (wrap == Wrap::Not) {
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return;
  }
  // Takes effect only once the box wraps again.
  box->setWordWrapMode(wrap == Wrap::Anywhere ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The widths the box lays out lines at: its text area with the vertical scroll bar shown and
// without, less the document's margins.
QList<qreal> LineWidths(const QPlainTextEdit* box) {
  const qreal widest = box->contentsRect().width() - 2 * box->document()->documentMargin();
  return {widest - box->verticalScrollBar()->sizeHint().width(), widest};
}

// How the box must lay out `text` to show it in time linear in its size, or at all, where it
// already gives at least `given`: wrapping words would take time quadratic in a run that cannot
// break, and some Qt never ends wrapping a line at a run of spaces too long for it.
Wrap WrapFitFor(const QPlainTextEdit* box, const QString& text, Wrap given = Wrap::AtWords) {
  const QTextDocument* document = box->document();
  const QFont font = document->defaultFont();
  const QTextOption option = document->defaultTextOption();
  if (HasSpaceRunTooLongToWrap(text, font, option, LineWidths(box))) return Wrap::Not;
  if (given == Wrap::AtWords && HasLongUnbreakableRun(text, font, option)) return Wrap::Anywhere;
  return given;
}

}  // namespace

// Keeps a box's wrap mode fit for its text, whichever way the user brings it in: typed, pasted,
// dropped, undone or redone. The document reports such a change before laying it out, so the
// layout never meets a run that its wrap mode cannot take. Only the lines the change touched are
// looked at: a box wraps at words again once its whole text is replaced by text that allows it,
// or once it is emptied.
void KeepWrapModeFitForText(QPlainTextEdit* box) {
  QTextDocument* document = box->document();
  QObject::connect(document, &QTextDocument::contentsChange, box,
                   [box, document](int at, int, int added) {
                     if (wrapModeChosen) return;
                     const bool wholeText = added >= document->characterCount() - 1;
                     const Wrap given = wholeText ? Wrap::AtWords : WrapOf(box);
                     Wrap fit = given;
                     const QTextBlock last = document->findBlock(at + added);
                     for (QTextBlock line = document->findBlock(at);
                          line.isValid() && fit != Wrap::Not; line = line.next()) {
                       // Shorter lines are fit for any wrap mode.
                       if (line.length() - 1 > kLongestRunToWrapAtWords) {
                         fit = std::max(fit, WrapFitFor(box, line.text(), fit));
                       }
                       if (line == last) break;
                     }
                     if (fit != WrapOf(box)) SetWrap(box, fit);
                   });
}

// Replaces a box's text, with the wrap mode chosen from the text before the box lays it out, and
// only once: the document's report of the new text is not looked at again. The box is emptied
// before the mode is set, so that setting it does not lay out the old text again; and only then,
// since until the text goes in running out of memory must leave the old text shown.
void ShowText(QPlainTextEdit* box, const QString& text) {
  const Wrap wrap = WrapFitFor(box, text);
  box->clear();
  SetWrap(box, wrap);
  const QScopedValueRollback<bool> chosen(wrapModeChosen, true);
  box->setPlainText(text);
}

namespace {

// The address space a new thread maps for its stack. Windows limits memory by what is committed,
// to which a new thread's stack adds little.
std::size_t NewThreadStackBytes() {
  std::size_t bytes = 0;
#if defined(__GLIBC__)
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) == 0) {
    pthread_attr_getstacksize(&defaults, &bytes);
    pthread_attr_destroy(&defaults);
  }
#endif
  return bytes;
}

}  // namespace

// Makes sure that a box can take `text`, and lay it out, before it starts to: Qt's text classes do
// not survive running out of memory half-way, and the box still shows its earlier text until then.
// Asks for as much memory as the box will need at most and gives it back at once; throws
// std::bad_alloc if it cannot be had.
void EnsureRoomToShow(const QString& text) {
  // Measured with Qt 6.4 (bench/ui/GenerateMemoryBench.cpp) as address space, which is what runs
  // out. Showing any text takes up to 21 MB where a character is in no font, as Qt then loads every
  // font it may fall back on (short of memory, it goes on without those it cannot load). A box
  // holds about 3 bytes a unit and 470 a line; laid out in lines of 64 units, up to 37 bytes a
  // unit in all (tabs wrap every few units). It lays out a line at once, which takes about 40
  // bytes a unit of a line of one script, and more where Qt splits the line into an item at every
  // unit: about 100 where the script or direction changes, up to 126 with tabs or direction
  // isolates, up to 131 with Thai between other scripts (runs differ by up to 20). With margin, for
  // the document's buffer growing as it takes the text, and for texts worse still:
  constexpr std::size_t kBytesForAnyText = 32 << 20;
  constexpr std::size_t kBytesPerUnit = 48;
  constexpr std::size_t kBytesPerLine = 512;
  constexpr std::size_t kBytesPerUnitOfALaidOutLine = 256;
  std::size_t lines = 0;
  qsizetype longestLine = 0;
  for (qsizetype start = 0; start <= text.size(); ++lines) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    longestLine = std::max(longestLine, end - start);
    start = end + 1;
  }
  // Qt paints a tall box in the threads of its pool, which it starts afresh once they have idled
  // for 30 s; a thread that cannot map its stack leaves the paint waiting for it forever.
  const std::size_t threadStacks =
      static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount()) *
      NewThreadStackBytes();
  const std::size_t bytes =
      kBytesForAnyText + threadStacks + kBytesPerUnit * static_cast<std::size_t>(text.size()) +
      kBytesPerLine * lines + kBytesPerUnitOfALaidOutLine * static_cast<std::size_t>(longestLine);
  // Kept where the compiler must assume it is read, so that it cannot leave the request out.
  static void* volatile room;
  room = std::malloc(bytes);
  if (room == nullptr) throw std::bad_alloc();
  std::free(room);
  room = nullptr;
}
