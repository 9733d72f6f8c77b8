// Every command of orvanta-run that reads a set refuses what is not a set file before it
// reads anything: a named pipe (which would block), a device such as /dev/zero (which never
// ends), a file over the size limit (a sparse one costs no disk), and a file with a line
// longer than a set file's line may be. A hang shows as the test's process timeout.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");

} // namespace

class TestSetInputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refusedBeforeReading_data();
    void refusedBeforeReading();

private:
    QTemporaryDir m_dir;
};

void TestSetInputs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(u"pipe.ovs"_s)).constData(), 0600), 0);
    for (const auto &[name, size] :
         {std::pair{u"300MB.ovs"_s, qint64(300) << 20}, std::pair{u"1GB.ovs"_s, qint64(1) << 30}}) {
        QFile sparse(m_dir.filePath(name));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        sparse.write("FileVersion::Version 1.1 SQL\r\nRI_REPORT::R1\r\nDescription::");
        QVERIFY(sparse.resize(size));
    }
    // Within the size limit, one line of 5 MB.
    QFile longLine(m_dir.filePath(u"longline.ovs"_s));
    QVERIFY(longLine.open(QIODevice::WriteOnly));
    longLine.write("FileVersion::Version 1.1 SQL\r\nRI_REPORT::R1\r\nDescription::");
    longLine.write(QByteArray(5 << 20, 'x'));
    longLine.write("\r\nRI_PRINTER::C\r\nSetEnd");
}

void TestSetInputs::refusedBeforeReading_data()
{
    QTest::addColumn<QStringList>("arguments"); // "SET" stands for the set's path
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("reason"); // what stderr says

    const QList<std::pair<const char *, QStringList>> commands = {
        {"run", {u"SET"_s}},
        {"--check", {u"--check"_s, u"SET"_s}},
        {"--show", {u"--show"_s, u"SET"_s}},
        {"--convert", {u"--convert"_s, u"SET"_s, u"OUT"_s}},
    };
    const QList<std::tuple<const char *, QString, QString>> inputs = {
        {"FIFO", u"pipe.ovs"_s, u"is a named pipe, not a report set file."_s},
        {"/dev/zero", u"/dev/zero"_s, u"is a device, not a report set file."_s},
        {"300 MB", u"300MB.ovs"_s, u"is larger than 256 MB, not a report set file."_s},
        {"1 GB", u"1GB.ovs"_s, u"is larger than 256 MB, not a report set file."_s},
        {"5 MB line", u"longline.ovs"_s, u"Error opening file."_s},
    };
    for (const auto &[command, arguments] : commands) {
        for (const auto &[input, set, reason] : inputs) {
            QTest::addRow("%s %s", command, input) << arguments << set << reason;
        }
    }
}

void TestSetInputs::refusedBeforeReading()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, set);
    QFETCH(QString, reason);
    const QString path = set.startsWith(u'/') ? set : m_dir.filePath(set);
    const QString out = m_dir.filePath(u"converted.ovs"_s);
    for (QString &a : arguments)
        a = a == u"SET"_s ? path : a == u"OUT"_s ? out : a;

    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, m_dir.path());
    runner.setProcessEnvironment(env);
    runner.start(kRunner, arguments);
    if (!runner.waitForFinished(60000)) {
        runner.kill();
        runner.waitForFinished();
        QFAIL("the runner did not end");
    }
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 2);
    QVERIFY2(err.contains(reason), qPrintable(err.left(500)));
    QVERIFY(runner.readAllStandardOutput().isEmpty());
    QVERIFY(!QFile::exists(out));
    // Nothing was written beside the set: no log.
    QVERIFY(!QFile::exists(m_dir.filePath(QFileInfo(path).completeBaseName() + u".log"_s)));
}

QTEST_GUILESS_MAIN(TestSetInputs)
#include "tst_setinputs.moc"
