// The same reports over the SQLite file and over real database servers (PostgreSQL with the
// tables in lower case, MariaDB in upper case) must give the same bytes. The servers come from
// tests/engine/servers.sh; without them these tests skip, unless ORVANTA_REQUIRE_SERVERS=1.
#include "ttrptfixture.h"

#include <QRegularExpression>
#include <QTest>

using orv::test::readAll;

namespace {

// One report per expression, each over ORDERS joined to CUSTOMERS, sorted by ORDERNO.
struct Expr
{
    const char *tag;
    const char *field;
};

const Expr kExprs[] = {
    {"integer field", "ORDERNO"},
    {"real field", "AMT"},
    {"text field with nulls", "NOTE"},
    {"joined Unicode text", "CUST.NAME"},
    {"real times integer", "AMT * 2"},
    {"integer plus", "ORDERNO + 1"},
    {"integer minus", "ORDERNO - CUSTNO * 2"},
    {"division", "AMT / 4"},
    {"whole division", "ORDERNO / 2"},
    {"division by zero", "ORDERNO / (CUSTNO - CUSTNO)"},
    {"negation", "-AMT"},
    {"real literal", "AMT * .5"},
    {"Int truncates", "Int(AMT / 4)"},
    {"Int truncates negatives", "Int(-AMT / 4)"},
    {"Round places", "Round(AMT / 3, 2)"},
    {"Round whole", "Round(AMT / 4)"},
    {"Round integer", "Round(ORDERNO, 1)"},
    {"Abs", "Abs(CUSTNO - 3)"},
    {"Upper", "Upper(CUST.NAME)"},
    {"Upper Unicode", "Upper('zoë ß')"},
    {"Lower Unicode", "Lower(CUST.NAME)"},
    {"Len Unicode", "Len(CUST.NAME)"},
    {"Left", "Left(CUST.NAME, 3)"},
    {"Right", "Right(CUST.NAME, 4)"},
    {"Right longer than text", "Right(CUST.NAME, 40)"},
    {"Substr from", "Substr(CUST.NAME, 3)"},
    {"Substr length", "Substr(CUST.NAME, 2, 3)"},
    {"Trim", "Trim('  x  ') + '|'"},
    {"LTrim", "LTrim('  x  ') + '|'"},
    {"AllTrim", "AllTrim('  x  ') + '|'"},
    {"Str of integer", "Str(ORDERNO)"},
    {"Str of real", "Str(AMT / 7)"},
    {"Str of whole real", "Str(AMT)"},
    {"Str of negative real", "'[' + Str(-AMT / 3) + ']'"},
    {"Str of large real", "Str(AMT * 1234567.891)"},
    {"Str of tiny real", "Str(AMT / 100000000000000000000)"},
    {"Str of Iif", "Str(Iif(IsNull(NOTE), AMT, AMT + .25))"},
    {"Val", "Val('12.5') * 2"},
    {"Val of whole number", "Val('12')"},
    {"Val reads the start", "Val(' -1.5e1x')"},
    {"Val of no number", "Val('abc')"},
    {"Val of text field", "Val(Substr(NOTE, 2))"},
    {"Val of number", "Val(ORDERNO)"},
    {"Iif", "Iif(AMT > 100, 'big', 'small')"},
    {"Nvl", "Nvl(NOTE, '-')"},
    {"InList", "InList(CUSTNO, 1, 3, 5)"},
    {"InRange", "InRange(AMT, 50, 100)"},
    {"IsNull", "IsNull(NOTE)"},
    {"Like ignores case", "Like('*A*', CUST.NAME)"},
    {"Like one character", "Like('?elta', CUST.NAME)"},
    {"Like Unicode", "Like('*Straße', CUST.NAME)"},
    {"Like Unicode ignores case", "Like('épsilon*', CUST.NAME)"},
    {"Like percent is no wildcard", "Like('%', CUST.NAME)"},
    {"Year", "Year({2025-01-31})"},
    {"Month", "Month({01/31/25})"},
    {"Day", "Day('2025-03-04')"},
    {"concatenation", "'Name: ' + CUST.NAME + '.'"},
    {"text parameter", "@Who + '!'"},
    {"number parameter", "AMT - @MinAmt"},
    {"condition as value", "Not (CUSTNO = 1) .AND. AMT > 100 .OR. CUSTNO = 2"},
    {"comparison of texts", "CUST.NAME < 'Delta'"},
    // The servers' collations ignore letter case, accents and trailing blanks, or order as
    // English does; texts compare and sort by code point everywhere.
    {"equality is exact", "CUST.NAME = 'delta'"},
    {"trailing blank counts", "CUST.NAME <> 'Delta '"},
    {"order of texts", "CUST.NAME > 'f'"},
    {"InList of texts", "InList(CUST.NAME, 'delta', 'Delta')"},
    {"InRange of texts", "InRange(CUST.NAME, 'b', 'e')"},
    {"Like accents count", "Like('epsilon*', CUST.NAME)"},
    // Reals beside integers: an untyped value takes the integer column's type on PostgreSQL.
    {"integer times real", "ORDERNO * .5"},
    {"integer plus real", "ORDERNO + 0.5"},
    {"integer compared with real", "ORDERNO > 110.5"},
    {"integer times real parameter", "ORDERNO * @Half"},
    {"integer times negative real", "ORDERNO * -1.5"},
    {"values alone", "1 + 2.5 * 2"},
    // Letter case whatever the database's ctype (one database has the C locale).
    {"Upper of accented letters", "Upper('curaçao ǆ')"},
    {"Lower of accented capitals", "Lower('ÉCOLE Ǆ')"},
    {"Like capital accented letter", "Like('*É*', CUST.NAME)"},
    {"Like small accented letter", "Like('*é*', CUST.NAME)"},
};

QByteArray exprLibrary()
{
    QByteArray toml;
    int i = 0;
    for (const Expr &e : kExprs) {
        QByteArray field = e.field;
        field.replace('\\', "\\\\").replace('"', "\\\"");
        toml += "[[report]]\nname = \"E" + QByteArray::number(i++) +
                "\"\n"
                "datasource = \"test.sqlite\"\nmaster = \"ORDERS\"\nsort = [\"ORDERNO\"]\n"
                "parameters = { MinAmt = 100, Who = \"Zoë\", Half = 0.5 }\n"
                "  [[report.join]]\n  alias = \"CUST\"\n  table = \"CUSTOMERS\"\n"
                "  on = \"CUSTNO = CUST.CUSTNO\"\n"
                "  [[report.column]]\n  field = \"ORDERNO\"\n"
                "  [[report.column]]\n  field = \"" +
                field + "\"\n  name = \"X\"\n\n";
    }
    // The same report written with lower-case names: the catalogs spell them otherwise.
    toml += "[[report]]\nname = \"lower\"\ndatasource = \"test.sqlite\"\nmaster = \"orders\"\n"
            "filter = \"amt >= @MinAmt .AND. Like('*a*', cust.name)\"\n"
            "sort = [\"cust.name DESC\", \"orderno\"]\nparameters = { MinAmt = 50 }\n"
            "  [[report.join]]\n  alias = \"cust\"\n  table = \"customers\"\n"
            "  on = \"custno = cust.custno\"\n"
            "  [[report.column]]\n  field = \"orderno\"\n"
            "  [[report.column]]\n  field = \"cust.name\"\n"
            "  [[report.column]]\n  field = \"note\"\n\n";
    // Declared types: numbers, a date, a logical, a date-time, nulls.
    toml += "[[report]]\nname = \"Typed\"\ndatasource = \"test.sqlite\"\nmaster = \"TYPED\"\n"
            "sort = [\"ID\"]\n";
    for (const char *c : {"ID", "NAME", "PRICE", "DAY", "OK", "STAMP"})
        toml += QByteArray("  [[report.column]]\n  field = \"") + c + "\"\n";
    toml += "\n";
    // Hostile texts go in as filters and parameter values.
    toml += "[[report]]\nname = \"Hostile\"\ndatasource = \"test.sqlite\"\nmaster = \"CUSTOMERS\"\n"
            "filter = \"NAME <> @Name\"\nsort = [\"CUSTNO\"]\nparameters = { Name = \"x\" }\n"
            "  [[report.column]]\n  field = \"NAME\"\n\n";
    // Texts longer than a driver's buffer for one value, read again in full: by the end of
    // NOTE each crosses the end of a buffer by a byte or two (buffers of 1024 and 16384
    // bytes with the terminating zero), nulls in between.
    const QByteArray longTexts[] = {QByteArray(1022, 'x'),
                                    QByteArray("\u00e9").repeated(8000) + QByteArray(382, 'y')};
    for (int i = 0; i < 2; ++i) {
        toml += "[[report]]\nname = \"Long" + QByteArray::number(i) +
                "\"\ndatasource = \"test.sqlite\"\nmaster = \"ORDERS\"\nsort = [\"ORDERNO\"]\n"
                "  [[report.column]]\n  field = \"ORDERNO\"\n"
                "  [[report.column]]\n  field = \"'" +
                longTexts[i] + "' + NOTE\"\n  name = \"X\"\n\n";
    }
    // Sorted by keys: ORDERNO is NOT NULL on the servers, so it needs no rule for nulls; the
    // left-joined key is null where no customer matches, so it does.
    toml += "[[report]]\nname = \"Keys\"\ndatasource = \"test.sqlite\"\nmaster = \"ORDERS\"\n"
            "sort = [\"C.CUSTNO DESC\", \"ORDERNO DESC\"]\n"
            "  [[report.join]]\n  alias = \"C\"\n  table = \"CUSTOMERS\"\n"
            "  on = \"CUSTNO + 2 = C.CUSTNO\"\n"
            "  [[report.join]]\n  alias = \"I\"\n  table = \"CUSTOMERS\"\n  type = \"inner\"\n"
            "  on = \"CUSTNO = I.CUSTNO\"\n"
            "  [[report.column]]\n  field = \"ORDERNO\"\n"
            "  [[report.column]]\n  field = \"C.NAME\"\n"
            "  [[report.column]]\n  field = \"I.CUSTNO\"\n\n";
    // Enough rows for many fetches of a block of rows each.
    toml += "[[report]]\nname = \"Many\"\ndatasource = \"test.sqlite\"\nmaster = \"BIG\"\n"
            "sort = [\"N\"]\n  [[report.column]]\n  field = \"N\"\n"
            "  [[report.column]]\n  field = \"N / 8\"\n  name = \"X\"\n\n";
    toml += "[[report]]\nname = \"Count\"\ndatasource = \"test.sqlite\"\nmaster = \"CUSTOMERS\"\n"
            "sort = [\"CUSTNO\"]\n  [[report.column]]\n  field = \"CUSTNO\"\n"
            "  [[report.column]]\n  field = \"NAME\"\n";
    return toml;
}

} // namespace

class ServersTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;
    QStringList dsns;
    static inline const QString kNative = QStringLiteral(" (native)");
    QString user, password;
    int runs = 0;

    // The CSV of the report over the source ("" = the library's SQLite file). A DSN goes
    // through ODBC, or with kNative after it through the server's client library.
    QByteArray csv(const QString &report, QString source, const QByteArray &filter = {},
                   const QByteArray &param = {}, QByteArray *failure = nullptr)
    {
        const bool native = source.endsWith(kNative);
        source.chop(native ? kNative.size() : 0);
        qputenv("ORVANTA_ODBC_NATIVE", native ? "1" : "0");
        const int32_t h = source.isEmpty() ? api.open(library, report)
                                           : api.open(library, report, source, user, password);
        if (!h) {
            if (failure)
                *failure = "open: " + api.error(0, 200).message.toUtf8();
            return {};
        }
        if (!filter.isEmpty()) {
            api.setFilter(h, filter.constData());
            api.setFilterUsage(h, 'O');
        }
        if (!param.isEmpty())
            api.setUserParam(h, "Name", param.constData());
        const QString file = dir.filePath(QStringLiteral("out%1.csv").arg(++runs));
        const auto r = api.run(h, 'C', file);
        api.endReport(h);
        if (!r.ok) {
            if (failure)
                *failure = r.code + ": " + r.message.toUtf8();
            return {};
        }
        return readAll(file);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QByteArray odbcIni = qgetenv("ORVANTA_ODBCINI");
        dsns = QString::fromUtf8(qgetenv("ORVANTA_SERVER_DSNS")).split(u' ', Qt::SkipEmptyParts);
        // Each DSN once more through the server's client library: the same bytes either way.
        for (const QString &dsn : dsns.filter(QRegularExpression(QStringLiteral("^\\w+$"))))
            dsns << dsn + kNative;
        if (odbcIni.isEmpty() || dsns.isEmpty()) {
            if (qgetenv("ORVANTA_REQUIRE_SERVERS") == "1")
                QFAIL("ORVANTA_REQUIRE_SERVERS=1 but ORVANTA_ODBCINI and ORVANTA_SERVER_DSNS are "
                      "not set");
            QSKIP("No database servers: PostgreSQL and MariaDB are not tested. To test them, run "
                  "eval \"$(tests/engine/servers.sh start)\" and then this test.");
        }
        user = QString::fromUtf8(qgetenv("ORVANTA_SERVER_USER"));
        password = QString::fromUtf8(qgetenv("ORVANTA_SERVER_PASSWORD"));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = dir.filePath(QStringLiteral("servers.toml"));
        QFile f(library);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(exprLibrary());
        f.close();
        qputenv("ODBCINI", odbcIni);
        qputenv("ODBCSYSINI", QFileInfo(QString::fromUtf8(odbcIni)).absolutePath().toUtf8());
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        api.initRuntimeInstance();
    }
    void cleanupTestCase()
    {
        if (api.endRuntimeInstance)
            api.endRuntimeInstance();
    }

    void sameBytesFromEverySource_data()
    {
        QTest::addColumn<QString>("report");
        int i = 0;
        for (const Expr &e : kExprs)
            QTest::newRow(e.tag) << QStringLiteral("E%1").arg(i++);
        QTest::newRow("lower-case library") << QStringLiteral("lower");
        QTest::newRow("declared types") << QStringLiteral("Typed");
        QTest::newRow("texts longer than a block's buffer") << QStringLiteral("Long0");
        QTest::newRow("texts longer than a row's buffer") << QStringLiteral("Long1");
        QTest::newRow("rows over many fetches") << QStringLiteral("Many");
        QTest::newRow("sorted by keys, one left-joined") << QStringLiteral("Keys");
    }
    void sameBytesFromEverySource()
    {
        QFETCH(QString, report);
        QByteArray failure;
        const QByteArray expected = csv(report, {}, {}, {}, &failure);
        QVERIFY2(!expected.isEmpty(), failure.constData());
        for (const QString &dsn : std::as_const(dsns)) {
            const QByteArray got = csv(report, dsn, {}, {}, &failure);
            QVERIFY2(!got.isEmpty(), qPrintable(dsn + u": " + QString::fromUtf8(failure)));
            QVERIFY2(got == expected, qPrintable(dsn + u" gave\n" + QString::fromUtf8(got) +
                                                 u"\nSQLite gave\n" + QString::fromUtf8(expected)));
        }
    }

    // The generic dialect, for sources we do not know, over PostgreSQL's driver: it rewrites
    // every ODBC escape, as a driver should. (MariaDB's passes {fn CONVERT} through to a server
    // that does not know it; that source has its own dialect.) Str and Val are the source's
    // own conversions there, so reals read and written differently, and a text that is not
    // wholly a number fails the run; texts are ordered by the source's collation, nulls sort
    // where the source puts them, and a text joined with a null is what the driver's CONCAT
    // makes of it.
    void genericDialect_data() { sameBytesFromEverySource_data(); }
    void genericDialect()
    {
        QFETCH(QString, report);
        const QString dsn = dsns.filter(QStringLiteral("Pg")).value(0);
        if (dsn.isEmpty())
            QSKIP("no PostgreSQL DSN");
        static const QStringList kOwnConversions = {
            QStringLiteral("Str of large real"),
            QStringLiteral("Str of tiny real"),
            QStringLiteral("Val reads the start"),
            QStringLiteral("Val of no number"),
            QStringLiteral("Val of text field"),
            QStringLiteral("order of texts"),
            QStringLiteral("InRange of texts"),
            QStringLiteral("lower-case library"),
            QStringLiteral("texts longer than a block's buffer"),
            QStringLiteral("texts longer than a row's buffer"),
            QStringLiteral("sorted by keys, one left-joined")};
        QByteArray failure;
        const QByteArray expected = csv(report, {}, {}, {}, &failure);
        qputenv("ORVANTA_SQL_DIALECT", "ODBC");
        const auto restore = qScopeGuard([] { qunsetenv("ORVANTA_SQL_DIALECT"); });
        const QByteArray got = csv(report, dsn, {}, {}, &failure);
        if (kOwnConversions.contains(QString::fromUtf8(QTest::currentDataTag()))) {
            QVERIFY2(!got.isEmpty() || failure.startsWith("R: "), failure.constData());
            return;
        }
        QVERIFY2(!got.isEmpty(), qPrintable(dsn + u": " + QString::fromUtf8(failure)));
        QVERIFY2(got == expected, qPrintable(dsn + u" gave\n" + QString::fromUtf8(got) +
                                             u"\nSQLite gave\n" + QString::fromUtf8(expected)));
    }

    // Filters run in the database: reals beside integer columns and letter case there.
    void filtersFromEverySource_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::newRow("integer above a real") << QByteArray("CUSTNO > 2.5");
        QTest::newRow("integer times a real") << QByteArray("CUSTNO * .5 >= 1");
        QTest::newRow("Like capital accented letter") << QByteArray("Like('*É*', NAME)");
        QTest::newRow("Like small accented letter") << QByteArray("Like('*é*', NAME)");
        QTest::newRow("Lower of accented capitals") << QByteArray("Lower(NAME) = 'épsilon straße'");
        QTest::newRow("Upper of accented letters") << QByteArray("Upper(NAME) = 'ÉPSILON STRAßE'");
    }
    void filtersFromEverySource()
    {
        QFETCH(QByteArray, filter);
        QByteArray failure;
        const QByteArray expected = csv(QStringLiteral("Count"), {}, filter, {}, &failure);
        QVERIFY2(expected.count('\n') > 1, failure.constData()); // rows besides the header
        for (const QString &dsn : std::as_const(dsns)) {
            const QByteArray got = csv(QStringLiteral("Count"), dsn, filter, {}, &failure);
            QVERIFY2(got == expected, qPrintable(dsn + u" gave\n" + QString::fromUtf8(got) +
                                                 QString::fromUtf8(failure) + u"\nSQLite gave\n" +
                                                 QString::fromUtf8(expected)));
        }
    }

    // A connection URI opens PostgreSQL or MariaDB without ODBC; what it cannot open ends the run
    // with code D, a message that names the server, and never the password. (The data source given
    // to the runtime holds 49 bytes: the URIs are short.)
    void uriFailuresEndWithD_data()
    {
        const QByteArray port = qgetenv("ORVANTA_PG_PORT");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the URI")
            << QString::fromUtf8("postgresql://o:Se3cret@127.0.0.1:" + port + "/orvtest")
            << u"item-pw"_qs << u"holds a password"_qs;
        QTest::newRow("password as a URI parameter")
            << QString::fromUtf8("postgres://127.0.0.1:" + port + "/x?password=Se3cret")
            << QString() << u"holds a password"_qs;
        QTest::newRow("no server on the port")
            << u"postgresql://127.0.0.1:1/x?connect_timeout=2"_qs << u"Se3cret"_qs
            << u"Cannot open the PostgreSQL database 127.0.0.1:1/x"_qs;
        QTest::newRow("no such database")
            << QString::fromUtf8("postgresql://127.0.0.1:" + port + "/nosuchdb") << u"Se3cret"_qs
            << u"nosuchdb"_qs;
        QTest::newRow("not a URI") << u"postgresql://[::1/x"_qs << QString() << u"not valid"_qs;
        const QByteArray myPort = qgetenv("ORVANTA_MY_PORT");
        QTest::newRow("MariaDB: password in the URI")
            << QString::fromUtf8("mariadb://o:Se3cret@127.0.0.1:" + myPort + "/orvtest")
            << u"item-pw"_qs << u"holds a password"_qs;
        QTest::newRow("MariaDB: wrong password")
            << QString::fromUtf8("mysql://127.0.0.1:" + myPort + "/orvtest") << u"Se3cret"_qs
            << u"Cannot open the MariaDB database 127.0.0.1:"_qs;
        QTest::newRow("MariaDB: no server on the port")
            << u"mariadb://127.0.0.1:1/x?connect_timeout=2"_qs << u"Se3cret"_qs
            << u"Cannot open the MariaDB database 127.0.0.1:1/x"_qs;
        QTest::newRow("MariaDB: setting not understood")
            << u"mariadb://127.0.0.1:1/x?password=Se3cret"_qs << QString() << u"not understood"_qs;
    }
    void uriFailuresEndWithD()
    {
        QFETCH(QString, uri);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const int32_t h = api.open(library, QStringLiteral("Count"), uri, user, password);
        QVERIFY(h);
        const auto r = api.run(h, 'C', dir.filePath(QStringLiteral("failed.csv")));
        api.endReport(h);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, QByteArray("D"));
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QVERIFY2(!r.message.contains(u"Se3cret") && !r.message.contains(u"item-pw"),
                 qPrintable(r.message));
    }

    // Each text is a filter or a parameter value: the run gives rows or fails with "R", and
    // the table is whole afterwards.
    void hostileTextsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("statement after a filter")
            << QByteArray("NAME = 'x'; DROP TABLE CUSTOMERS") << QByteArray();
        QTest::newRow("comment in a filter") << QByteArray("NAME = 'x' -- ") << QByteArray();
        QTest::newRow("quote in a literal")
            << QByteArray("NAME = 'x'' OR 1=1 OR ''a'") << QByteArray();
        QTest::newRow("backslash quote") << QByteArray("NAME = 'x\\' OR 1=1 -- '") << QByteArray();
        QTest::newRow("function that is not ours") << QByteArray("pg_sleep(5) = 0") << QByteArray();
        QTest::newRow("subquery") << QByteArray("(SELECT 1) = 1") << QByteArray();
        QTest::newRow("value with a statement")
            << QByteArray() << QByteArray("x'); DELETE FROM CUSTOMERS; --");
        QTest::newRow("value with backslash")
            << QByteArray() << QByteArray("\\'; DROP TABLE CUSTOMERS; #");
        QTest::newRow("value as number text") << QByteArray() << QByteArray("1 OR 1=1");
    }
    void hostileTextsChangeNothing()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, value);
        QByteArray failure;
        QByteArray sqliteResult;
        for (const QString &dsn : QStringList{QString()} + dsns) {
            const QByteArray before = csv(QStringLiteral("Count"), dsn, {}, {}, &failure);
            QVERIFY2(!before.isEmpty(), failure.constData());
            failure.clear();
            const QByteArray got = csv(QStringLiteral("Hostile"), dsn, filter, value, &failure);
            if (got.isEmpty())
                QVERIFY2(failure.startsWith("R: "),
                         qPrintable(dsn + u": " + QString::fromUtf8(failure)));
            if (dsn.isEmpty())
                sqliteResult = got;
            else
                QCOMPARE(got, sqliteResult);
            QCOMPARE(csv(QStringLiteral("Count"), dsn, {}, {}, &failure), before);
        }
    }
};

QTEST_GUILESS_MAIN(ServersTest)
#include "tst_servers.moc"
