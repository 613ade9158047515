// Every input of the wrap check fuzzers' corpora, replayed: the window's values box must choose the
// wrap mode Qt's layout asks for on each line, with every Qt the program is built with.
#include "ValuesBoxWrapCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

class WrapCheckCorpusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { check = std::make_unique<ValuesBoxWrapCheck>(); }
  void cleanupTestCase() { check.reset(); }

  void valuesBoxWrapsAsQtsLayoutAsks_data() { inputs(":/corpus"); }
  void valuesBoxWrapsAsQtsLayoutAsks();
  void valuesBoxWrapsRunsOfSpacesWhereQtsLayoutEnds_data() { inputs(":/space-corpus"); }
  void valuesBoxWrapsRunsOfSpacesWhereQtsLayoutEnds();

 private:
  // A row for each input in `folder`.
  static void inputs(const QString& folder);

  std::unique_ptr<ValuesBoxWrapCheck> check;
};

void WrapCheckCorpusTest::inputs(const QString& folder) {
  QTest::addColumn<QByteArray>("input");
  const QDir corpus(folder);
  const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
  QVERIFY(!names.isEmpty());
  for (const QString& name : names) {
    QFile file(corpus.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTest::newRow(qPrintable(name)) << file.readAll();
  }
}

void WrapCheckCorpusTest::valuesBoxWrapsAsQtsLayoutAsks() {
  QFETCH(QByteArray, input);
  const QString disagreement = check->Disagreement(input);
  QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
}

void WrapCheckCorpusTest::valuesBoxWrapsRunsOfSpacesWhereQtsLayoutEnds() {
  QFETCH(QByteArray, input);
  const QString disagreement = check->SpaceRunDisagreement(input);
  QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
}

QTEST_MAIN(WrapCheckCorpusTest)
#include "WrapCheckCorpusTest.moc"
