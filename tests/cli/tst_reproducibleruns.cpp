// With SOURCE_DATE_EPOCH set, separate runs of the same set write the same bytes into every
// file, PDF included: nothing may follow the process's clock or its random hash seed.
#include "demosetfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestReproducibleRuns final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void separateRunsWriteTheSameBytes();
};

void TestReproducibleRuns::separateRunsWriteTheSameBytes()
{
    QTemporaryDir dir;
    const QString library =
        QDir(QStringLiteral(ORVANTA_BINDIR "/../examples")).absoluteFilePath(u"demo.toml"_s);
    // The grouped report paints in two faces, whose order in the PDF came from a hash.
    const QList<orv::test::DemoItem> items = {
        {"Sales by Region", ' ', dir.filePath(u"groups.pdf"_s)},
        {"Order Lines", ' ', dir.filePath(u"lines.pdf"_s)},
        {"Products", 'X', dir.filePath(u"products.dbf"_s)},
        {"Sales by Region", 'R', dir.filePath(u"groups.rtf"_s)},
        {"Products", 'W', dir.filePath(u"products.wks"_s)}};
    const QString set = dir.filePath(u"set.ovs"_s);
    QVERIFY(orv::test::writeDemoSet(set, library, items));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SOURCE_DATE_EPOCH"_s, u"1767225600"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    QMap<QString, QByteArray> first;
    // Two faces come out in one order or the other: four runs miss a seed-dependent order
    // with a chance of one in eight.
    for (int run = 0; run < 4; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ORVANTA_BINDIR "/orvanta-run"), {set});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        for (const orv::test::DemoItem &item : items) {
            const QString name = QFileInfo(item.outputFile).fileName();
            QFile out(item.outputFile);
            QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray hash =
                QCryptographicHash::hash(out.readAll(), QCryptographicHash::Sha256);
            if (run == 0)
                first.insert(name, hash);
            else
                QVERIFY2(hash == first.value(name),
                         qPrintable(name + u" differs in run "_s + QString::number(run + 1)));
        }
    }
}

QTEST_GUILESS_MAIN(TestReproducibleRuns)
#include "tst_reproducibleruns.moc"
