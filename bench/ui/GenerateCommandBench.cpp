// The "生成SQL" command end to end, from the click until the result box holds the result and has
// painted it, next to Qt's own floor, a plain box taking and painting the same text, in the same
// run. Statements of 100 KB, 1 MB and 10 MB, each as many short lines and as one long line. Then
// the wrap mode's check alone, each kind of text shown at two lengths, and how text in which Qt's
// word wrap cannot break a long run reaches a box.
#include "BenchWindow.h"
#include "TextBox.h"
#include "TextKinds.h"
#include "WrapCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

void Label(benchmark::State& state) {
  state.SetLabel(state.range(1) == kShortLines ? "short lines" : "one line");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Gives the heap's free memory back to the system, so that a round takes its buffers from fresh
// pages, as the first does. glibc's malloc otherwise serves the next round's large buffers from
// pages already touched or from fresh ones by what earlier rounds freed: a box's set of 1 MB on one
// line takes 140 ms or 420 ms by that alone.
void ReturnFreeMemory() { malloc_trim(0); }

void BM_GenerateCommand(benchmark::State& state) {
  const Input input = MakeInput(state.range(0), static_cast<Shape>(state.range(1)));
  Window window;
  window.fill(input);
  auto* generate = window.generateButton();
  // Warmed up as the yardstick is, by a first command.
  generate->click();
  window.box("RichEdit1")->clear();
  ReturnFreeMemory();
  for (auto _ : state) {
    generate->click();
    window.paintResult();
    state.PauseTiming();
    window.box("RichEdit1")->clear();
    ReturnFreeMemory();
    state.ResumeTiming();
  }
  Label(state);
}

// Qt's own floor for the command: a plain box taking and painting the same result, in the wrap
// mode the result box ends up in.
void BM_SetAndPaintResult(benchmark::State& state) {
  const Input input = MakeInput(state.range(0), static_cast<Shape>(state.range(1)));
  Window window;
  window.fill(input);
  window.generateButton()->click();
  const QString result = window.box("RichEdit1")->toPlainText();
  PlainBox plain(window, window.box("RichEdit1")->wordWrapMode());
  window.box("RichEdit1")->clear();
  ReturnFreeMemory();
  for (auto _ : state) {
    plain.show(result);
    state.PauseTiming();
    plain.box.clear();
    ReturnFreeMemory();
    state.ResumeTiming();
  }
  Label(state);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (const int shape : {kShortLines, kOneLine}) {
    for (const int bytes : {100'000, 1'000'000, 10'000'000}) benchmark->Args({bytes, shape});
  }
  benchmark->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

// Why the boxes break long runs anywhere: wrapping them at word boundaries costs time quadratic in
// their length. A plain box, since the window's own boxes choose for themselves.
void BM_ShowUnbreakableRun(benchmark::State& state) {
  const auto mode = static_cast<QTextOption::WrapMode>(state.range(1));
  const QString text(state.range(0), u'x');
  Window window;
  PlainBox plain(window, mode);
  for (auto _ : state) {
    plain.show(text);
    state.PauseTiming();
    plain.box.clear();
    state.ResumeTiming();
  }
  state.SetLabel(mode == QTextOption::WrapAnywhere ? "anywhere" : "at word boundaries");
}

// What choosing the wrap mode costs: the checks alone, for runs of spaces and for runs too long to
// wrap at words, on 400k units of each kind of text in lines of 4000 units, of 5000 and on one
// line, next to Qt's own floor, a plain box taking and painting the same text in the mode the
// result box chooses. The two alternate; the row's time is the check's,
// `box` the plain box's median and `check/box` the ratio of the medians. A box lays out only the
// lines it shows, while the check looks at every line longer than the limit.
void BM_WrapCheck(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const QString text = KindText(kind, 400'000, state.range(1));
  Window window;
  QPlainTextEdit* resultBox = window.box("RichEdit1");
  const QTextDocument* result = resultBox->document();
  const QList<qreal> lineWidths = {resultBox->viewport()->width() - 2 * result->documentMargin()};
  const auto check = [&] {
    return HasSpaceRunTooLongToWrap(text, result->defaultFont(), result->defaultTextOption(),
                                    lineWidths) ||
           HasLongUnbreakableRun(text, result->defaultFont(), result->defaultTextOption());
  };
  // In the wrap mode the result box ends up in.
  ShowText(resultBox, text);
  PlainBox plain(window, resultBox->lineWrapMode() == QPlainTextEdit::NoWrap
                             ? QTextOption::NoWrap
                             : resultBox->wordWrapMode());
  resultBox->clear();
  std::vector<double> checks;
  std::vector<double> boxes;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(check());
    checks.push_back(timer.nsecsElapsed() / 1e9);
    timer.restart();
    plain.show(text);
    boxes.push_back(timer.nsecsElapsed() / 1e9);
    plain.box.clear();
    state.SetIterationTime(checks.back());
  }
  const auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  state.counters["box"] = median(boxes);
  state.counters["check/box"] = median(checks) / median(boxes);
  state.SetLabel(QStringLiteral("%1, %2")
                     .arg(kind.label, state.range(1)
                                          ? QStringLiteral("lines of %1").arg(state.range(1))
                                          : QStringLiteral("one line"))
                     .toStdString());
}

// Each kind of text shown in the result box on one line, which the box lays out whole, at two
// lengths: about four times as long for four times the text shows that Qt's layout of it, in the
// wrap mode the box chooses, takes time linear in its length.
void BM_ShowKind(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const QString text = KindText(kind, state.range(1), 0);
  Window window;
  QPlainTextEdit* box = window.box("RichEdit1");
  for (auto _ : state) {
    ShowText(box, text);
    window.paintResult();
    state.PauseTiming();
    box->clear();
    state.ResumeTiming();
  }
  state.SetLabel(kind.label);
}

// A long run entering a values box the ways users bring it: pasted, then deleted and brought back
// by undo. Time linear in its length shows that each way of entering it wraps it anywhere, no-break
// spaces included.
void BM_PasteDeleteUndoUnbreakableRun(benchmark::State& state) {
  const QString text = QString::fromUtf16(state.range(1) ? u"x\u00a0" : u"12,")
                           .repeated(state.range(0) / (state.range(1) ? 2 : 3));
  Window window;
  QPlainTextEdit* box = window.box("RichEdit3");
  box->setFocus();
  QApplication::clipboard()->setText(text);
  for (auto _ : state) {
    box->paste();
    box->selectAll();
    box->textCursor().removeSelectedText();
    box->undo();
    box->viewport()->repaint();
    state.PauseTiming();
    box->clear();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(1) ? "no-break spaces" : "comma list");
}

// Korean breaks only at spaces, so Hangul without them is one run, and so is a comma list of names.
QString KoreanText(bool names, qsizetype units) {
  const QString piece = names ? QStringLiteral(u"김철수,") : QStringLiteral(u"가나다라마바사");
  return piece.repeated(units / piece.size() + 1).left(units);
}

// Korean pasted into the values box: time linear in its length shows that the box wraps it
// anywhere.
void BM_PasteKorean(benchmark::State& state) {
  const QString text = KoreanText(state.range(1), state.range(0));
  Window window;
  QPlainTextEdit* box = window.box("RichEdit3");
  box->setFocus();
  QApplication::clipboard()->setText(text);
  for (auto _ : state) {
    box->paste();
    box->viewport()->repaint();
    state.PauseTiming();
    box->clear();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(1) ? "comma list of names" : "Hangul without spaces");
}

// A Hangul value generated into the result box.
void BM_GenerateKoreanValue(benchmark::State& state) {
  Window window;
  window.fill({QStringLiteral("select ?"), KoreanText(false, state.range(0))});
  auto* generate = window.generateButton();
  for (auto _ : state) {
    generate->click();
    window.paintResult();
    state.PauseTiming();
    window.box("RichEdit1")->clear();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_GenerateCommand)->Apply(Sizes);
BENCHMARK(BM_SetAndPaintResult)->Apply(Sizes);
BENCHMARK(BM_ShowUnbreakableRun)
    ->ArgsProduct({{25'000, 50'000, 100'000},
                   {QTextOption::WrapAtWordBoundaryOrAnywhere, QTextOption::WrapAnywhere}})
    ->Args({1'000'000, QTextOption::WrapAnywhere})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_WrapCheck)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kKinds) - 1, 1), {4000, 5000, 0}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ShowKind)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kKinds) - 1, 1), {100'000, 400'000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_PasteDeleteUndoUnbreakableRun)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_PasteKorean)
    ->ArgsProduct({{100'000, 400'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GenerateKoreanValue)
    ->Args({100'000})
    ->Args({400'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
