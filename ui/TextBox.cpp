#include "TextBox.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>

// The attributes Qt's layout breaks lines by.
#include <private/qtextengine_p.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

namespace {

// Qt's word wrap takes time quadratic in the length of a run it cannot break: a megabyte without a
// break opportunity would take minutes to show. A box holding so long a run breaks its lines
// anywhere instead, which shows the same text in linear time.
constexpr int kLongestRunToWrapAtWords = 4096;

// Whether a text of `size` units in `font`, whose units in [from, to) `slice(from, to)` gives,
// holds a run longer than kLongestRunToWrapAtWords that touches [from, to). Such a run covers one
// of every kLongestRunToWrapAtWords-th units, so looking around those is enough; and a short look
// settles ordinary text, since a run that reaches the edge of the look is longer than the look.
template <class Slice>
bool HasLongUnbreakableRun(const Slice& slice, const QFont& font, int size, int from, int to) {
  constexpr int kGlance = 256;
  from = std::max(0, from - kLongestRunToWrapAtWords);
  to = std::min(size, to + kLongestRunToWrapAtWords);
  for (int at = from + kLongestRunToWrapAtWords; at < to; at += kLongestRunToWrapAtWords) {
    const auto runLength = [&](int reach) {
      const int start = std::max(from, at - reach);
      const TextRun run =
          UnbreakableRunAround(slice(start, std::min(to, at + reach + 1)), font, at - start);
      return run.end - run.start;
    };
    if (runLength(kGlance) > kGlance &&
        runLength(kLongestRunToWrapAtWords) > kLongestRunToWrapAtWords) {
      return true;
    }
  }
  return false;
}

}  // namespace

TextRun UnbreakableRunAround(const QString& text, const QFont& font, qsizetype at) {
  // Qt's layout (QTextLine's) takes the text a cluster of shaped glyphs at a time. Clusters that
  // start with a space at which a line may break (not a no-break space) hang after the run before
  // them; a run starts after them, after an object replacement character, or where the Unicode
  // line breaking rules, as Qt tailors them for each script, allow a break (Korean only at spaces,
  // Thai between words). The clusters and the rules' verdicts here are the layout's own.
  QTextLayout layout(text, font);
  const QTextEngine* engine = layout.engine();
  engine->itemize();
  const QScriptItemArray& items = engine->layoutData->items;
  for (int item = 0; item < items.size(); ++item) engine->shape(item);
  const QCharAttributes* attributes = engine->attributes();
  const unsigned short* glyphs = engine->layoutData->logClustersPtr;
  // Out of memory: "one run" is the answer that is safe.
  if (attributes == nullptr || glyphs == nullptr) return {0, text.size()};
  const auto breakingSpace = [&](qsizetype i) {
    return attributes[i].whiteSpace && text[i].decompositionTag() != QChar::NoBreak;
  };
  TextRun run{0, 0};
  qsizetype cluster = 0;
  int item = 0;
  for (qsizetype next = 1; next <= text.size(); ++next) {
    bool afterAnObject = false;
    if (next < text.size()) {
      const bool startsAnItem = item + 1 < items.size() && items[item + 1].position == next;
      if (!startsAnItem && glyphs[next] == glyphs[next - 1]) continue;
      if (startsAnItem) afterAnObject = items[item++].analysis.flags == QScriptAnalysis::Object;
    }
    const bool space = breakingSpace(cluster);
    if (!space) run.end = next;
    if (next < text.size() && !breakingSpace(next) &&
        (space || afterAnObject || attributes[next].lineBreak)) {
      if (at < next) return run;
      run = {next, next};
    }
    cluster = next;
  }
  return run;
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
                         HasLongUnbreakableRun(slice, box->font(), size, at, at + added)) {
                       box->setWordWrapMode(QTextOption::WrapAnywhere);
                     } else if (wholeText) {
                       box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                     }
                   });
}

// Replaces a box's text. Setting a box's whole text lays it out before the document reports the
// change, so the wrap mode is chosen first; and the box is emptied before the mode is set, so that
// setting it does not lay out the old text again. Only then: until the text goes in, running out
// of memory must leave the old text shown.
void ShowText(QPlainTextEdit* box, const QString& text) {
  const auto slice = [&text](int from, int to) { return text.mid(from, to - from); };
  const bool anywhere = HasLongUnbreakableRun(slice, box->font(), static_cast<int>(text.size()), 0,
                                              static_cast<int>(text.size()));
  box->clear();
  if (anywhere) box->setWordWrapMode(QTextOption::WrapAnywhere);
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
