// Compiled filters and column expressions run against a real SQLite database: the SQL must be
// valid, the rows right, and hostile texts must leave the tables as they were.
#include "expression.h"

#include <QtSql>
#include <QtTest>

using namespace orv::expr;
using namespace Qt::StringLiterals;

namespace {

// Named connection, so the tests never touch Qt's default connection; db() and cleanupTestCase()
// find the database by this name.
const QString kConnection = u"tst_expression_sqlite"_s;
// Every query reads ORDERS left-joined to CUSTOMERS under the alias CUST, so filters can name CUST
// fields, and order 7, whose CUSTNO is NULL, still appears with NULL customer columns.
const QString kFrom =
    uR"( FROM "ORDERS" LEFT JOIN "CUSTOMERS" AS "CUST" ON "ORDERS"."CUSTNO" = "CUST"."CUSTNO")"_s;

} // namespace

class TestExpressionSqlite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void filterSelectsRows_data();
    void filterSelectsRows();
    void refusedFilterLeavesTables_data();
    void refusedFilterLeavesTables();
    void deepestAcceptedRuns_data();
    void deepestAcceptedRuns();
    void expressionValue_data();
    void expressionValue();

private:
    QSqlDatabase db() const { return QSqlDatabase::database(kConnection); }
    std::optional<QString> field(const QString &alias, const QString &name) const;
    std::optional<QString> param(const QString &name) const;
    QSqlQuery run(const Compiled &c, const QString &select, const QString &where);
    void checkTablesIntact();

    QHash<QString, QStringList> m_columns; // table -> its columns, as the database spells them
};

void TestExpressionSqlite::initTestCase()
{
    QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, kConnection);
    // An in-memory database starts empty on every run, so the expected row lists below depend only
    // on the rows inserted here.
    d.setDatabaseName(u":memory:"_s);
    QVERIFY2(d.open(), qPrintable(d.lastError().text()));
    QSqlQuery q(d);
    // Order 6 stores a hostile text as plain data, and order 7 has NULL in almost every column;
    // many expected row lists turn on these two rows.
    const QStringList setup = {
        u"CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, NAME TEXT, CITY TEXT)"_s,
        u"INSERT INTO CUSTOMERS VALUES (1,'Acme','Boston'),(2,'Bolt','Denver'),(3,'Crane','Boston')"_s,
        u"CREATE TABLE ORDERS (ORDNO INTEGER PRIMARY KEY, CUSTNO INTEGER, STATE TEXT, NAME TEXT, "
        "AMT REAL, QTY INTEGER, ORDDATE TEXT, SHIPDATE TEXT)"_s,
        u"INSERT INTO ORDERS VALUES "
        "(1, 1, 'CA', 'SMITH', 50, 1, '2020-01-15', '2020-01-20'),"
        "(2, 1, 'NY', 'SMALL', 150, 2, '2020-06-30', NULL),"
        "(3, 2, 'TX', 'A_B', 100, 3, '2019-12-31', '2020-01-02'),"
        "(4, 2, 'CA', 'AXB', 125, 4, '2021-01-01', NULL),"
        "(5, 3, 'WA', '100%', 0, 5, '2020-02-29', '2020-03-01'),"
        "(6, 3, 'NY', '''); DROP TABLE ORDERS; --', 75, 6, '2020-12-31', NULL),"
        "(7, NULL, NULL, 'O''Brien', NULL, 0, NULL, NULL)"_s,
    };
    for (const QString &sql : setup)
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    for (const QString &table : {u"ORDERS"_s, u"CUSTOMERS"_s}) {
        QVERIFY(q.exec(u"PRAGMA table_info(\""_s + table + u"\")"_s));
        while (q.next())
            m_columns[table] << q.value(1).toString();
    }
}

void TestExpressionSqlite::cleanupTestCase()
{
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
}

// Columns are looked up without letter case and quoted with their table, as the engine does.
std::optional<QString> TestExpressionSqlite::field(const QString &alias, const QString &name) const
{
    QString table, sqlAlias;
    // An empty alias means the main table, and CUST, in any letter case, means the joined
    // customers; any other alias resolves to nothing.
    if (alias.isEmpty()) {
        table = sqlAlias = u"ORDERS"_s;
    } else if (alias.compare(u"CUST"_s, Qt::CaseInsensitive) == 0) {
        table = u"CUSTOMERS"_s;
        sqlAlias = u"CUST"_s;
    } else {
        return std::nullopt;
    }
    // The column name is matched without letter case but returned in the database's spelling, so
    // field("cust", "city") yields quoteIdentifier("CUST") + '.' + quoteIdentifier("CITY").
    for (const QString &column : m_columns.value(table)) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return quoteIdentifier(sqlAlias) + u'.' + quoteIdentifier(column);
    }
    return std::nullopt;
}

std::optional<QString> TestExpressionSqlite::param(const QString &name) const
{
    // All values are text, even the numeric ones; the "numeric parameter" rows check that @Min and
    // @N still compare as numbers against AMT and Len(NAME).
    static const QHash<QString, QString> values = {
        {u"REGION"_s, u"NY"_s},
        {u"MIN"_s, u"100"_s},
        {u"N"_s, u"5"_s},
        {u"PAT"_s, u"SM*"_s},
        {u"EVIL"_s, u"'); DROP TABLE ORDERS; --"_s},
    };
    // The name is upper-cased before lookup, so @Min, @min and @MIN all find "MIN"; unknown names
    // give nullopt.
    const auto it = values.find(name.toUpper());
    return it == values.end() ? std::nullopt : std::optional(*it);
}

QSqlQuery TestExpressionSqlite::run(const Compiled &c, const QString &select, const QString &where)
{
    QSqlQuery q(db());
    QString sql = u"SELECT "_s + select + kFrom;
    // With an empty compiled filter, no WHERE clause is added, which is how the "empty filter" row
    // gets all seven orders.
    if (!c.sql.isEmpty() && !where.isEmpty())
        sql += u" WHERE "_s + where;
    // A fixed order lets the results be compared with sorted QList<int> values.
    sql += uR"( ORDER BY "ORDERS"."ORDNO")"_s;
    // Failures only warn and the query is still returned; callers then check isActive() and print
    // the error together with the SQL.
    if (!q.prepare(sql))
        qWarning("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    // Binds are positional and appended in list order, so they must match the order of the ? marks
    // in the finished SQL text.
    for (const QVariant &v : c.binds)
        q.addBindValue(v);
    if (!q.exec())
        qWarning("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

void TestExpressionSqlite::checkTablesIntact()
{
    QSqlQuery q(db());
    // One statement counts both tables; a dropped table makes exec fail, and lost rows change the
    // counts from the 7 and 3 inserted in initTestCase.
    QVERIFY(q.exec(u"SELECT (SELECT COUNT(*) FROM ORDERS), (SELECT COUNT(*) FROM CUSTOMERS)"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 7);
    QCOMPARE(q.value(1).toInt(), 3);
}

void TestExpressionSqlite::filterSelectsRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("rows");

    // Each row lists the ORDNO values expected; for example, AMT > 100 keeps 150 (order 2) and 125
    // (order 4).
    QTest::newRow("comparison") << u"AMT > 100"_s << QList<int>{2, 4};
    QTest::newRow("numeric parameter against a real column")
        << u"AMT >= @Min"_s << QList<int>{2, 3, 4};
    QTest::newRow("numeric parameter against an expression")
        << u"Len(NAME) > @N"_s << QList<int>{6, 7};
    QTest::newRow("text parameter") << u"STATE = @Region"_s << QList<int>{2, 6};
    QTest::newRow("InList") << u"InList(STATE,'CA','NY')>0"_s << QList<int>{1, 2, 4, 6};
    // Order 7 has a NULL STATE and is still selected, so InList on NULL must compare as not
    // greater than 0 for Not to make it true.
    QTest::newRow("Not InList takes in a missing state")
        << u" Not InList(STATE,'CA','NY')>0"_s << QList<int>{3, 5, 7};
    QTest::newRow("InList position") << u"InList(Year(ORDDATE), 2019, 2021) = 2"_s << QList<int>{4};
    QTest::newRow("InRange") << u"InRange(AMT,50,100)"_s << QList<int>{1, 3, 6};
    QTest::newRow("Like star") << u"Like('SM*',NAME)"_s << QList<int>{1, 2};
    QTest::newRow("Like underscore is literal") << u"Like('A_B',NAME)"_s << QList<int>{3};
    QTest::newRow("Like question mark") << u"Like('A?B',NAME)"_s << QList<int>{3, 4};
    // '1*%' matches only "100%": the star is the wildcard and the percent sign counts as a plain
    // character.
    QTest::newRow("Like percent is literal") << u"Like('1*%',NAME)"_s << QList<int>{5};
    QTest::newRow("Like parameter") << u"Like(@Pat, NAME)"_s << QList<int>{1, 2};
    // For order 3, Left("A_B", 2) + 'B' yields the pattern "A_B"; if the underscore were a
    // wildcard, it would match 'AXB'. Only order 4, whose pattern is exactly "AXB", is expected.
    QTest::newRow("Like computed pattern escapes")
        << u"Like(Left(NAME, 2) + 'B', 'AXB')"_s << QList<int>{4};
    QTest::newRow("IsNull") << u"IsNull(SHIPDATE)"_s << QList<int>{2, 4, 6, 7};
    // Date literals are accepted both as {MM/DD/YYYY} and as {YYYY-MM-DD}.
    QTest::newRow("date range") << u"ORDDATE >= {01/01/2020} .AND. ORDDATE < {2021-01-01}"_s
                                << QList<int>{1, 2, 5, 6};
    QTest::newRow("date parts")
        << u"Year(ORDDATE) = 2020 .AND. Month(ORDDATE) = 2 .AND. Day(ORDDATE) = 29"_s
        << QList<int>{5};
    // Right(NAME, 10) on the shorter "SMALL" returns the whole text.
    QTest::newRow("Right") << u"Right(NAME,2) = 'TH' .OR. Right(NAME, 10) = 'SMALL'"_s
                           << QList<int>{1, 2};
    QTest::newRow("Left, Upper, Substr")
        << u"Left(NAME,2) = 'SM' .AND. Upper(Substr(NAME, 2, 3)) = 'MIT'"_s << QList<int>{1};
    QTest::newRow("join alias") << u"cust.city = 'Boston' .AND. Not cust.name = 'Crane'"_s
                                << QList<int>{1, 2};
    QTest::newRow("real division") << u"AMT / 2 = 62.5"_s << QList<int>{4};
    // Int(AMT / 100) = 1 holds for 150, 100 and 125 (orders 2, 3 and 4); Round(50 / 7, 1) = 7.1
    // adds order 1.
    QTest::newRow("Int and Round")
        << u"Int(AMT / 100) = 1 .OR. Round(AMT / 7, 1) = 7.1"_s << QList<int>{1, 2, 3, 4};
    // QTY > 3 holds for orders 4, 5 and 6, giving 125, 0 and 75, and only 125 exceeds 100.
    QTest::newRow("Iif") << u"Iif(QTY > 3, AMT, 0) > 100"_s << QList<int>{4};
    QTest::newRow("Nvl") << u"Nvl(AMT, -1) < 0"_s << QList<int>{7};
    // Str(3) + 'x' gives "3x" for order 3; Val('6abc') reads 6, which equals order 6's QTY.
    QTest::newRow("Str and Val") << u"Str(QTY) + 'x' = '3x' .OR. Val('6abc') = QTY"_s
                                 << QList<int>{3, 6};
    // A bare value counts as true when it is non-zero; order 5 (AMT 0) and order 7 (AMT NULL) drop
    // out.
    QTest::newRow("value as condition") << u"AMT"_s << QList<int>{1, 2, 3, 4, 6};
    // .AND. binds tighter than .OR.: CA gives orders 1 and 4, NY with AMT > 100 gives order 2.
    // Grouping the .OR. first would give only orders 2 and 4.
    QTest::newRow("precedence") << u"STATE = 'CA' .OR. STATE = 'NY' .AND. AMT > 100"_s
                                << QList<int>{1, 2, 4};
    QTest::newRow("logical literals") << u".T. .AND. Not .F."_s << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("empty filter") << u""_s << QList<int>{1, 2, 3, 4, 5, 6, 7};
    // A double-quoted literal and a doubled single quote both spell O'Brien.
    QTest::newRow("quotes in text")
        << uR"(NAME = "O'Brien" .OR. NAME = 'O''Brien')"_s << QList<int>{7};
    QTest::newRow("hostile literal is a value")
        << u"NAME = '''); DROP TABLE ORDERS; --'"_s << QList<int>{6};
    QTest::newRow("hostile parameter is a value") << u"NAME = @Evil"_s << QList<int>{6};
    // The literal is the text x' OR '1'='1, which no row holds, so nothing is selected.
    QTest::newRow("always-true is a value") << u"NAME = 'x'' OR ''1''=''1'"_s << QList<int>{};
}

void TestExpressionSqlite::filterSelectsRows()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, rows);

    // The compiler resolves field and parameter names through these two callbacks.
    const CompileResult r = compileFilter(
        filter, [this](const QString &a, const QString &n) { return field(a, n); },
        [this](const QString &n) { return param(n); });
    QVERIFY2(r.ok, qPrintable(r.error.message));
    QSqlQuery q = run(r.compiled, uR"("ORDERS"."ORDNO")"_s, r.compiled.sql);
    QVERIFY2(q.isActive(), qPrintable(q.lastError().text() + u"\n"_s + r.compiled.sql));
    QList<int> got;
    while (q.next())
        got << q.value(0).toInt();
    QCOMPARE(got, rows);
    // Tables are recounted after every row, so one damaging filter fails at the row that caused
    // it.
    checkTablesIntact();
}

void TestExpressionSqlite::refusedFilterLeavesTables_data()
{
    QTest::addColumn<QString>("filter");
    // Each text here must be refused with a message, and the tables must still hold all their rows
    // afterwards.
    QTest::newRow("second statement") << u"AMT > 0; DROP TABLE ORDERS"_s;
    QTest::newRow("dangling OR") << u"1=1 OR"_s;
    QTest::newRow("closing a quote") << u"'); DROP TABLE ORDERS; --"_s;
    QTest::newRow("comment") << u"AMT > 0 /* DROP TABLE ORDERS */"_s;
    QTest::newRow("subquery") << u"AMT IN (SELECT AMT FROM ORDERS)"_s;
}

void TestExpressionSqlite::refusedFilterLeavesTables()
{
    QFETCH(QString, filter);
    const CompileResult r = compileFilter(
        filter, [this](const QString &a, const QString &n) { return field(a, n); },
        [this](const QString &n) { return param(n); });
    QVERIFY(!r.ok);
    QVERIFY(!r.error.message.isEmpty());
    checkTablesIntact();
}

// For each way of nesting, the deepest text the compiler still accepts must be SQL that the
// database reads: the compiler refuses what the database's parser could not take.
void TestExpressionSqlite::deepestAcceptedRuns_data()
{
    // The text compiled is open repeated n times, then core, then close repeated n times, then
    // tail; for "calls" with n = 2, that is "Abs(Abs(AMT)) >= 0".
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("core");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("tail");

    QTest::newRow("calls") << u"Abs("_s << u"AMT"_s << u")"_s << u" >= 0"_s;
    QTest::newRow("Iif") << u"Iif(AMT > 1, "_s << u"QTY"_s << u", 2)"_s << u" > 0"_s;
    QTest::newRow("Iif conditions") << u"Iif("_s << u"AMT > 1"_s << u", 1, 0) = 1"_s << QString();
    QTest::newRow("signs") << u"-("_s << u"AMT"_s << u" + 1)"_s << u" <> 0"_s;
    QTest::newRow("Not") << u"Not ("_s << u"AMT > 1"_s << u" .OR. QTY = 2)"_s << QString();
    QTest::newRow("right-nested sums") << u"AMT - (QTY * "_s << u"AMT"_s << u")"_s << u" > 0"_s;
    QTest::newRow("InList") << u"InList("_s << u"QTY"_s << u", 1, 2)"_s << u" > 0"_s;
    QTest::newRow("Right") << u"Right("_s << u"NAME"_s << u", 3)"_s << u" = 'TH'"_s;
    QTest::newRow("concatenation") << u"'a' + (NAME + "_s << u"'b'"_s << u")"_s << u" = 'x'"_s;
    QTest::newRow("Like") << u"Like(Left("_s << u"NAME"_s << u", 2) + '*', NAME)"_s << QString();
}

void TestExpressionSqlite::deepestAcceptedRuns()
{
    QFETCH(QString, open);
    QFETCH(QString, core);
    QFETCH(QString, close);
    QFETCH(QString, tail);

    CompileResult accepted;
    int depth = 0;
    // n grows until the first refusal, whose message must start with "Expression "; accepted and
    // depth keep the last text that compiled.
    for (int n = 1; n <= 300; ++n) {
        const CompileResult r = compileFilter(
            open.repeated(n) + core + close.repeated(n) + tail,
            [this](const QString &a, const QString &name) { return field(a, name); },
            [this](const QString &name) { return param(name); });
        if (!r.ok) {
            QVERIFY2(r.error.message.startsWith(u"Expression "_s), qPrintable(r.error.message));
            break;
        }
        accepted = r;
        depth = n;
    }
    // Together, the two checks demand a limit that is at least 3 and below 300 for this kind of
    // nesting.
    QVERIFY2(depth >= 3, "even shallow nesting was refused");
    QVERIFY2(depth < 300, "no limit reached");
    QSqlQuery q = run(accepted.compiled, uR"("ORDERS"."ORDNO")"_s, accepted.compiled.sql);
    QVERIFY2(q.isActive(), qPrintable(QString::number(depth) + u": "_s + q.lastError().text()));
    checkTablesIntact();
}

void TestExpressionSqlite::expressionValue_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value"); // of order 1, as text

    QTest::newRow("concatenation") << u"'Total: ' + Str(QTY)"_s << u"Total: 1"_s;
    QTest::newRow("InList position") << u"InList(STATE,'NY','CA')"_s << u"2"_s;
    QTest::newRow("real division") << u"AMT / 4"_s << u"12.5"_s;
    QTest::newRow("Right longer than the text") << u"Right(NAME, 10)"_s << u"SMITH"_s;
    QTest::newRow("condition as 1/0") << u"AMT > 10"_s << u"1"_s;
    QTest::newRow("Iif text") << u"Iif(IsNull(SHIPDATE), 'open', 'shipped')"_s << u"shipped"_s;
    QTest::newRow("join field") << u"CUST.NAME"_s << u"Acme"_s;
    // Str: at most 10 decimals and 15 significant digits, no trailing zeros, never "-0".
    QTest::newRow("Str of a real") << u"Str(AMT / 3)"_s << u"16.6666666667"_s;
    QTest::newRow("Str of a whole real") << u"Str(AMT / 2)"_s << u"25"_s;
    QTest::newRow("Str keeps 15 digits")
        << u"Str(AMT * 2469135780.2469)"_s << u"123456789012.345"_s;
    // -50 / 1e20 is about -5e-19, which rounds to zero and must print as "0", not "-0".
    QTest::newRow("Str of a tiny negative") << u"Str(-AMT / 100000000000000000000)"_s << u"0"_s;
    // 500000000000000.4 has 16 significant digits, so the .4 is dropped.
    QTest::newRow("Str of a large real")
        << u"Str(AMT * 10000000000000 + .4)"_s << u"500000000000000"_s;
    // Val: the number at the start of the text, 0 when there is none.
    QTest::newRow("Val reads the start") << u"Str(Val(' -12.5e1x'))"_s << u"-125"_s;
    QTest::newRow("Val of no number") << u"Str(Val('abc'))"_s << u"0"_s;
    QTest::newRow("Trim keeps leading blanks")
        << u"'[' + Trim('  a  ') + ']' + AllTrim(' b ')"_s << u"[  a]b"_s;
}

void TestExpressionSqlite::expressionValue()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);

    const CompileResult r = compileExpression(
        expression, [this](const QString &a, const QString &n) { return field(a, n); },
        [this](const QString &n) { return param(n); });
    QVERIFY2(r.ok, qPrintable(r.error.message));
    // The column's binds come first, then the condition's single bind.
    Compiled c = r.compiled;
    // Binding 1 to the WHERE clause below selects order 1, the row the expected values describe.
    c.binds << 1;
    QSqlQuery q = run(c, c.sql, uR"("ORDERS"."ORDNO" = ?)"_s);
    QVERIFY2(q.isActive(), qPrintable(q.lastError().text() + u"\n"_s + r.compiled.sql));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), value);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which is all the SQL driver needs.
QTEST_GUILESS_MAIN(TestExpressionSqlite)
#include "tst_expression_sqlite.moc"
