// Which ODBC DSNs the servers' own client libraries open, and that such a DSN then opens
// with the same login as through ODBC.
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <datasource.h>
#include <odbcdsn.h>

using namespace orv::engine;
using namespace Qt::StringLiterals;

namespace {

// What a DSN maps to, in one line; "ODBC" when it stays there.
QString summary(const std::optional<NativeDsn> &dsn)
{
    // Fields are joined with '|' in a fixed order, the last being sslMode for PostgreSQL and
    // socket for MariaDB; "pg|db1|5433|sales|||disable" is host db1, port 5433, database sales, no
    // user or password, TLS off.
    if (!dsn)
        return u"ODBC"_s;
    const bool pg = dsn->server == NativeDsn::Server::Postgres;
    return QStringList{pg ? u"pg"_s : u"my"_s,
                       dsn->host,
                       dsn->port,
                       dsn->database,
                       dsn->user,
                       dsn->password,
                       pg ? dsn->sslMode : dsn->socket}
        .join(u'|');
}

QString env(const char *name)
{
    // An unset variable comes back empty, which serversUp and initTestCase take as absent.
    return qEnvironmentVariable(name);
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Truncates first, so shorter text replaces longer; fails unless every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

class OdbcDsnTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapping_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("expected");
        // Drivers are recognised by file name; the MariaDB base also states CharacterSet=utf8mb4,
        // while a later row shows that leaving it out maps too.
        const QByteArray pg = "[Src]\nDriver=/usr/lib/odbc/psqlodbcw.so\n";
        const QByteArray my = "[Src]\nDriver=/usr/lib/odbc/libmaodbc.so\nCharacterSet=utf8mb4\n";
        // A PostgreSQL DSN without Port gets 5432 and without SSLmode gets "disable"; fetch
        // tuning, ReadOnly and Description do not block the native path.
        QTest::newRow("PostgreSQL, fetch tuning")
            << pg + "Servername=db1\nPort=5433\nDatabase=sales\nUseDeclareFetch=1\nFetch=10000\n"
            << QByteArray() << u"pg|db1|5433|sales|||disable"_s;
        QTest::newRow("PostgreSQL, a connection string's names, not read from a DSN")
            << pg + "Server=db1\n"
            << QByteArray() << u"ODBC"_s;
        // The TLS mode is lowered in case, so Require becomes require.
        QTest::newRow("PostgreSQL, login and TLS")
            << pg + "Servername=db1\nUsername=ann\nPassword=s3cret\nSSLmode=Require\n"
            << QByteArray() << u"pg|db1|5432||ann|s3cret|require"_s;
        QTest::newRow("PostgreSQL, read-only, described")
            << pg + "ReadOnly=1\nDescription=x\n"
            << QByteArray() << u"pg||5432||||disable"_s;
        // A driver given by name is looked up in the drivers sections built in mapping();
        // "Nothing" has no Driver key there, so it stays on ODBC.
        QTest::newRow("driver named in odbcinst.ini")
            << QByteArray("[Src]\nDriver=PostgreSQL Unicode\nServername=db1\n") << QByteArray()
            << u"pg|db1|5432||||disable"_s;
        QTest::newRow("driver named, unknown")
            << QByteArray("[Src]\nDriver=Nothing\n") << QByteArray() << u"ODBC"_s;
        // Each of these settings changes behaviour the native client would not reproduce, so the
        // DSN stays on ODBC.
        QTest::newRow("booleans as characters") << pg + "BoolsAsChar=0\n"
                                                << QByteArray() << u"ODBC"_s;
        QTest::newRow("texts as long texts") << pg + "TextAsLongVarchar=1\n"
                                             << QByteArray() << u"ODBC"_s;
        QTest::newRow("statements of its own") << pg + "ConnSettings=SET x=1\n"
                                               << QByteArray() << u"ODBC"_s;
        QTest::newRow("TLS mode unknown") << pg + "SSLmode=maybe\n" << QByteArray() << u"ODBC"_s;
        QTest::newRow("port not a number") << pg + "Port=5432x\n" << QByteArray() << u"ODBC"_s;
        QTest::newRow("key without a value") << pg + "Foo\n" << QByteArray() << u"ODBC"_s;
        QTest::newRow("ANSI driver") << QByteArray("[Src]\nDriver=/usr/lib/odbc/psqlodbca.so\n")
                                     << QByteArray() << u"ODBC"_s;
        QTest::newRow("another server's driver")
            << QByteArray("[Src]\nDriver=/usr/lib/odbc/libsqlite3odbc.so\n") << QByteArray()
            << u"ODBC"_s;
        // MariaDB takes DB or Database, User or UID, and PWD; Option=0 maps, while any other
        // option value stays on ODBC.
        QTest::newRow("MariaDB")
            << my + "Server=db2\nPort=3307\nDB=shop\nUser=bob\nPWD=pw\nOption=0\n"
            << QByteArray() << u"my|db2|3307|shop|bob|pw|"_s;
        QTest::newRow("MariaDB, socket") << my + "Socket=/run/my.sock\nDatabase=shop\nUID=bob\n"
                                         << QByteArray() << u"my|||shop|bob||/run/my.sock"_s;
        QTest::newRow("MariaDB, the driver's character set")
            << QByteArray("[Src]\nDriver=/usr/lib/odbc/libmaodbc.so\nServer=db2\n") << QByteArray()
            << u"my|db2|||||"_s;
        QTest::newRow("MariaDB, other character set") << my + "Charset=latin1\n"
                                                      << QByteArray() << u"ODBC"_s;
        QTest::newRow("MariaDB, option flags") << my + "Option=3\n" << QByteArray() << u"ODBC"_s;
        QTest::newRow("MariaDB, TLS") << my + "SSLVerify=1\n" << QByteArray() << u"ODBC"_s;
        // The system file is read only when the user file has no such section; a user section that
        // does not map still hides a system one that would.
        QTest::newRow("system file") << QByteArray("[Other]\nDriver=x\n") << pg + "Port=1\n"
                                     << u"pg||1||||disable"_s;
        QTest::newRow("user file hides the system's") << pg + "BoolsAsChar=0\n"
                                                      << pg + "Port=1\n"
                                                      << u"ODBC"_s;
        QTest::newRow("in neither file") << QByteArray("[Other]\n") << QByteArray() << u"ODBC"_s;
        // Section and key names match in any case, '#' and ';' lines are comments, and spaces and
        // CR are trimmed.
        QTest::newRow("names in any case, comments, spaces")
            << QByteArray("# a comment\n[sRC]\n; another\n  DRIVER = /x/psqlodbcw.so  \r\n"
                          "servername =  db1\r\n")
            << QByteArray() << u"pg|db1|5432||||disable"_s;
        // With a repeated key, the first value wins.
        QTest::newRow("first of a repeated key") << pg + "Port=1\nPort=2\n"
                                                 << QByteArray() << u"pg||1||||disable"_s;
    }
    void mapping()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QString, expected);
        const IniSections drivers =
            parseIni("[PostgreSQL Unicode]\nDriver=/usr/lib/odbc/psqlodbcw.so\n"
                     "[Nothing]\nDescription=no driver file\n");
        // nativeDsn takes the parsed user, system and driver files, so the mapping is tested
        // without touching the environment.
        QCOMPARE(summary(nativeDsn(u"Src"_s, parseIni(user), parseIni(system), drivers)), expected);
    }

    // The files the driver manager reads, and the switch that keeps every DSN on ODBC.
    void filesAndSwitch()
    {
        // ODBCINI names the user file itself, while ODBCSYSINI names the directory holding
        // odbc.ini and odbcinst.ini.
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"user.ini"_s);
        QVERIFY(writeFile(ini, "[Src]\nDriver=/x/psqlodbcw.so\nServername=db1\n"));
        const QByteArray oldIni = qgetenv("ODBCINI"), oldSys = qgetenv("ODBCSYSINI");
        // The guard also runs when a failed check returns early, so later tests see the prior
        // variables and no switch.
        const auto restore = qScopeGuard([&] {
            qputenv("ODBCINI", oldIni);
            qputenv("ODBCSYSINI", oldSys);
            qunsetenv("ORVANTA_ODBC_NATIVE");
        });
        qputenv("ODBCINI", ini.toUtf8());
        qputenv("ODBCSYSINI", dir.path().toUtf8());
        QCOMPARE(odbcIniFiles().system, dir.filePath(u"odbc.ini"_s));
        QCOMPARE(odbcIniFiles().drivers, dir.filePath(u"odbcinst.ini"_s));
        // With the switch unset, a mappable DSN takes the native path, as it does with "1"; only
        // "0" keeps it on ODBC.
        QCOMPARE(summary(nativeDsnFromFiles(u"Src"_s)), u"pg|db1|5432||||disable"_s);
        qputenv("ORVANTA_ODBC_NATIVE", "0");
        QCOMPARE(summary(nativeDsnFromFiles(u"Src"_s)), u"ODBC"_s);
        qputenv("ORVANTA_ODBC_NATIVE", "1");
        QCOMPARE(summary(nativeDsnFromFiles(u"Src"_s)), u"pg|db1|5432||||disable"_s);
    }

    // The test servers' DSNs (servers.sh) take the native path, or ODBC when it is switched
    // off; a DSN with a setting that does not map stays on ODBC.
    void serverDsnsTakeTheNativePath_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("switchedOff");
        // The client kind travels as an int and is compared with the opened connection's client()
        // cast the same way.
        QTest::addColumn<int>("client");
        QTest::newRow("PostgreSQL") << u"OrvPgTest"_s << false << int(ClientKind::Postgres);
        QTest::newRow("PostgreSQL, C locale")
            << u"OrvPgCTest"_s << false << int(ClientKind::Postgres);
        QTest::newRow("MariaDB") << u"OrvMyTest"_s << false << int(ClientKind::Mariadb);
        QTest::newRow("PostgreSQL, switched off")
            << u"OrvPgTest"_s << true << int(ClientKind::Odbc);
        QTest::newRow("MariaDB, switched off") << u"OrvMyTest"_s << true << int(ClientKind::Odbc);
    }
    void serverDsnsTakeTheNativePath()
    {
        // Without servers the row is skipped or failed inside serversUp; either way it must return
        // here.
        if (!serversUp())
            return;
        QFETCH(QString, dsn);
        QFETCH(bool, switchedOff);
        QFETCH(int, client);
        qputenv("ORVANTA_ODBC_NATIVE", switchedOff ? "0" : "1");
        const auto restore = qScopeGuard([] { qunsetenv("ORVANTA_ODBC_NATIVE"); });
        const OpenResult opened = openDataSource(dsn, QString(), env("ORVANTA_SERVER_USER"),
                                                 env("ORVANTA_SERVER_PASSWORD"));
        QVERIFY2(opened.connection, qPrintable(opened.error));
        QCOMPARE(int(opened.connection->client()), client);
        QString error;
        // Running SELECT 1 shows that the connection answers, not just that it opened.
        const auto tables = opened.connection->firstColumnTexts(u"SELECT 1"_s, &error);
        QVERIFY2(tables, qPrintable(error));
    }

    // Logins on both paths: the DSN's user name and password, the item's, or both (the
    // item's win where given). Each succeeds or fails alike; a failure names the DSN and never
    // a password.
    void sameLoginOnBothPaths_data()
    {
        // Rows carry only an index; the test rebuilds the case from loginCases(), and its DSN,
        // OrvLogin<index>, comes from initTestCase.
        QTest::addColumn<int>("index");
        const QList<LoginCase> cases = loginCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).tag) << i;
    }
    void sameLoginOnBothPaths()
    {
        if (!serversUp())
            return;
        QFETCH(int, index);
        const LoginCase c = loginCases().at(index);
        const QString dsn = u"OrvLogin%1"_s.arg(index);
        const auto restore = qScopeGuard([] { qunsetenv("ORVANTA_ODBC_NATIVE"); });
        // Native first, then ODBC: both must match the expected outcome, and an opened
        // connection's client must match the path that was asked for.
        for (const char *native : {"1", "0"}) {
            qputenv("ORVANTA_ODBC_NATIVE", native);
            const OpenResult opened = openDataSource(dsn, QString(), c.user, c.password);
            // The path's switch value prefixes the message, so a failure tells which path it came
            // from.
            const QString path = QString::fromLatin1(native) + u": "_s + opened.error;
            QVERIFY2(bool(opened.connection) == c.opens, qPrintable(path));
            if (opened.connection) {
                const bool isNative = opened.connection->client() != ClientKind::Odbc;
                QCOMPARE(isNative, qstrcmp(native, "1") == 0);
                continue;
            }
            QVERIFY2(opened.error.contains(dsn), qPrintable(path));
            // Neither the configured password nor the wrong test password may appear in a failure
            // message.
            for (const QString &secret : {env("ORVANTA_PW_PASSWORD"), u"Wr0ng-Pa55"_s})
                QVERIFY2(!opened.error.contains(secret), qPrintable(path));
        }
    }

    void initTestCase()
    {
        // Without the servers' variables the environment is left alone, and the server tests skip
        // through serversUp.
        if (env("ORVANTA_ODBCINI").isEmpty() || env("ORVANTA_PW_USER").isEmpty())
            return;
        // The driver manager reads its files once: every DSN of the test is in one file, set
        // before the first connection.
        QFile servers(env("ORVANTA_ODBCINI"));
        QVERIFY(servers.open(QIODevice::ReadOnly));
        QByteArray ini = servers.readAll();
        const IniSections sections = parseIni(ini);
        const QList<LoginCase> cases = loginCases();
        for (int i = 0; i < cases.size(); ++i) {
            const LoginCase &c = cases.at(i);
            // Each login section copies Driver and Port from the servers' own PostgreSQL or
            // MariaDB section, with lower-case lookups matching the case-insensitive names;
            // PostgreSQL needs Servername, since a Server key keeps it on ODBC.
            const QString model = c.pg ? u"orvpgtest"_s : u"orvmytest"_s;
            ini += "\n[OrvLogin" + QByteArray::number(i) +
                   "]\nDriver=" + sections.value(model).value(u"driver"_s).toUtf8() +
                   "\nPort=" + sections.value(model).value(u"port"_s).toUtf8() +
                   "\nDatabase=orvtest\n" + (c.pg ? "Servername" : "Server") + "=127.0.0.1\n" +
                   c.login;
        }
        // ODBCINI points to the combined file in m_dir, while ODBCSYSINI points to the servers'
        // directory so its odbcinst.ini is still found.
        QVERIFY(writeFile(m_dir.filePath(u"odbc.ini"_s), ini));
        qputenv("ODBCINI", m_dir.filePath(u"odbc.ini"_s).toUtf8());
        qputenv("ODBCSYSINI", QFileInfo(env("ORVANTA_ODBCINI")).absolutePath().toUtf8());
    }

private:
    struct LoginCase
    {
        // Here tag is the row name and pg chooses the server; login holds the DSN's key lines,
        // user and password are the item's (empty when not given), and opens is the expected
        // outcome on both paths.
        const char *tag;
        bool pg;
        QByteArray login; // the DSN's keys
        QString user, password;
        bool opens;
    };

    static QList<LoginCase> loginCases()
    {
        // The list is rebuilt from the environment on each call in the same order, so an index
        // stays valid between initTestCase and the tests.
        const QString pwUser = env("ORVANTA_PW_USER"), pw = env("ORVANTA_PW_PASSWORD");
        const QString myPw = env("ORVANTA_SERVER_PASSWORD");
        const QByteArray pgLogin =
            "Username=" + pwUser.toUtf8() + "\nPassword=" + pw.toUtf8() + "\n";
        const QByteArray myLogin = "UID=orvanta\nPWD=" + myPw.toUtf8() + "\n";
        const QString wrong = u"Wr0ng-Pa55"_s;
        // The item's wrong password beats the DSN's right one and fails, the item's user beats the
        // DSN's user and opens, and MariaDB without a password fails.
        return {
            {"PostgreSQL, the DSN's", true, pgLogin, {}, {}, true},
            {"PostgreSQL, the item's", true, {}, pwUser, pw, true},
            {"PostgreSQL, the item's wrong password over the DSN's",
             true,
             pgLogin,
             {},
             wrong,
             false},
            {"PostgreSQL, the item's user over the DSN's", true, pgLogin, u"orvanta"_s, {}, true},
            {"MariaDB, the DSN's", false, myLogin, {}, {}, true},
            {"MariaDB, the item's", false, {}, u"orvanta"_s, myPw, true},
            {"MariaDB, the item's wrong password over the DSN's", false, myLogin, {}, wrong, false},
            {"MariaDB, the item's user over the DSN's",
             false,
             "User=nobody\nPassword=" + myPw.toUtf8() + "\n",
             u"orvanta"_s,
             {},
             true},
            {"MariaDB, no password", false, "UID=orvanta\n", {}, {}, false},
        };
    }

    static bool serversUp()
    {
        // Uses the same condition as initTestCase, so the generated DSNs exist whenever this
        // returns true.
        if (!env("ORVANTA_ODBCINI").isEmpty() && !env("ORVANTA_PW_USER").isEmpty())
            return true;
        // qFail and qSkip only record the result, so the caller must still return on false.
        if (qgetenv("ORVANTA_REQUIRE_SERVERS") == "1")
            QTest::qFail("ORVANTA_REQUIRE_SERVERS=1 but the servers of servers.sh are not up",
                         __FILE__, __LINE__);
        else
            QTest::qSkip("no servers: eval \"$(tests/engine/servers.sh start)\"", __FILE__,
                         __LINE__);
        return false;
    }

    // Holds the generated odbc.ini for the whole run, since ODBCINI keeps pointing into it after
    // initTestCase returns.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(OdbcDsnTest)
#include "tst_odbcdsn.moc"
