// A server connection that breaks in the middle of a result: the cursor must say the
// connection was lost (the item then ends with code "D", a data source fault, not "R").
// Needs the servers of tests/engine/servers.sh; skips without, unless
// ORVANTA_REQUIRE_SERVERS=1.
#include "datasource.h"
#include "testservers.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace orv::engine;
using namespace Qt::StringLiterals;

namespace {

QString env(const char *name)
{
    return QString::fromUtf8(qgetenv(name));
}

// The session's id as the server knows it, asked over the connection itself.
QString sessionId(Connection &connection, const QString &server, QString *why)
{
    auto cursor = connection.execute(
        server == u"pg" ? u"SELECT pg_backend_pid()"_s : u"SELECT CONNECTION_ID()"_s, {}, why);
    if (!cursor || !cursor->next())
        return {};
    const std::string_view text = cursor->text(0);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Ends that session from outside, with the server's own client.
bool endSession(const QString &server, const QString &id, QString *why)
{
    QProcess client;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    if (server == u"pg") {
        e.insert(u"PGPASSWORD"_s, env("ORVANTA_SERVER_PASSWORD"));
        client.setProcessEnvironment(e);
        client.start(u"psql"_s,
                     {u"-X"_s, u"-q"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, env("ORVANTA_PG_PORT"),
                      u"-U"_s, env("ORVANTA_SERVER_USER"), u"-d"_s, u"orvtest"_s, u"-c"_s,
                      u"SELECT pg_terminate_backend(%1)"_s.arg(id)});
    } else {
        e.insert(u"MYSQL_PWD"_s, env("ORVANTA_SERVER_PASSWORD"));
        client.setProcessEnvironment(e);
        client.start(u"mariadb"_s,
                     {u"--no-defaults"_s, u"-h"_s, u"127.0.0.1"_s, u"-P"_s, env("ORVANTA_MY_PORT"),
                      u"-u"_s, env("ORVANTA_SERVER_USER"), u"-e"_s, u"KILL %1"_s.arg(id)});
    }
    if (!client.waitForFinished(30000) || client.exitCode() != 0) {
        *why = QString::fromUtf8(client.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

class ConnectionLostTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ORV_REQUIRE_SERVERS(!env("ORVANTA_ODBCINI").isEmpty() && !env("ORVANTA_PG_PORT").isEmpty());
        qputenv("ODBCINI", qgetenv("ORVANTA_ODBCINI"));
        // The DSNs through their ODBC drivers; the URIs are the client libraries' rows.
        qputenv("ORVANTA_ODBC_NATIVE", "0");
        qputenv("ODBCSYSINI", QFileInfo(env("ORVANTA_ODBCINI")).absolutePath().toUtf8());
    }

    void brokenMidResult_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sql");
        // Another statement on the connection after the break: the rest of the rows are
        // read ahead for it, and that reading fails.
        QTest::addColumn<bool>("anotherStatement");
        // Far more rows than a client holds in its buffers.
        // (A set function's rows are gathered before the first is sent; a join of two streams.)
        const QString pgRows =
            u"SELECT a.g FROM generate_series(1, 20000) a(g), generate_series(1, 20000) b(g)"_s;
        const QString myRows = u"SELECT 1 FROM information_schema.COLLATIONS a, "
                               "information_schema.COLLATIONS b, information_schema.COLLATIONS c"_s;
        const QString pgUri = u"postgresql://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_PG_PORT"));
        const QString myUri = u"mariadb://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_MY_PORT"));
        QTest::newRow("PostgreSQL, native") << pgUri << u"pg"_s << pgRows << false;
        QTest::newRow("MariaDB, native") << myUri << u"my"_s << myRows << false;
        QTest::newRow("PostgreSQL, ODBC") << u"OrvPgTest"_s << u"pg"_s << pgRows << false;
        QTest::newRow("PostgreSQL, native, read ahead") << pgUri << u"pg"_s << pgRows << true;
        QTest::newRow("MariaDB, native, read ahead") << myUri << u"my"_s << myRows << true;
        // Not MariaDB over ODBC: its driver reads the whole result before it hands over the
        // first row, so nothing is left to break.
    }

    void brokenMidResult()
    {
        QFETCH(QString, source);
        QFETCH(QString, server);
        QFETCH(QString, sql);
        QFETCH(bool, anotherStatement);
        OpenResult opened = openDataSource(source, QString(), env("ORVANTA_SERVER_USER"),
                                           env("ORVANTA_SERVER_PASSWORD"));
        QVERIFY2(opened.connection, qPrintable(opened.error));
        QString error;
        const QString id = sessionId(*opened.connection, server, &error);
        QVERIFY2(!id.isEmpty(), qPrintable(error));
        auto cursor = opened.connection->execute(sql, {}, &error);
        QVERIFY2(cursor, qPrintable(error));
        QVERIFY2(cursor->next(), qPrintable(cursor->error()));
        QString why;
        QVERIFY2(endSession(server, id, &why), qPrintable(why));
        if (anotherStatement)
            QVERIFY(!opened.connection->execute(u"SELECT 1"_s, {}, &why));
        qint64 rows = 0;
        while (cursor->next())
            QVERIFY2(++rows < 100000000, "the rows went on after the session ended");
        QVERIFY(!cursor->error().isEmpty());
        QVERIFY2(cursor->connectionLost(), qPrintable(cursor->error()));
    }

    // A statement the server refuses is the report's fault, not a lost connection.
    void refusedStatementIsNotALostConnection()
    {
        OpenResult opened =
            openDataSource(u"postgresql://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_PG_PORT")),
                           QString(), env("ORVANTA_SERVER_USER"), env("ORVANTA_SERVER_PASSWORD"));
        QVERIFY2(opened.connection, qPrintable(opened.error));
        QString error;
        auto cursor = opened.connection->execute(
            u"SELECT 1 / (g - 3) FROM generate_series(1, 5) g"_s, {}, &error);
        if (cursor) {
            while (cursor->next()) {
            }
            error = cursor->error();
            QVERIFY(!cursor->connectionLost());
        }
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ConnectionLostTest)
#include "tst_connectionlost.moc"
