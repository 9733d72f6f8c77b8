// A runtime whose libttrpt-gui.so is missing: the items that write files still run, the
// printed ones fail with a message that names the module.
#include "demosetfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRunNoGui final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printedItemsFailAndTheOthersRun();
};

void TestRunNoGui::printedItemsFailAndTheOthersRun()
{
    QTemporaryDir dir;
    const QString examples = QStringLiteral(ORVANTA_BINDIR "/../examples");
    // libttrpt.so alone in a folder: the module is looked for beside it.
    QVERIFY(
        QFile::copy(QStringLiteral(ORVANTA_BINDIR "/libttrpt.so"), dir.filePath(u"libttrpt.so"_s)));
    const QString set = dir.filePath(u"set.ovs"_s);
    QVERIFY(orv::test::writeDemoSet(set, QDir(examples).absoluteFilePath(u"demo.toml"_s),
                                    {{"Products", 'C', dir.filePath(u"out.csv"_s)},
                                     {"Products", ' ', dir.filePath(u"out.pdf"_s)}}));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runtime is loaded from the copy in the temporary folder, where no libttrpt-gui.so lies
    // beside it.
    env.insert(u"ORVANTA_RUNTIME"_s, dir.filePath(u"libttrpt.so"_s));
    // Configuration and home point into the temporary folder, so the run's settings start empty.
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANTA_BINDIR "/orvanta-run"), {set});
    // Waits up to a minute; a run that has not ended by then fails the test.
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Exit status 1: one item failed while the run went on to the end.
    QCOMPARE(process.exitCode(), 1);
    // The CSV item (destination 'C') wrote its file without the module.
    QVERIFY(QFile::exists(dir.filePath(u"out.csv"_s)));
    // The PDF item (destination ' ') never wrote its file.
    QVERIFY(!QFile::exists(dir.filePath(u"out.pdf"_s)));
    QVERIFY2(out.contains(u"!! Report could not complete: Printing, PDF files and the preview: "
                          u"libttrpt-gui.so (the runtime's printing and windows) cannot be "
                          u"loaded: "_s),
             qPrintable(out));
    // Exactly one "!! " line, so the CSV item reported no failure.
    QCOMPARE(out.count(u"!! "_s), 1);
}

QTEST_GUILESS_MAIN(TestRunNoGui)
#include "tst_runnogui.moc"
