// How much the "生成SQL" command raises the process's peak memory, next to the result box's own
// set of the same result, each in a process of its own so that neither reuses the other's heap;
// then what the result box needs a unit of text it shows, by the length of the text's lines and by
// the kind of text (TextKinds.h), from which the command's check for room to show a result takes
// its figures. Run without arguments: measures every case in child processes and prints the tables.
#include "BenchWindow.h"
#include "GenerateSql.h"
#include "TextKinds.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>

#include <sys/resource.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

namespace {

enum class Action { Command, SetResult, ShowLines, ShowKind };

qint64 StatusKiB(const char* field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/status");
  const QRegularExpression line(QStringLiteral(R"(%1:\s*(\d+) kB)").arg(field));
  return line.match(status.readAll()).captured(1).toLongLong();
}

// Runs `work` and returns how far above the resident memory before it the peak went.
template <class Work>
qint64 PeakGrowthKiB(const Work& work) {
  QFile clearRefs("/proc/self/clear_refs");  // "5" resets the peak to what is resident now
  if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) qFatal("cannot reset");
  clearRefs.close();
  const qint64 before = StatusKiB("VmRSS");
  work();
  return StatusKiB("VmHWM") - before;
}

// While it lives, the process may map only `headroom` bytes more than it has mapped now.
void CapAddressSpace(qint64 headroom) {
  const rlimit capped{static_cast<rlim_t>(StatusKiB("VmSize") * 1024 + headroom), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &capped) != 0) qFatal("cannot cap");
}

// What the box's layout of its whole text came to: its lines and their widths, as scrolling
// through it would lay it out.
QString LayoutSignature(QPlainTextEdit* box) {
  QTextDocument* document = box->document();
  qint64 lines = 0;
  qint64 width = 0;
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    document->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      width += qRound(layout->lineAt(i).naturalTextWidth());
    lines += layout->lineCount();
  }
  return QStringLiteral("%1:%2").arg(lines).arg(width);
}

// Shows a kind of text in the result box, lays all of it out, and prints how far above the
// resident memory before it the peak went, and what the layout came to. Given the headroom and
// what the layout came to, shows it with only that much address space to spare, and tells whether
// the box then holds the text and lays it out the same (running out may also end the process).
bool MeasureKind(qsizetype units, const Kind& kind, qsizetype lineLength, qint64 headroomKiB,
                 const QString& expectedLayout) {
  Window window;
  QPlainTextEdit* box = window.box("RichEdit1");
  const QString text = KindText(kind, units, lineLength);
  QApplication::processEvents();
  QString layout;
  const auto show = [&] {
    box->setPlainText(text);
    window.paintResult();
    QApplication::processEvents();
    layout = LayoutSignature(box);
  };
  if (headroomKiB == 0) {
    const qint64 kib = PeakGrowthKiB(show);
    std::printf("%lld %s\n", kib, qPrintable(layout));
    return true;
  }
  CapAddressSpace(headroomKiB * 1024);
  show();
  return layout == expectedLayout && box->document()->characterCount() == text.size() + 1;
}

qint64 Measure(Action action, qsizetype units, int shapeOrLineLength) {
  Window window;
  if (action == Action::ShowLines) {
    const int lineLength = shapeOrLineLength;
    const QString text =
        (QString(lineLength - 1, u'x') + u'\n').repeated(units / lineLength).chopped(1);
    QApplication::processEvents();
    return PeakGrowthKiB([&] {
      window.box("RichEdit1")->setPlainText(text);
      window.paintResult();
      QApplication::processEvents();  // the layout the event loop goes on with
    });
  }
  const auto shape = static_cast<Shape>(shapeOrLineLength);
  const Input input = MakeInput(units, shape);
  window.fill(input);
  if (action == Action::Command) {
    QApplication::processEvents();
    return PeakGrowthKiB([&] {
      window.generateButton()->click();
      window.paintResult();
    });
  }
  const auto generated = GenerateSql(input.sql.toStdU16String(), input.parameters.toStdU16String());
  const QString result = QString::fromStdU16String(generated.text);
  QApplication::processEvents();
  return PeakGrowthKiB([&] {
    window.box("RichEdit1")->setPlainText(result);
    window.paintResult();
  });
}

// Runs this program with `arguments`; returns what it printed, or nothing if it did not end well
// in time.
std::optional<QByteArray> RunChild(const QStringList& arguments) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), arguments);
  // Short of memory, a paint may wait forever for a thread that could not start.
  constexpr int kPatienceMs = 30'000;
  if (!child.waitForFinished(kPatienceMs) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0) {
    child.kill();
    child.waitForFinished();
    return std::nullopt;
  }
  return child.readAllStandardOutput().trimmed();
}

qint64 MeasureInChild(const QString& action, qsizetype units, int shapeOrLineLength) {
  const auto kib = RunChild({action, QString::number(units), QString::number(shapeOrLineLength)});
  if (!kib) qFatal("measurement failed");
  return kib->toLongLong();
}

struct KindMeasure {
  double residentBytesPerUnit;
  qint64 headroomKiB;  // the least address space, to 256 KiB, in which the box shows the text
};

KindMeasure MeasureKindInChildren(qsizetype units, int kindIndex, qsizetype lineLength) {
  const QStringList arguments = {"kind", QString::number(units), QString::number(kindIndex),
                                 QString::number(lineLength)};
  const auto uncapped = RunChild(arguments);
  if (!uncapped) qFatal("measurement failed");
  const QList<QByteArray> residentAndLayout = uncapped->split(' ');
  const auto shows = [&](qint64 headroomKiB) {
    return RunChild(QStringList(arguments) << QString::number(headroomKiB) << residentAndLayout[1])
        .has_value();
  };
  qint64 fails = 0;
  qint64 fits = 8 << 10;
  while (!shows(fits)) fails = std::exchange(fits, 2 * fits);
  while (fits - fails > 256) {
    const qint64 middle = (fails + fits) / 2;
    (shows(middle) ? fits : fails) = middle;
  }
  return {residentAndLayout[0].toLongLong() * 1024.0 / static_cast<double>(units), fits};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() >= 5 && arguments[1] == "kind") {
    const bool capped = arguments.size() == 7;
    return MeasureKind(arguments[2].toLongLong(), kKinds[arguments[3].toInt()],
                       arguments[4].toLongLong(), capped ? arguments[5].toLongLong() : 0,
                       capped ? arguments[6] : QString())
               ? 0
               : 1;
  }
  if (arguments.size() == 4) {
    const Action action = arguments[1] == "command" ? Action::Command
                          : arguments[1] == "set"   ? Action::SetResult
                                                    : Action::ShowLines;
    std::printf("%lld\n", Measure(action, arguments[2].toLongLong(), arguments[3].toInt()));
    return 0;
  }

  std::printf("%-22s %14s %14s %7s\n", "peak memory growth", "command", "box's own set", "ratio");
  const struct {
    const char* label;
    qsizetype units;
    Shape shape;
  } cases[] = {{"10 MB of short lines", 10'000'000, kShortLines},
               {"1 MB on one line", 1'000'000, kOneLine}};
  for (const auto& c : cases) {
    const qint64 command = MeasureInChild("command", c.units, c.shape);
    const qint64 set = MeasureInChild("set", c.units, c.shape);
    std::printf("%-22s %11.1f MB %11.1f MB %6.2fx\n", c.label, command / 1024.0, set / 1024.0,
                static_cast<double>(command) / static_cast<double>(set));
  }

  std::printf("\n%-32s %14s\n", "result box, 1M units in lines of", "bytes a unit");
  constexpr qsizetype kUnits = 1'000'000;
  for (const int lineLength : {4, 16, 64, 200, 1'000'000}) {
    const qint64 kib = MeasureInChild("lines", kUnits, lineLength);
    std::printf("%32d %14.1f\n", lineLength, kib * 1024.0 / kUnits);
  }

  // The resident peak; then the address space the box needs, which a cap on memory limits: memory
  // reserved but never touched counts there too. Fixed is what a line of 64 units needs, fonts
  // included; the rest is a unit of a longer text beyond that.
  constexpr qsizetype kKindUnits = 100'000;
  constexpr qsizetype kLineLength = 64;
  std::printf("\n%-28s %30s %13s\n", "result box, 100k units", "bytes a unit in address space",
              "fixed");
  std::printf("%-28s %14s %8s %12s %13s\n", "", "resident peak", "one line", "lines of 64", "KiB");
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
    const KindMeasure oneLine = MeasureKindInChildren(kKindUnits, i, 0);
    const KindMeasure inLines = MeasureKindInChildren(kKindUnits, i, kLineLength);
    const qint64 fixed = MeasureKindInChildren(kLineLength, i, 0).headroomKiB;
    const auto perUnit = [&](qint64 kib) { return (kib - fixed) * 1024.0 / kKindUnits; };
    std::printf("%-28s %14.1f %8.1f %12.1f %13lld\n", kKinds[i].label, oneLine.residentBytesPerUnit,
                perUnit(oneLine.headroomKiB), perUnit(inLines.headroomKiB), fixed);
    std::fflush(stdout);
  }
  return 0;
}
