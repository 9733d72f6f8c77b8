// orvanta-run stopped by a signal while a report runs: Ctrl+C, `systemctl stop` (SIGTERM)
// and a closed terminal (SIGHUP) end the running report and the run, and the record is
// written, with the scripted runtime of tests/fakeruntime.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kFake = QStringLiteral(FAKETTRPT_DIR "/libfakettrpt.so");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRunnerStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stopWritesTheRecord_data();
    void stopWritesTheRecord();
};

void TestRunnerStop::stopWritesTheRecord_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestRunnerStop::stopWritesTheRecord()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString set = dir.filePath(u"Night.ovs"_s);
    {
        QByteArray text = "FileVersion::Version 1.1 SQL\r\nDisplayInstructions::N\r\n";
        for (const char *n : {"1", "2", "3"})
            text += QByteArray("RI_REPORT::R") + n + "\r\nRI_LIBRARY::/lib/demo.toml\r\n" +
                    "Description::Item " + n + "\r\nRI_PRINTER::C\r\nRI_QUERY::S\r\n";
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text + "SetEnd");
        QFile script(dir.filePath(u"script.txt"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("R2|wait||\n"); // the second report runs until it is ended
    }
    const QString calls = dir.filePath(u"calls.txt"_s);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kFake);
    env.insert(u"FAKETTRPT_SCRIPT"_s, dir.filePath(u"script.txt"_s));
    env.insert(u"FAKETTRPT_CALLS"_s, calls);
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    process.setProcessEnvironment(env);
    process.start(kRunner, {set});
    QVERIFY(process.waitForStarted());
    // The second report is running.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(calls).count("execRuntime") == 2, 30000);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);

    // Without the stop, the report would run on for a minute (or the process would die).
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString log = QString::fromUtf8(readFile(dir.filePath(u"Night.log"_s)));
    QVERIFY2(log.contains(u"Item 1 // FakeDB"_s), qPrintable(log));
    QVERIFY2(log.contains(u"Item 2 // FakeDB"_s), qPrintable(log));
    QVERIFY2(log.contains(u"Cancelled after 0 rows"_s), qPrintable(log));
    QVERIFY2(log.contains(u"!! Set canceled."_s), qPrintable(log));
    QVERIFY2(!log.contains(u"Item 3"_s), qPrintable(log));
    QCOMPARE(readFile(calls).count("chooseReport"), 2); // the third report never started
}

QTEST_GUILESS_MAIN(TestRunnerStop)
#include "tst_runnerstop.moc"
