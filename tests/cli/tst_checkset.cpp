// orvanta-run --check SET.ovs end to end: the built runner and the real runtime over the
// demo database. Each kind of fault a run would hit is found, nothing is written or
// logged, and the demo set passes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kRuntime = QStringLiteral(ORVANTA_BINDIR "/libttrpt.so");
const QString kDemoDir = QStringLiteral(ORVANTA_BINDIR "/../examples");

const QByteArray kLibrary = R"([[report]]
name = "Sales"
datasource = "demo.sqlite"
master = "ORDERS"
filter = "AMT > 0"
parameters = { Region = "West" }
  [[report.join]]
  alias = "CUST"
  table = "CUSTOMERS"
  on = "CUSTNO = CUST.CUSTNO"
  [[report.column]]
  field = "ORDERNO"
  [[report.column]]
  field = "CUST.NAME"

[[report]]
name = "Bad Field"
datasource = "demo.sqlite"
master = "ORDERS"
  [[report.column]]
  field = "NOSUCHFIELD"
)";

struct Result
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

Result runner(const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kRuntime);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"HOME"_s, home);
    process.setProcessEnvironment(env);
    process.start(kRunner, arguments);
    Result r;
    if (!process.waitForFinished(60000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

Result check(const QString &set, const QString &home)
{
    return runner({u"--check"_s, set}, home);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestCheckSet final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void faults_data();
    void faults();
    void demoPasses();
    void passwordInAUriIsShownNowhere_data();
    void passwordInAUriIsShownNowhere();

private:
    QTemporaryDir m_dir;
};

void TestCheckSet::initTestCase()
{
    QVERIFY(QFile::exists(kDemoDir + u"/demo.sqlite"_s));
    QVERIFY(QFile::copy(kDemoDir + u"/demo.sqlite"_s, m_dir.filePath(u"demo.sqlite"_s)));
    QVERIFY(writeFile(m_dir.filePath(u"check.toml"_s), kLibrary));
}

void TestCheckSet::faults_data()
{
    QTest::addColumn<QByteArray>("lines"); // the item's lines after its report's
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("result"); // what follows "1 Item: " on its line

    const QByteArray csv = "RI_PRINTER::C\r\nRI_OUTFILE::out.csv\r\nRI_QUERY::S\r\n";
    QTest::newRow("good") << csv << u"Sales"_s << 0 << u"ok"_s;
    QTest::newRow("missing library")
        << QByteArray("RI_LIBRARY::nowhere.toml\r\n") + csv << u"Sales"_s << 1
        << u"L Report library not found: nowhere.toml"_s;
    QTest::newRow("missing report")
        << csv << u"Nope"_s << 1 << u"N Report Nope is not in the library "_s;
    QTest::newRow("bad data source")
        << QByteArray("DataSource::nowhere.sqlite\r\n") + csv << u"Sales"_s << 1 << u"D "_s;
    QTest::newRow("unknown table") << QByteArray("RI_MASTER::NOSUCHTABLE\r\n") + csv << u"Sales"_s
                                   << 1 << u"R Report could not complete: "_s;
    QTest::newRow("unknown field")
        << csv << u"Bad Field"_s << 1 << u"R Report could not complete: "_s;
    QTest::newRow("bad filter")
        << QByteArray("RI_PRINTER::C\r\nRI_OUTFILE::out.csv\r\nRI_QUERY::O\r\nRI_FILTER::AMT >\r\n")
        << u"Sales"_s << 1 << u"R Report could not complete: "_s;
    QTest::newRow("unknown field in the combined filter")
        << QByteArray(
               "RI_PRINTER::C\r\nRI_OUTFILE::out.csv\r\nRI_QUERY::C\r\nRI_FILTER::NOPE = 1\r\n")
        << u"Sales"_s << 1 << u"R Report could not complete: "_s;
    QTest::newRow("undeclared parameter") << QByteArray("Parameter::Nope::1\r\n") + csv
                                          << u"Sales"_s << 1 << u"J Invalid report parameter: "_s;
    QTest::newRow("unknown join alias") << QByteArray("Join::NOPE::CUSTOMERS\r\n") + csv
                                        << u"Sales"_s << 1 << u"J Invalid report parameter: "_s;
    QTest::newRow("unknown join table") << QByteArray("Join::CUST::NOSUCHTABLE\r\n") + csv
                                        << u"Sales"_s << 1 << u"R Report could not complete: "_s;
    QTest::newRow("output over the set file")
        << QByteArray("RI_PRINTER::C\r\nRI_OUTFILE::check.ovs\r\nRI_QUERY::S\r\n") << u"Sales"_s
        << 1 << u"R Report could not complete: Output file check.ovs would overwrite"_s;
    QTest::newRow("query asked")
        << QByteArray("RI_PRINTER::C\r\nRI_OUTFILE::out.csv\r\nRI_QUERY::?\r\n") << u"Sales"_s << 0
        << u"ok, needs a person: the query is asked when the report runs"_s;
    QTest::newRow("destination asked")
        << QByteArray("RI_PRINTER::?\r\nRI_OUTFILE::out.csv\r\nRI_QUERY::S\r\n") << u"Sales"_s << 0
        << u"ok, needs a person: the destination is asked when the report runs"_s;
}

void TestCheckSet::faults()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, report);
    QFETCH(int, exitCode);
    QFETCH(QString, result);

    QByteArray set = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                     "Instructions::\r\nDisplayInstructions::N\r\n- - - - 1 - - - -\r\n"
                     "RI_REPORT::" +
                     report.toUtf8() + "\r\nDescription::Item\r\n";
    if (!lines.contains("RI_LIBRARY::"))
        set += "RI_LIBRARY::check.toml\r\n";
    set += lines + "SetEnd";
    const QString path = m_dir.filePath(u"check.ovs"_s);
    QVERIFY(writeFile(path, set));
    // Relative names resolve against the current folder, as in a run.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    const Result r = check(path, m_dir.path());
    QDir::setCurrent(previous);

    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out.size(), 1);
    QVERIFY2(r.out.at(0).startsWith(u"1 Item: "_s + result), qPrintable(r.out.at(0)));
    QVERIFY2(!r.out.at(0).contains(u"\"?\""_s), qPrintable(r.out.at(0)));
    // Nothing written, nothing logged.
    QVERIFY(!QFile::exists(m_dir.filePath(u"out.csv"_s)));
    QVERIFY(!QFile::exists(m_dir.filePath(u"check.log"_s)));
}

void TestCheckSet::demoPasses()
{
    // The demo set with its outputs in a folder of this test's.
    QFile demo(kDemoDir + u"/demo.ovs"_s);
    QVERIFY(demo.open(QIODevice::ReadOnly));
    const QString outputs = m_dir.filePath(u"demo-output"_s);
    QVERIFY(QDir().mkpath(outputs));
    QByteArray text = demo.readAll();
    text.replace(QDir::cleanPath(kDemoDir + u"/output"_s).toUtf8(), outputs.toUtf8());
    text.replace(QByteArray(QDir(kDemoDir).canonicalPath().toUtf8() + "/output"), outputs.toUtf8());
    const QString set = m_dir.filePath(u"demo.ovs"_s);
    QVERIFY(writeFile(set, text));

    const Result r = check(set, m_dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.out.join(u'\n') + r.err));
    QCOMPARE(r.out.size(), 12);
    for (const QString &line : r.out) {
        if (line.contains(u"printer"_s))
            QVERIFY2(line.endsWith(u": ok"_s) || line.contains(u": ok, needs a printer: "_s),
                     qPrintable(line));
        else if (line.contains(u"destination asked"_s))
            QVERIFY2(line.contains(u": ok, needs a person: "_s), qPrintable(line));
        else
            QVERIFY2(line.endsWith(u": ok"_s), qPrintable(line));
    }
    QCOMPARE(QDir(outputs).entryList(QDir::Files), QStringList());
    QVERIFY(!QFile::exists(m_dir.filePath(u"demo.log"_s)));
}

// A server URI with a password, in the report library or in the item: refused with code D, and
// the password is in no line, log record, --json result or --show output.
void TestCheckSet::passwordInAUriIsShownNowhere_data()
{
    QTest::addColumn<QString>("librarySource");
    QTest::addColumn<QString>("itemSource"); // the item's DataSource; empty: the library's
    QTest::addColumn<QString>("named");      // the data source as --check names it
    QTest::newRow("library, PostgreSQL")
        << u"postgresql://orvanta:S3cretPw@127.0.0.1:1/orvtest"_s << QString()
        << u"postgresql://orvanta@127.0.0.1:1/orvtest"_s;
    QTest::newRow("item, MariaDB")
        << u"demo.sqlite"_s << u"mariadb://orvanta:S3cretPw@127.0.0.1:1/orvtest"_s
        << u"mariadb://orvanta@127.0.0.1:1/orvtest"_s;
    QTest::newRow("item, password setting")
        << u"demo.sqlite"_s << u"postgresql://127.0.0.1:1/orvtest?password=S3cretPw"_s
        << u"postgresql://127.0.0.1:1/orvtest"_s;
}

void TestCheckSet::passwordInAUriIsShownNowhere()
{
    QFETCH(QString, librarySource);
    QFETCH(QString, itemSource);
    QFETCH(QString, named);
    const QByteArray secret = "S3cretPw";
    QTemporaryDir dir;
    QByteArray library = kLibrary;
    library.replace("datasource = \"demo.sqlite\"",
                    QByteArray("datasource = \"" + librarySource.toUtf8() + '"'));
    QVERIFY(writeFile(dir.filePath(u"uri.toml"_s), library));
    QByteArray set = "FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                     "Instructions::\r\nDisplayInstructions::N\r\n- - - - 1 - - - -\r\n"
                     "RI_REPORT::Sales\r\nDescription::Item\r\nRI_LIBRARY::" +
                     dir.filePath(u"uri.toml"_s).toUtf8() +
                     "\r\nRI_PRINTER::C\r\nRI_OUTFILE::" + dir.filePath(u"out.csv"_s).toUtf8() +
                     "\r\nRI_QUERY::S\r\n";
    if (!itemSource.isEmpty())
        set += "DataSource::" + itemSource.toUtf8() + "\r\n";
    set += "SetEnd";
    const QString path = dir.filePath(u"uri.ovs"_s);
    QVERIFY(writeFile(path, set));

    const Result checked = check(path, dir.path());
    QCOMPARE(checked.exitCode, 1);
    QCOMPARE(checked.out.size(), 1);
    QVERIFY2(checked.out.at(0).startsWith(u"1 Item: D "_s), qPrintable(checked.out.at(0)));
    QVERIFY2(checked.out.at(0).contains(named), qPrintable(checked.out.at(0)));

    const QString json = dir.filePath(u"results.json"_s);
    const Result ran = runner({path, u"--json"_s, json}, dir.path());
    QCOMPARE(ran.exitCode, 1);
    const Result shown = runner({u"--show"_s, path}, dir.path());
    QCOMPARE(shown.exitCode, 0);

    QFile results(json);
    QVERIFY(results.open(QIODevice::ReadOnly));
    const QByteArray resultBytes = results.readAll();
    QVERIFY(resultBytes.contains("\"errorCode\":\"D\""));
    QFile log(dir.filePath(u"uri.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logBytes = log.readAll();
    QVERIFY(!logBytes.isEmpty());
    for (const QByteArray &text :
         {checked.out.join(u'\n').toUtf8(), checked.err.toUtf8(), ran.out.join(u'\n').toUtf8(),
          ran.err.toUtf8(), shown.out.join(u'\n').toUtf8(), shown.err.toUtf8(), resultBytes,
          logBytes})
        QVERIFY2(!text.contains(secret), text.constData());
}

QTEST_GUILESS_MAIN(TestCheckSet)
#include "tst_checkset.moc"
