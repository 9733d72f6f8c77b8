// A MariaDB cursor closed before its last row (the designer's page one, a cancelled run, a
// report cut after its end page): the server stops the statement instead of sending every
// row, and the connection takes its next statement. The server's count of rows sent to the
// session shows which happened. Needs the servers of tests/engine/servers.sh; skips without,
// unless ORVANTA_REQUIRE_SERVERS=1.
#include "datasource.h"
#include "testservers.h"

#include <QProcess>
#include <QTest>

using namespace orv::engine;
using namespace Qt::StringLiterals;

namespace {

QString env(const char *name)
{
    return QString::fromUtf8(qgetenv(name));
}

// An account that may hold one session only: the second session that would stop a statement
// cannot open.
const QString kOneSessionUser = u"orvone"_s;
const QString kOneSessionPassword = u"orvone-Secret1"_s;

std::unique_ptr<Connection> open(const QString &user, const QString &password)
{
    OpenResult opened = openDataSource(
        u"mariadb://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_MY_PORT")), QString(), user, password);
    if (!opened.connection)
        qWarning("%s", qPrintable(opened.error));
    return std::move(opened.connection);
}

// The first column of each row, or an error text when the statement fails.
QStringList values(Connection &connection, const QString &sql)
{
    QString error;
    auto cursor = connection.execute(sql, {}, &error);
    if (!cursor)
        return {u"error: "_s + error};
    QStringList out;
    while (cursor->next()) {
        const std::string_view text = cursor->text(0);
        out << QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (!cursor->error().isEmpty())
        out << u"error: "_s + cursor->error();
    return out;
}

// Rows the server has sent to this session so far.
qint64 rowsSent(Connection &connection)
{
    const QStringList sent = values(connection, u"SELECT VARIABLE_VALUE FROM "
                                                "information_schema.SESSION_STATUS WHERE "
                                                "VARIABLE_NAME = 'ROWS_SENT'"_s);
    bool ok = false;
    const qint64 count = sent.size() == 1 ? sent.first().toLongLong(&ok) : -1;
    return ok ? count : -1;
}

} // namespace

class CursorCloseTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ORV_REQUIRE_SERVERS(!env("ORVANTA_MY_PORT").isEmpty() && !env("ORVANTA_DB_DIR").isEmpty());
        QProcess client;
        client.start(
            u"mariadb"_s,
            {u"--no-defaults"_s, u"-S"_s, env("ORVANTA_DB_DIR") + u"/my/sock"_s, u"-uroot"_s,
             u"-e"_s,
             u"CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2' WITH "
             "MAX_USER_CONNECTIONS 1; GRANT SELECT ON orvtest.* TO '%1'@'127.0.0.1';"_s.arg(
                 kOneSessionUser, kOneSessionPassword)});
        QVERIFY(client.waitForFinished(30000));
        QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
    }

    void closedEarly_data()
    {
        QTest::addColumn<bool>("oneSession");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("allSent"); // else far fewer rows than the result holds
        QTest::newRow("many rows, a few read") << false << qint64(10000000) << 3 << false;
        QTest::newRow("many rows, one read") << false << qint64(10000000) << 1 << false;
        // Sent before the close: the stop finds the session idle, which must not touch the
        // next statement.
        QTest::newRow("few rows, one read") << false << qint64(5) << 1 << true;
        QTest::newRow("few rows, all read but the end") << false << qint64(5) << 5 << true;
        // No second session: the rows are read to their end, as before.
        QTest::newRow("no second session") << true << qint64(200000) << 3 << true;
    }

    void closedEarly()
    {
        QFETCH(bool, oneSession);
        QFETCH(qint64, rows);
        QFETCH(int, read);
        QFETCH(bool, allSent);
        auto connection = oneSession
                              ? open(kOneSessionUser, kOneSessionPassword)
                              : open(env("ORVANTA_SERVER_USER"), env("ORVANTA_SERVER_PASSWORD"));
        QVERIFY(connection);
        const qint64 before = rowsSent(*connection);
        QVERIFY(before >= 0);
        QString error;
        auto cursor = connection->execute(u"SELECT seq FROM seq_1_to_%1"_s.arg(rows), {}, &error);
        QVERIFY2(cursor, qPrintable(error));
        for (int i = 0; i < read; ++i)
            QVERIFY2(cursor->next(), qPrintable(cursor->error()));
        cursor.reset();

        const qint64 sent = rowsSent(*connection) - before;
        QVERIFY2(allSent ? sent >= rows : sent < rows / 10,
                 qPrintable(u"%1 rows sent"_s.arg(sent)));
        QCOMPARE(values(*connection, u"SELECT seq FROM seq_1_to_3"_s),
                 QStringList({u"1"_s, u"2"_s, u"3"_s}));
    }

    // Another statement while rows are still coming reads the rest of them first: none is lost.
    void anotherStatementKeepsTheRows()
    {
        auto connection = open(env("ORVANTA_SERVER_USER"), env("ORVANTA_SERVER_PASSWORD"));
        QVERIFY(connection);
        QString error;
        auto cursor = connection->execute(u"SELECT seq FROM seq_1_to_200000"_s, {}, &error);
        QVERIFY2(cursor, qPrintable(error));
        QVERIFY(cursor->next());
        QCOMPARE(values(*connection, u"SELECT 42"_s), QStringList(u"42"_s));
        qint64 count = 1;
        std::string last;
        while (cursor->next()) {
            ++count;
            last = cursor->text(0);
        }
        QVERIFY2(cursor->error().isEmpty(), qPrintable(cursor->error()));
        QCOMPARE(count, qint64(200000));
        QCOMPARE(last, "200000");
    }
};

QTEST_GUILESS_MAIN(CursorCloseTest)
#include "tst_cursorclose.moc"
