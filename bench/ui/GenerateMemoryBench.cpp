// How much the "生成SQL" command raises the process's peak memory, next to the result box's own
// set of the same result, each in a process of its own so that neither reuses the other's heap;
// then what the result box needs a unit of text it shows, by the length of the text's lines, from
// which the command's check for room to show a result takes its figures.
// Run without arguments: measures every case in child processes and prints the tables.
#include "BenchWindow.h"
#include "GenerateSql.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

enum class Action { Command, SetResult, ShowLines };

qint64 StatusKiB(const char* field) {
  QFile status("/proc/self/status");
  status.open(QIODevice::ReadOnly);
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

qint64 MeasureInChild(const QString& action, qsizetype units, int shapeOrLineLength) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {action, QString::number(units), QString::number(shapeOrLineLength)});
  if (!child.waitForFinished(-1) || child.exitCode() != 0) qFatal("measurement failed");
  return child.readAllStandardOutput().trimmed().toLongLong();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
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
  return 0;
}
