// Every input of the wrap check fuzzer's corpus, replayed: the window's values box must choose the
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

  void valuesBoxWrapsAsQtsLayoutAsks_data();
  void valuesBoxWrapsAsQtsLayoutAsks();

 private:
  std::unique_ptr<ValuesBoxWrapCheck> check;
};

void WrapCheckCorpusTest::valuesBoxWrapsAsQtsLayoutAsks_data() {
  QTest::addColumn<QByteArray>("input");
  const QDir corpus(":/corpus");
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

QTEST_MAIN(WrapCheckCorpusTest)
#include "WrapCheckCorpusTest.moc"
