// Items tried again after their data source failed (--retry), and runs of the items that
// failed before (--only-failed), through orvanta-run and the real runtime. The data source
// that fails is a database file that is not there yet, or the PostgreSQL server of
// tests/engine/servers.sh, stopped.
#include "testservers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kDemoDb = QStringLiteral(ORVANTA_BINDIR "/../examples/demo.sqlite");

// The library: "Late" reads late.sqlite beside it (missing until a test puts it there),
// "Good" the demo database, "Broken" a table the demo database does not have, and "Server"
// the PostgreSQL test server when its port is known.
bool writeLibrary(const QTemporaryDir &dir)
{
    QByteArray text;
    const auto report = [&text](const QByteArray &name, const QByteArray &source,
                                const QByteArray &table) {
        text += "[[report]]\nname = \"" + name + "\"\ndatasource = \"" + source +
                "\"\nmaster = \"" + table + "\"\n  [[report.column]]\n  field = \"CUSTNO\"\n";
    };
    report("Late", "late.sqlite", "CUSTOMERS");
    report("Good", kDemoDb.toUtf8(), "CUSTOMERS");
    report("Broken", kDemoDb.toUtf8(), "NO_SUCH_TABLE");
    report("Server", "postgresql://orvanta@127.0.0.1:" + qgetenv("ORVANTA_PG_PORT") + "/orvtest",
           "CUSTOMERS");
    QFile file(dir.filePath(u"lib.toml"_s));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The set of these reports, each to its own CSV file.
bool writeSet(const QTemporaryDir &dir, const QString &name, const QStringList &reports)
{
    QByteArray set = "FileVersion::Version 1.1 SQL\r\n";
    for (qsizetype i = 0; i < reports.size(); ++i)
        set +=
            "RI_REPORT::" + reports[i].toUtf8() +
            "\r\nRI_LIBRARY::" + dir.filePath(u"lib.toml"_s).toUtf8() +
            "\r\nRI_PRINTER::C\r\nRI_OUTFILE::" + dir.filePath(u"out%1.csv"_s.arg(i + 1)).toUtf8() +
            "\r\nRI_QUERY::S\r\n";
    set += "SetEnd";
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(set) == set.size();
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray log;
    QList<QJsonObject> items;
    QJsonObject summary;
    qint64 seconds = 0;
};

// Runs the set with `arguments`; `onRetry` is called once, when the first try has failed and
// the runner waits to try again.
Run runSet(const QTemporaryDir &dir, const QString &set, const QStringList &arguments,
           const std::function<void(QProcess &)> &onRetry = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, QStringLiteral(ORVANTA_BINDIR "/libttrpt.so"));
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(kRunner, QStringList{dir.filePath(set)} + arguments);
    Run r;
    bool retried = false;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        process.waitForReadyRead(100);
        r.out += process.readAllStandardOutput();
        if (onRetry && !retried && r.out.contains("trying again")) {
            retried = true;
            onRetry(process);
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.seconds = clock.elapsed() / 1000;
    r.out += process.readAllStandardOutput() + process.readAllStandardError();
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QFile log(dir.filePath(QFileInfo(set).completeBaseName() + u".log"_s));
    if (log.open(QIODevice::ReadOnly))
        r.log = log.readAll();
    QFile json(dir.filePath(u"results.json"_s));
    if (json.open(QIODevice::ReadOnly))
        for (const QByteArray &line : json.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(u"summary"_s))
                r.summary = o.value(u"summary"_s).toObject();
            else if (!o.isEmpty())
                r.items.append(o);
        }
    return r;
}

bool putLateDatabase(const QTemporaryDir &dir)
{
    return QFile::copy(kDemoDb, dir.filePath(u"late.sqlite"_s));
}

// The error codes of an item's tries, in their order ("" for one that ran well).
QStringList tryCodes(const QJsonObject &item)
{
    QStringList codes;
    for (const QJsonValue &t : item.value(u"tries"_s).toArray())
        codes.append(t.toObject().value(u"errorCode"_s).toString());
    return codes;
}

// The item lines in a log or on stdout: each starts with its date.
int itemLines(const QByteArray &text)
{
    static const QRegularExpression line(u"^\\d{1,2}/\\d{1,2}/\\d\\d "_s,
                                         QRegularExpression::MultilineOption);
    return int(QString::fromUtf8(text).count(line));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a shell command with the server's folder and port in its environment; its status.
int serverCommand(const QString &command)
{
    return QProcess::execute(
        u"bash"_s, {u"-c"_s, u"pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1); as=; "
                             "[ \"$(id -u)\" -eq 0 ] && as='runuser -u postgres --'; "_s +
                                 command});
}

} // namespace

class TestRunRetry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(writeLibrary(*m_dir));
    }

    void retriesOnlyDataSourceFailures_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("appearsDuringWait"); // late.sqlite is put in place
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("codes"); // of the item's tries
        const QStringList wait0 = {u"--retry-wait"_s, u"0"_s};
        QTest::newRow("the database appears during the wait")
            << u"Late"_s << QStringList{u"--retry"_s, u"3"_s, u"--retry-wait"_s, u"2"_s} << true
            << 0 << QStringList{u"D"_s, QString()};
        QTest::newRow("the database never appears")
            << u"Late"_s << QStringList{u"--retry"_s, u"2"_s} + wait0 << false << 1
            << QStringList{u"D"_s, u"D"_s, u"D"_s};
        QTest::newRow("no retry unless asked")
            << u"Late"_s << QStringList{} << false << 1 << QStringList{u"D"_s};
        QTest::newRow("a failing definition is not tried again")
            << u"Broken"_s << QStringList{u"--retry"_s, u"3"_s} + wait0 << false << 1
            << QStringList{u"R"_s};
    }

    void retriesOnlyDataSourceFailures()
    {
        const QTemporaryDir &dir = *m_dir;
        QFETCH(QString, report);
        QFETCH(QStringList, arguments);
        QFETCH(bool, appearsDuringWait);
        QFETCH(int, exitCode);
        QFETCH(QStringList, codes);
        QVERIFY(writeSet(dir, u"set.ovs"_s, {report}));
        const Run r =
            runSet(dir, u"set.ovs"_s,
                   arguments + QStringList{u"--json"_s, dir.filePath(u"results.json"_s)},
                   [&](QProcess &) { QVERIFY(!appearsDuringWait || putLateDatabase(dir)); });
        QVERIFY2(r.exitCode == exitCode, r.out.constData());
        QCOMPARE(r.items.size(), 1);
        QCOMPARE(tryCodes(r.items[0]), codes);
        QCOMPARE(r.items[0].value(u"ok"_s).toBool(), exitCode == 0);
        QCOMPARE(r.items[0].value(u"errorCode"_s).toString(), codes.last());
        // Each try is in the log and on stdout as an item is, the failed ones that were
        // tried again with their error and a note that says so.
        const int tries = int(codes.size());
        QCOMPARE(itemLines(r.log), tries);
        QCOMPARE(itemLines(r.out), tries);
        QCOMPARE(r.log.count("failed on its data source; trying again in"), tries - 1);
        QCOMPARE(r.out.count("failed on its data source; trying again in"), tries - 1);
        QCOMPARE(r.log.count("!! "), 2 * (tries - 1) + (exitCode == 0 ? 0 : 1));
    }

    // A stop signal while the runner waits to try again: no further try, the record written.
    void signalDuringTheWaitCancels()
    {
        const QTemporaryDir &dir = *m_dir;
        QVERIFY(writeSet(dir, u"set.ovs"_s, {u"Late"_s, u"Good"_s}));
        const Run r = runSet(dir, u"set.ovs"_s,
                             {u"--retry"_s, u"5"_s, u"--retry-wait"_s, u"60"_s, u"--json"_s,
                              dir.filePath(u"results.json"_s)},
                             [](QProcess &p) { ::kill(pid_t(p.processId()), SIGTERM); });
        QVERIFY2(r.exitCode == 1, r.out.constData());
        QVERIFY2(r.seconds < 20, QByteArray::number(r.seconds).constData());
        QCOMPARE(r.items.size(), 1);
        QCOMPARE(tryCodes(r.items[0]), QStringList{u"D"_s});
        QVERIFY(r.summary.value(u"canceled"_s).toBool());
        QVERIFY2(r.log.contains("Set=") && r.log.count("trying again in") == 1, r.log.constData());
        QCOMPARE(r.out.count("trying again in"), 1);
        QVERIFY(!QFile::exists(dir.filePath(u"out2.csv"_s)));
    }

    void onlyFailedRunsThoseItems()
    {
        const QTemporaryDir &dir = *m_dir;
        QVERIFY(writeSet(dir, u"set.ovs"_s, {u"Good"_s, u"Late"_s, u"Good"_s}));
        const QString results = dir.filePath(u"results.json"_s);
        const Run first = runSet(dir, u"set.ovs"_s, {u"--json"_s, results});
        QCOMPARE(first.exitCode, 1);
        QCOMPARE(first.items.size(), 3);
        QVERIFY(QFile::remove(dir.filePath(u"out1.csv"_s)));
        QVERIFY(putLateDatabase(dir));

        // The results read may also be the ones written.
        const Run again =
            runSet(dir, u"set.ovs"_s, {u"--only-failed"_s, results, u"--json"_s, results});
        QVERIFY2(again.exitCode == 0, again.out.constData());
        QCOMPARE(again.items.size(), 1);
        QCOMPARE(again.items[0].value(u"index"_s).toInt(), 2);
        QCOMPARE(again.items[0].value(u"report"_s).toString(), u"Late"_s);
        QCOMPARE(again.summary.value(u"run"_s).toInt(), 1);
        QVERIFY(!QFile::exists(dir.filePath(u"out1.csv"_s)));
        QVERIFY(QFile::exists(dir.filePath(u"out2.csv"_s)));

        // Nothing failed in those: nothing runs.
        const Run none = runSet(dir, u"set.ovs"_s, {u"--only-failed"_s, results});
        QVERIFY2(none.exitCode == 0 && none.out.contains("nothing to run"), none.out.constData());
        QVERIFY(!QFile::exists(dir.filePath(u"out1.csv"_s)));
    }

    void onlyFailedRefusesOtherResults_data()
    {
        QTest::addColumn<QStringList>("setReports"); // the set as it is run
        QTest::addColumn<QString>("resultsOf");      // the set that wrote the results
        QTest::addColumn<QByteArray>("results");     // in place of them, when not empty
        QTest::addColumn<QByteArray>("why");
        const QStringList set = {u"Good"_s, u"Late"_s};
        QTest::newRow("another set's results")
            << set << u"other.ovs"_s << QByteArray() << QByteArray("not of");
        QTest::newRow("the set changed at the failed item")
            << QStringList{u"Good"_s, u"Good"_s} << u"set.ovs"_s << QByteArray()
            << QByteArray("the set changed");
        QTest::newRow("not results")
            << set << QString() << QByteArray("Set=x\n") << QByteArray("not the --json results");
        QTest::newRow("cut short") << set << QString() << QByteArray("{\"index\":2,\"ok\":false}\n")
                                   << QByteArray("not the complete");
        QTest::newRow("missing") << set << QString() << QByteArray("-")
                                 << QByteArray("no results file");
    }

    void onlyFailedRefusesOtherResults()
    {
        const QTemporaryDir &dir = *m_dir;
        QFETCH(QStringList, setReports);
        QFETCH(QString, resultsOf);
        QFETCH(QByteArray, results);
        QFETCH(QByteArray, why);
        const QString file = dir.filePath(u"results.json"_s);
        if (!resultsOf.isEmpty()) {
            QVERIFY(writeSet(dir, resultsOf, {u"Good"_s, u"Late"_s}));
            QCOMPARE(runSet(dir, resultsOf, {u"--json"_s, file}).exitCode, 1);
        } else if (results != "-") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(results);
        }
        QVERIFY(writeSet(dir, u"set.ovs"_s, setReports));
        QFile::remove(dir.filePath(u"out1.csv"_s));
        QFile::remove(dir.filePath(u"set.log"_s));
        const QByteArray before = readAll(file);
        const Run r = runSet(dir, u"set.ovs"_s, {u"--only-failed"_s, file});
        QVERIFY2(r.exitCode == 2, r.out.constData());
        QVERIFY2(r.out.contains(why), r.out.constData());
        // Nothing ran: no output, no record, the results as they were.
        QVERIFY(!QFile::exists(dir.filePath(u"out1.csv"_s)));
        QVERIFY(r.log.isEmpty());
        QCOMPARE(readAll(file), before);
    }

    // The PostgreSQL server is stopped when the run starts and started again while the
    // runner waits: a later try succeeds, and the log shows each try.
    void serverBackDuringTheWait()
    {
        const QTemporaryDir &dir = *m_dir;
        ORV_REQUIRE_SERVERS(!qgetenv("ORVANTA_DB_DIR").isEmpty() &&
                            !qgetenv("ORVANTA_PG_PORT").isEmpty());
        const QString dataDir = QString::fromUtf8(qgetenv("ORVANTA_DB_DIR"));
        const QString port = QString::fromUtf8(qgetenv("ORVANTA_PG_PORT"));
        const QString start =
            u"$as \"$pgbin/pg_ctl\" -D '%1/pg' -l '%1/pg/server.log' -w -o "
            "'-c listen_addresses=127.0.0.1 -p %2 -k %1/pgsock -c fsync=off' start >/dev/null"_s
                .arg(dataDir, port);
        QCOMPARE(serverCommand(
                     u"$as \"$pgbin/pg_ctl\" -D '%1/pg' -m fast -w stop >/dev/null"_s.arg(dataDir)),
                 0);
        // However the test ends, the server is up again for the others.
        const auto restart = qScopeGuard([&] { serverCommand(start + u" 2>/dev/null || true"_s); });
        QVERIFY(writeSet(dir, u"set.ovs"_s, {u"Server"_s}));
        int started = -1;
        const Run r = runSet(dir, u"set.ovs"_s,
                             {u"--retry"_s, u"3"_s, u"--retry-wait"_s, u"2"_s, u"--json"_s,
                              dir.filePath(u"results.json"_s)},
                             [&](QProcess &) { started = serverCommand(start); });
        QCOMPARE(started, 0);
        QVERIFY2(r.exitCode == 0, QByteArray(r.out + r.log).constData());
        QCOMPARE(r.items.size(), 1);
        const QStringList codes = tryCodes(r.items[0]);
        QVERIFY2(codes.size() >= 2 && codes.first() == u"D"_s && codes.last().isEmpty(),
                 qPrintable(codes.join(u',')));
        // Every failed try's line, its error and the note, then the line of the one that ran.
        QCOMPARE(itemLines(r.log), codes.size());
        QCOMPARE(r.log.count("failed on its data source; trying again in 2 s"), codes.size() - 1);
        QCOMPARE(r.log.count("!! "), 2 * (codes.size() - 1));
        QVERIFY(QFile::exists(dir.filePath(u"out1.csv"_s)));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestRunRetry)
#include "tst_runretry.moc"
