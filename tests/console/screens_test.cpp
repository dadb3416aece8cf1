// The pictures of the pages: the console runs the example fast (brought into service), saves its pages as PNG
// files, and every picture holds a drawn window, not a blank.
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class ScreensTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyPageIsDrawn() {
    QTemporaryDir work;
    const QString shots = work.filePath(QStringLiteral("screens"));
    QProcess velmora;
    velmora.setWorkingDirectory(work.path());
    velmora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    velmora.start(QStringLiteral(VELMORA_CONSOLE_PROGRAM),
                  {QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt"),
                   QStringLiteral("--fast"), QStringLiteral("--activate"), QStringLiteral("--ticks"),
                   QStringLiteral("120"), QStringLiteral("--screens"), shots, QStringLiteral("--workdir"),
                   work.path()});
    QVERIFY(velmora.waitForFinished(240000));
    QCOMPARE(velmora.exitCode(), 0);
    const QStringList files =
        QString::fromUtf8(velmora.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(files.size(), 54);  // every page, tab and dialog, see CaptureScreens
    for (const QString& file : files) {
      QImage image(file);
      QVERIFY2(!image.isNull(), qPrintable(file));
      QVERIFY2(image.width() >= 200 && image.height() >= 100, qPrintable(file));
      // A drawn window has text, frames and fills: many colours. A blank one has one or two.
      QSet<QRgb> colours;
      for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
      QVERIFY2(colours.size() > 20, qPrintable(file + QStringLiteral(": %1 colours").arg(colours.size())));
    }
  }
};

QTEST_GUILESS_MAIN(ScreensTest)
#include "screens_test.moc"
