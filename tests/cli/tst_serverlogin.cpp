// Logins that fail, end to end through orvanta-run and the real runtime: a wrong password on
// each server and path, and a host that never answers. Each ends its item with code D and a
// message that says why, never holding the password, within the connect timeout.
// The wrong-password rows need the servers of tests/engine/servers.sh.
#include "setformat.h"
#include "testservers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kRuntime = QStringLiteral(ORVANTA_BINDIR "/libttrpt.so");

// exitCode stays -1 when the run did not finish within a minute or was ended by a signal; json
// holds the --json results alone, for the error-code checks.
struct Result
{
    int exitCode = -1;
    QByteArray all; // stdout, stderr, the --json results and the log
    QByteArray json;
};

// Runs one item of report "Sales" over `source` with that login, with --json.
Result runItem(const QTemporaryDir &dir, const QString &source, const QString &user,
               const QString &password)
{
    // Truncate lets a second call in the same folder replace the earlier library and set.
    QFile library(dir.filePath(u"login.toml"_s));
    if (!library.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    library.write("[[report]]\nname = \"Sales\"\ndatasource = \"" + source.toUtf8() +
                  "\"\nmaster = \"CUSTOMERS\"\n  [[report.column]]\n  field = \"CUSTNO\"\n");
    library.close();
    QFile set(dir.filePath(u"login.ovs"_s));
    if (!set.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The item carries UserName and a Password field passed through orv::ScrambleText in its
    // Scramble direction.
    set.write("FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\nInstructions::\r\n"
              "DisplayInstructions::N\r\n- - - - 1 - - - -\r\nRI_REPORT::Sales\r\n"
              "Description::Item\r\nRI_LIBRARY::" +
              library.fileName().toUtf8() +
              "\r\nRI_PRINTER::C\r\nRI_OUTFILE::" + dir.filePath(u"out.csv"_s).toUtf8() +
              "\r\nRI_QUERY::S\r\nUserName::" + user.toUtf8() + "\r\nPassword::" +
              orv::ScrambleText(password, orv::ScrambleDirection::Scramble).toUtf8() +
              "\r\nSetEnd");
    set.close();
    // The old log is removed so that r.all holds only this run's log.
    QFile::remove(dir.filePath(u"login.log"_s));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kRuntime);
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"HOME"_s, dir.path());
    // ODBCINI comes from the test environment so the DSN rows' names resolve; it is empty when
    // that variable is unset.
    env.insert(u"ODBCINI"_s, QString::fromUtf8(qgetenv("ORVANTA_ODBCINI")));
    // loginFilesGiveThePassword writes a file named "none" in this folder to supply the PostgreSQL
    // password.
    env.insert(u"PGPASSFILE"_s, dir.filePath(u"none"_s)); // the caller's own stays out
    process.setProcessEnvironment(env);
    const QString json = dir.filePath(u"results.json"_s);
    process.start(kRunner, {set.fileName(), u"--json"_s, json});
    Result r;
    // A run longer than a minute returns the empty Result, exit code -1.
    if (!process.waitForFinished(60000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QFile results(json);
    if (results.open(QIODevice::ReadOnly))
        r.json = results.readAll();
    QFile log(dir.filePath(u"login.log"_s));
    // Every place a password could leak goes into one buffer: stdout, stderr, the results and the
    // log. The password checks therefore cover all of them at once.
    r.all = process.readAllStandardOutput() + process.readAllStandardError() + r.json +
            (log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    return r;
}

bool serversUp()
{
    // The port variables are not checked here; the rows read them and build sources with whatever
    // they hold.
    return !qgetenv("ORVANTA_ODBCINI").isEmpty() && !qgetenv("ORVANTA_PW_USER").isEmpty();
}

} // namespace

class TestServerLogin final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrongPassword_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("why"); // in the message, letter case aside
        const QString port = QString::fromUtf8(qgetenv("ORVANTA_PG_PORT"));
        const QString pwUser = QString::fromUtf8(qgetenv("ORVANTA_PW_USER"));
        // Each DSN appears in two rows that differ only in this value, so the ODBC path and the
        // native path are both tried.
        QTest::addColumn<QByteArray>("native"); // ORVANTA_ODBC_NATIVE
        QTest::newRow("PostgreSQL, URI")
            << u"postgresql://127.0.0.1:%1/orvtest"_s.arg(port) << pwUser
            << u"password authentication failed"_s << QByteArray("1");
        QTest::newRow("PostgreSQL, ODBC")
            << u"OrvPgTest"_s << pwUser << u"password authentication failed"_s << QByteArray("0");
        QTest::newRow("MariaDB, ODBC")
            << u"OrvMyTest"_s << u"orvanta"_s << u"access denied"_s << QByteArray("0");
        QTest::newRow("PostgreSQL, DSN through libpq")
            << u"OrvPgTest"_s << pwUser << u"password authentication failed"_s << QByteArray("1");
        QTest::newRow("MariaDB, DSN through its client library")
            << u"OrvMyTest"_s << u"orvanta"_s << u"access denied"_s << QByteArray("1");
    }

    void wrongPassword()
    {
        ORV_REQUIRE_SERVERS(serversUp());
        QFETCH(QString, source);
        QFETCH(QString, user);
        QFETCH(QString, why);
        QFETCH(QByteArray, native);
        // Set in the test's own environment, which runItem copies for the child. The guard unsets
        // it afterwards, so later rows and tests run without it.
        qputenv("ORVANTA_ODBC_NATIVE", native);
        const auto restore = qScopeGuard([] { qunsetenv("ORVANTA_ODBC_NATIVE"); });
        QTemporaryDir dir;
        const QByteArray wrong = "Wr0ng-Pa55word";
        const Result r = runItem(dir, source, user, QString::fromUtf8(wrong));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.json.contains("\"errorCode\":\"D\""), r.json.constData());
        QVERIFY2(QString::fromUtf8(r.json).contains(why, Qt::CaseInsensitive), r.json.constData());
        // Only a DSN name is looked for in the message; URI rows skip this check.
        if (!source.contains(u"://"))
            QVERIFY2(r.json.contains(source.toUtf8()), r.json.constData());
        // The plain wrong password may appear nowhere: not in the output, the results or the log.
        QVERIFY2(!r.all.contains(wrong), r.all.constData());
        // A failed login writes no output file.
        QVERIFY(!QFile::exists(dir.filePath(u"out.csv"_s)));
    }

    void rightPasswordRuns()
    {
        if (!serversUp())
            QSKIP("no servers");
        QTemporaryDir dir;
        const QString source = u"postgresql://127.0.0.1:%1/orvtest"_s.arg(
            QString::fromUtf8(qgetenv("ORVANTA_PG_PORT")));
        const Result r = runItem(dir, source, QString::fromUtf8(qgetenv("ORVANTA_PW_USER")),
                                 QString::fromUtf8(qgetenv("ORVANTA_PW_PASSWORD")));
        QVERIFY2(r.exitCode == 0, r.all.constData());
        // The correct password is likewise kept out of the output, results and log.
        QVERIFY(!r.all.contains(qgetenv("ORVANTA_PW_PASSWORD")));
    }

    // The servers' own login files fill in a password the item leaves out: MariaDB's option
    // file in the home folder, PostgreSQL's password file.
    void loginFilesGiveThePassword_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        const QByteArray pgPort = qgetenv("ORVANTA_PG_PORT");
        const QByteArray pwUser = qgetenv("ORVANTA_PW_USER");
        // HOME is the temporary folder, so .my.cnf there is the option file in the home folder.
        QTest::newRow("MariaDB, ~/.my.cnf")
            << u"mariadb://127.0.0.1:%1/orvtest"_s.arg(
                   QString::fromUtf8(qgetenv("ORVANTA_MY_PORT")))
            << u"orvanta"_s << u".my.cnf"_s
            << QByteArray("[client]\npassword=" + qgetenv("ORVANTA_SERVER_PASSWORD") + "\n");
        // The name "none" matches the PGPASSFILE that runItem sets; the line gives host, port,
        // database, user and password, colon-separated.
        QTest::newRow("PostgreSQL, password file")
            << u"postgresql://127.0.0.1:%1/orvtest"_s.arg(QString::fromUtf8(pgPort))
            << QString::fromUtf8(pwUser) << u"none"_s
            << QByteArray("127.0.0.1:" + pgPort + ":orvtest:" + pwUser + ":" +
                          qgetenv("ORVANTA_PW_PASSWORD") + "\n");
    }

    void loginFilesGiveThePassword()
    {
        if (!serversUp())
            QSKIP("no servers");
        QFETCH(QString, source);
        QFETCH(QString, user);
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        QFile login(dir.filePath(file));
        QVERIFY(login.open(QIODevice::WriteOnly));
        // Owner-only permissions, since libpq ignores a password file that group or others can
        // read.
        QVERIFY(login.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        login.write(text);
        login.close();
        // The empty password leaves the item without one, so only the login file can supply it.
        const Result r = runItem(dir, source, user, QString());
        QVERIFY2(r.exitCode == 0, r.all.constData());
        QVERIFY(QFile::exists(dir.filePath(u"out.csv"_s)));
    }

    // A listening socket that accepts nothing, its queue full: the connection's SYN goes
    // unanswered, as with a host behind a firewall that drops it. The run ends with the
    // connect timeout (10 seconds), not the system's of minutes.
    void unansweredHostEndsWithinTheConnectTimeout()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        // The zeroed sin_port lets bind pick a free port, which getsockname then reads back into
        // `address`.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        // Filling the queue: what it holds is never accepted.
        QList<int> fillers;
        // Three non-blocking connects, their results unchecked, take the queue's places; the short
        // wait lets their handshakes settle before the run.
        for (int i = 0; i < 3; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(s, reinterpret_cast<sockaddr *>(&address), length);
            fillers << s;
        }
        QTest::qWait(200);

        QTemporaryDir dir;
        QElapsedTimer clock;
        clock.start();
        const Result r =
            runItem(dir, u"postgresql://127.0.0.1:%1/orvtest"_s.arg(ntohs(address.sin_port)),
                    u"orvanta"_s, u"Unheard-Pa55"_s);
        // The time is cut to whole seconds; the limit of 25 leaves room above the 10-second
        // connect timeout.
        const qint64 seconds = clock.elapsed() / 1000;
        // The sockets are closed before the checks, because a failing check returns at once and
        // would leave them open.
        for (int s : fillers)
            ::close(s);
        ::close(listener);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.json.contains("\"errorCode\":\"D\""), r.json.constData());
        QVERIFY2(r.json.contains("timeout"), r.json.constData());
        QVERIFY2(!r.all.contains("Unheard-Pa55"), r.all.constData());
        QVERIFY2(seconds < 25, QByteArray::number(seconds).constData());
    }
};

QTEST_GUILESS_MAIN(TestServerLogin)
#include "tst_serverlogin.moc"
