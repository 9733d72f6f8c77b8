// Statements over one native server connection: a statement run while another's rows are
// still being read, and a result left before its end. Needs the servers of
// tests/engine/servers.sh; skips without, unless ORVANTA_REQUIRE_SERVERS=1.
#include "datasource.h"
#include "testservers.h"

#include <QTest>

using namespace orv::engine;
using namespace Qt::StringLiterals;

namespace {

QString env(const char *name)
{
    return QString::fromUtf8(qgetenv(name));
}

std::unique_ptr<Connection> open(const QString &uri)
{
    OpenResult opened =
        openDataSource(uri, QString(), env("ORVANTA_SERVER_USER"), env("ORVANTA_SERVER_PASSWORD"));
    if (!opened.connection)
        qWarning("%s", qPrintable(opened.error));
    return std::move(opened.connection);
}

QString pgUri()
{
    return u"postgresql://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_PG_PORT"));
}

// Reads up to `rows` rows (all when negative) of a cursor whose first column counts from 1;
// false at the first row out of order. *last: the last number read.
bool readCounting(RowCursor &cursor, qint64 rows, qint64 *last)
{
    for (qint64 i = 0; rows < 0 || i < rows; ++i) {
        if (!cursor.next())
            return rows < 0;
        const std::string_view text = cursor.text(0);
        if (QByteArray(text.data(), qsizetype(text.size())).toLongLong() != ++*last)
            return false;
    }
    return true;
}

} // namespace

class ServerStatementsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ORV_REQUIRE_SERVERS(!env("ORVANTA_PG_PORT").isEmpty() && !env("ORVANTA_MY_PORT").isEmpty());
    }

    // Three statements interleaved on one connection, each begun while the one before is
    // still being read, with more rows than a client reads ahead of the caller: every row
    // of each comes once, in order.
    void interleavedStatements_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("rows"); // SELECT of the numbers from 1 to %1
        QTest::newRow("PostgreSQL") << pgUri() << u"SELECT g FROM generate_series(1, %1) g"_s;
        QTest::newRow("MariaDB") << u"mariadb://127.0.0.1:%1/orvtest"_s.arg(env("ORVANTA_MY_PORT"))
                                 << u"SELECT seq FROM seq_1_to_%1"_s;
    }
    void interleavedStatements()
    {
        QFETCH(QString, source);
        QFETCH(QString, rows);
        const auto connection = open(source);
        QVERIFY(connection);
        QString error;
        auto first = connection->execute(rows.arg(60000), {}, &error);
        QVERIFY2(first, qPrintable(error));
        qint64 firstLast = 0, secondLast = 0, thirdLast = 0;
        QVERIFY(readCounting(*first, 9000, &firstLast));
        auto second = connection->execute(rows.arg(5000), {}, &error);
        QVERIFY2(second, qPrintable(error));
        QVERIFY(readCounting(*second, 3000, &secondLast));
        auto third = connection->execute(rows.arg(7), {}, &error);
        QVERIFY2(third, qPrintable(error));
        QVERIFY(readCounting(*first, 100, &firstLast));
        QVERIFY(readCounting(*third, -1, &thirdLast));
        QVERIFY(readCounting(*second, -1, &secondLast));
        QVERIFY(readCounting(*first, -1, &firstLast));
        QCOMPARE(firstLast, 60000);
        QCOMPARE(secondLast, 5000);
        QCOMPARE(thirdLast, 7);
        for (const auto *cursor : {first.get(), second.get(), third.get()})
            QVERIFY2(cursor->error().isEmpty(), qPrintable(cursor->error()));
    }

    // A cursor left early over a result of 400 million rows: the server stops sending, the
    // close does not wait for the rest, and the connection runs the next statement.
    void leftEarly_data()
    {
        QTest::addColumn<int>("rowsRead");
        QTest::newRow("a few rows") << 10;
        QTest::newRow("many rows") << 20000;
    }
    void leftEarly()
    {
        QFETCH(int, rowsRead);
        const auto connection = open(pgUri());
        QVERIFY(connection);
        QString error;
        auto cursor = connection->execute(
            u"SELECT a.g FROM generate_series(1, 20000) a(g), generate_series(1, 20000) b(g)"_s, {},
            &error);
        QVERIFY2(cursor, qPrintable(error));
        for (int i = 0; i < rowsRead; ++i)
            QVERIFY2(cursor->next(), qPrintable(cursor->error()));
        cursor.reset();
        auto next = connection->execute(u"SELECT 42"_s, {}, &error);
        QVERIFY2(next, qPrintable(error));
        QVERIFY2(next->next(), qPrintable(next->error()));
        QCOMPARE(next->text(0), std::string_view("42"));
        QVERIFY(!next->next());
        QVERIFY2(next->error().isEmpty(), qPrintable(next->error()));
    }

    // A statement the server refuses after many rows: every row before it, then its error;
    // the connection stays usable.
    void refusedAfterManyRows()
    {
        const auto connection = open(pgUri());
        QVERIFY(connection);
        QString error;
        auto cursor = connection->execute(
            u"SELECT 1 / (20000 - g) + g FROM generate_series(1, 30000) g"_s, {}, &error);
        QVERIFY2(cursor, qPrintable(error));
        qint64 rows = 0;
        while (cursor->next())
            ++rows;
        QCOMPARE(rows, 19999);
        QVERIFY2(cursor->error().contains(u"division by zero"), qPrintable(cursor->error()));
        QVERIFY(!cursor->connectionLost());
        cursor.reset();
        auto next = connection->execute(u"SELECT 1"_s, {}, &error);
        QVERIFY2(next && next->next(), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ServerStatementsTest)
#include "tst_serverstatements.moc"
