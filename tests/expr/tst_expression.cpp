// The expression compiler as a table: text in, SQL and bound values out, or the error.
#include "expression.h"

#include <QtTest>

using namespace orv::expr;
using namespace Qt::StringLiterals;

namespace {

// Fields of a report over ORDERS with a join aliased CUST. Names ignore letter case, as the
// engine's resolver does; the SQL is the quoted upper-case column.
std::optional<QString> resolveField(const QString &alias, const QString &name)
{
    // Columns of the master table. Any other name, in any letter case, returns nullopt, and the
    // compiler turns that into "Unknown field NAME".
    static const QStringList master = {QStringLiteral("AMT"),      QStringLiteral("QTY"),
                                       QStringLiteral("CUSTNO"),   QStringLiteral("STATE"),
                                       QStringLiteral("NAME"),     QStringLiteral("ORDDATE"),
                                       QStringLiteral("SHIPDATE"), QStringLiteral("ZIP")};
    // Columns reachable only through the CUST alias, so CUST.NAMEX and ORD.AMT both fall through
    // to nullopt.
    static const QStringList cust = {QStringLiteral("NAME"), QStringLiteral("CITY"),
                                     QStringLiteral("CUSTNO")};
    // Upper-casing first makes amt and AMT one field and produces the quoted upper-case column;
    // cust.name, for example, becomes "CUST"."NAME".
    const QString upper = name.toUpper();
    if (alias.isEmpty())
        return master.contains(upper) ? std::optional(quoteIdentifier(upper)) : std::nullopt;
    if (alias.compare(QLatin1StringView("CUST"), Qt::CaseInsensitive) == 0 && cust.contains(upper))
        return quoteIdentifier(QStringLiteral("CUST")) + u'.' + quoteIdentifier(upper);
    return std::nullopt;
}

std::optional<QString> resolveParam(const QString &name)
{
    // Every value is text. The compiler picks the bound type: MIN binds as i:100 and RATE as
    // d:1.5, while ZIP stays s:007 because as a number it would read back as 7. PAT becomes A%!_
    // inside Like, and EVIL is bound whole as a value.
    static const QHash<QString, QString> params = {
        {QStringLiteral("REGION"), QStringLiteral("East")},
        {QStringLiteral("MIN"), QStringLiteral("100")},
        {QStringLiteral("ZIP"), QStringLiteral("007")},
        {QStringLiteral("RATE"), QStringLiteral("1.5")},
        {QStringLiteral("PAT"), QStringLiteral("A*_")},
        {QStringLiteral("EVIL"), QStringLiteral("'); DROP TABLE ORDERS; --")},
    };
    // The key is upper-cased, so @min, @Min and @MIN find the same value.
    const auto it = params.find(name.toUpper());
    return it == params.end() ? std::nullopt : std::optional(*it);
}

// Each bound value with its type: i: integer, d: real, s: text.
QStringList describe(const QVariantList &binds)
{
    // Turns each bound value into "type:value" text for comparison; a 64-bit integer 100 gives
    // "i:100" and a real 0.5 gives "d:0.5".
    QStringList out;
    for (const QVariant &v : binds) {
        switch (v.typeId()) {
        case QMetaType::LongLong:
            out << u"i:" + QString::number(v.toLongLong());
            break;
        case QMetaType::Double:
            out << u"d:" + QString::number(v.toDouble());
            break;
        case QMetaType::QString:
            out << u"s:" + v.toString();
            break;
        // Any other type, a plain int included, gets "?:", so it cannot match the i: or d: rows by
        // accident.
        default:
            out << u"?:" + v.toString();
            break;
        }
    }
    return out;
}

// Builds the expected list from UTF-16 literals, so a data row can write binds({u"i:1"}) in place
// of a QStringList.
QStringList binds(std::initializer_list<const char16_t *> items)
{
    QStringList out;
    for (const char16_t *item : items)
        out << QString::fromUtf16(item);
    return out;
}

} // namespace

class TestExpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills the table that QtTest runs its namesake against, once per row.
    void compiles_data();
    void compiles();
    void fails_data();
    void fails();
    void blankFilterIsNoCondition();
    void deepNesting_data();
    void deepNesting();
    void quoteIdentifierDoublesQuotes_data();
    void quoteIdentifierDoublesQuotes();
};

void TestExpression::compiles_data()
{
    // Rows marked false go through compileExpression, whose result is a value rather than a
    // condition.
    QTest::addColumn<bool>("filter"); // false: a column expression
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    // Expected values in the order of the ? placeholders in the SQL.
    QTest::addColumn<QStringList>("binds");

    // Precedence and grouping: the SQL has parentheses only where its own precedence needs
    // them (and around NOT's operand and AND groups inside OR, for the reader).
    QTest::newRow("comparison") << true << u"AMT > 100"_s << uR"("AMT" > ?)"_s << binds({u"i:100"});
    QTest::newRow("arithmetic above comparison")
        << true << u"AMT + QTY * 2 > 10"_s << uR"("AMT" + "QTY" * ? > ?)"_s
        << binds({u"i:2", u"i:10"});
    QTest::newRow("parentheses") << true << u"((AMT + QTY) * 2) > (10)"_s
                                 << uR"(("AMT" + "QTY") * ? > ?)"_s << binds({u"i:2", u"i:10"});
    QTest::newRow("left-assoc minus") << true << u"AMT - QTY - 1 = 0"_s
                                      << uR"("AMT" - "QTY" - ? = ?)"_s << binds({u"i:1", u"i:0"});
    // Division always becomes a REAL cast of the left operand. The right operands of - and / keep
    // their parentheses, because AMT - (QTY - 1) differs from AMT - QTY - 1.
    QTest::newRow("right operand grouped")
        << true << u"AMT - (QTY - 1) = AMT / (QTY * 2)"_s
        << uR"("AMT" - ("QTY" - ?) = CAST("AMT" AS REAL) / ("QTY" * ?))"_s
        << binds({u"i:1", u"i:2"});
    QTest::newRow("AND binds tighter than OR")
        << true << u"AMT = 1 .OR. QTY = 2 .AND. CUSTNO = 3"_s
        << uR"("AMT" = ? OR ("QTY" = ? AND "CUSTNO" = ?))"_s << binds({u"i:1", u"i:2", u"i:3"});
    QTest::newRow("parentheses around OR")
        << true << u"(AMT = 1 .OR. QTY = 2) .AND. CUSTNO = 3"_s
        << uR"(("AMT" = ? OR "QTY" = ?) AND "CUSTNO" = ?)"_s << binds({u"i:1", u"i:2", u"i:3"});
    // Not takes the whole comparison AMT = 1 but stops before .AND., so only the first comparison
    // is negated.
    QTest::newRow("Not covers the comparison")
        << true << u"Not AMT = 1 .AND. QTY = 2"_s << uR"(NOT ("AMT" = ?) AND "QTY" = ?)"_s
        << binds({u"i:1", u"i:2"});
    QTest::newRow("Not of a group")
        << true << u"Not (AMT = 1 .OR. QTY = 2)"_s << uR"(NOT ("AMT" = ? OR "QTY" = ?))"_s
        << binds({u"i:1", u"i:2"});
    // InList becomes a CASE that gives the matching value's position (1, 2, ...) or 0, so > 0
    // tests for membership.
    QTest::newRow("row editor output")
        << true << u"CUSTNO = 100 .AND.  Not InList(STATE,'CA','NY')>0"_s
        << uR"("CUSTNO" = ? AND NOT (CASE "STATE" WHEN ? THEN 1 WHEN ? THEN 2 ELSE 0 END > ?))"_s
        << binds({u"i:100", u"s:CA", u"s:NY", u"i:0"});
    QTest::newRow("negated first row, leading blank")
        << true << u" Not IsNull(SHIPDATE)"_s << uR"(NOT ("SHIPDATE" IS NULL))"_s << QStringList();
    QTest::newRow("keywords ignore case")
        << true << u"amt >= 1 .and. qty <= 2 .Or. .not. isnull(name)"_s
        << uR"(("AMT" >= ? AND "QTY" <= ?) OR NOT ("NAME" IS NULL))"_s << binds({u"i:1", u"i:2"});
    QTest::newRow("combined usage text") << true << u"(STATE = 'CA') AND NOT AMT < 5 OR QTY != 0"_s
                                         << uR"(("STATE" = ? AND NOT ("AMT" < ?)) OR "QTY" <> ?)"_s
                                         << binds({u"s:CA", u"i:5", u"i:0"});
    // Dotted keywords are found even when glued to numbers and names, so "1.AND." reads as 1
    // followed by AND and never as the number "1.".
    QTest::newRow("dotted keywords without blanks")
        << true << u"AMT=1.AND.QTY<>2.OR.CUST.CITY='X'"_s
        << uR"(("AMT" = ? AND "QTY" <> ?) OR "CUST"."CITY" = ?)"_s
        << binds({u"i:1", u"i:2", u"s:X"});

    // Literals
    QTest::newRow("negative and real numbers")
        << true << u"AMT > -5 .AND. QTY < 2.5 .AND. AMT <> .5"_s
        << uR"("AMT" > ? AND "QTY" < ? AND "AMT" <> ?)"_s << binds({u"i:-5", u"d:2.5", u"d:0.5"});
    // Signs never put "--" into the SQL. "- -3" binds -3 behind a single minus, and "- -AMT" is
    // written as -(-"AMT") with parentheses.
    QTest::newRow("signs never form a comment")
        << true << u"-AMT * 2 < - -3 .AND. AMT - -QTY > - -AMT"_s
        << uR"(-"AMT" * ? < -? AND "AMT" - -"QTY" > -(-"AMT"))"_s << binds({u"i:2", u"i:-3"});
    QTest::newRow("real division")
        << true << u"AMT / 2 > 1"_s << uR"(CAST("AMT" AS REAL) / ? > ?)"_s
        << binds({u"i:2", u"i:1"});
    QTest::newRow("double quotes hold single")
        << true << uR"(NAME = "O'Brien")"_s << uR"("NAME" = ?)"_s << binds({u"s:O'Brien"});
    QTest::newRow("doubled quote")
        << true << u"NAME = 'O''Brien'"_s << uR"("NAME" = ?)"_s << binds({u"s:O'Brien"});
    // Dates are bound as ISO text; {01/31/2020} binds as 2020-01-31.
    QTest::newRow("date mm/dd/yyyy") << true << u"ORDDATE >= {01/31/2020}"_s
                                     << uR"("ORDDATE" >= ?)"_s << binds({u"s:2020-01-31"});
    // Two-digit years fall on either side of a pivot: 99 gives 1999 and 29 gives 2029.
    QTest::newRow("date m/d/yy before and after the pivot")
        << true << u"InRange(ORDDATE, {1/2/99}, { 3/4/29 })"_s
        << uR"(("ORDDATE" BETWEEN ? AND ?))"_s << binds({u"s:1999-01-02", u"s:2029-03-04"});
    QTest::newRow("date ISO, leap day")
        << true << u"ORDDATE = {2020-02-29}"_s << uR"("ORDDATE" = ?)"_s << binds({u"s:2020-02-29"});
    // .T. has no bound value and compiles to 1 = 1. A bare value used as a condition, such as QTY,
    // becomes "QTY" <> 0.
    QTest::newRow("logical literal") << true << u".T."_s << u"1 = 1"_s << QStringList();
    QTest::newRow("value as condition") << true << u"QTY"_s << uR"("QTY" <> 0)"_s << QStringList();

    // Text
    QTest::newRow("text + text concatenates")
        << true << u"NAME = 'A' + 'B'"_s << uR"("NAME" = ? || ?)"_s << binds({u"s:A", u"s:B"});
    QTest::newRow("text function + field concatenates")
        << true << u"Trim(NAME) + CUST.CITY = 'x'"_s << uR"(RTRIM("NAME") || "CUST"."CITY" = ?)"_s
        << binds({u"s:x"});
    QTest::newRow("sum inside concatenation")
        << true << u"Left(NAME, AMT + QTY) + ('a' + 'b') = 'x'"_s
        << uR"(SUBSTR("NAME", 1, "AMT" + "QTY") || (? || ?) = ?)"_s
        << binds({u"s:a", u"s:b", u"s:x"});
    // Str applied to a text still gives a TEXT cast.
    QTest::newRow("Str of a text keeps it")
        << true << u"Str(Trim(NAME)) = 'x'"_s << uR"(CAST(RTRIM("NAME") AS TEXT) = ?)"_s
        << binds({u"s:x"});

    // Functions
    QTest::newRow("InRange") << true << u"InRange(AMT,1,100)"_s << uR"(("AMT" BETWEEN ? AND ?))"_s
                             << binds({u"i:1", u"i:100"});
    QTest::newRow("InList as condition")
        << true << u"InList(STATE,'CA')"_s << uR"(CASE "STATE" WHEN ? THEN 1 ELSE 0 END <> 0)"_s
        << binds({u"s:CA"});
    // Like takes the pattern first and the value second. Its wildcards translate to SQL ones, * to
    // % and ? to _, under the escape character '!'.
    QTest::newRow("Like literal") << true << u"Like('SM*',NAME)"_s
                                  << uR"(("NAME" LIKE ? ESCAPE '!'))"_s << binds({u"s:SM%"});
    // Each character in turn: 1 stays, % becomes !%, _ becomes !_, ? becomes _, ! becomes !!, and
    // * becomes %, so '1%_?!*' binds as 1!%!__!!%.
    QTest::newRow("Like escapes % _ !")
        << true << u"Like('1%_?!*', NAME)"_s << uR"(("NAME" LIKE ? ESCAPE '!'))"_s
        << binds({u"s:1!%!__!!%"});
    QTest::newRow("Like parameter pattern")
        << true << u"Like(@Pat, NAME)"_s << uR"(("NAME" LIKE ? ESCAPE '!'))"_s
        << binds({u"s:A%!_"});
    // A field pattern is translated in SQL by nested REPLACE calls, with '!' doubled first so the
    // escapes added afterwards are not doubled again.
    QTest::newRow("Like field pattern")
        << true << u"Like(CUST.CITY, NAME)"_s
        << uR"(("NAME" LIKE REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("CUST"."CITY", '!', '!!'), '%', '!%'), '_', '!_'), '*', '%'), '?', '_') ESCAPE '!'))"_s
        << QStringList();
    QTest::newRow("text helpers")
        << true << u"Upper(NAME) = Lower('X') .AND. Len(AllTrim(NAME)) > Len(LTrim(' 3'))"_s
        << uR"(UPPER("NAME") = LOWER(?) AND LENGTH(TRIM("NAME")) > LENGTH(LTRIM(?)))"_s
        << binds({u"s:X", u"s: 3"});
    QTest::newRow("Left and Substr")
        << true << u"Left(NAME,2) = Substr(ZIP, 2) + Substr(ZIP,1,1)"_s
        << uR"(SUBSTR("NAME", 1, ?) = SUBSTR("ZIP", ?) || SUBSTR("ZIP", ?, ?))"_s
        << binds({u"i:2", u"i:2", u"i:1", u"i:1"});
    // The count expression appears twice in the SQL, so its bound value does too: QTY + 1 gives
    // i:1 twice, before the s:TH.
    QTest::newRow("Right repeats its arguments in order")
        << true << u"Right(NAME, QTY + 1) = 'TH'"_s
        << uR"(CASE WHEN "QTY" + ? >= LENGTH("NAME") THEN "NAME" ELSE SUBSTR("NAME", LENGTH("NAME") - ("QTY" + ?) + 1) END = ?)"_s
        << binds({u"i:1", u"i:1", u"s:TH"});
    // Date parts are read with strftime and cast to INTEGER, so Month + Day adds numbers, not
    // text.
    QTest::newRow("date parts")
        << true << u"Year(ORDDATE) = 2020 .AND. Month(ORDDATE) + Day(ORDDATE) > 2"_s
        << uR"(CAST(strftime('%Y', "ORDDATE") AS INTEGER) = ? AND CAST(strftime('%m', "ORDDATE") AS INTEGER) + CAST(strftime('%d', "ORDDATE") AS INTEGER) > ?)"_s
        << binds({u"i:2020", u"i:2"});
    QTest::newRow("Iif, Nvl, Val, Abs, Int, Round")
        << true << u"Iif(AMT > 1, Val(Trim(NAME)) + Abs(QTY), Nvl(Int(AMT), Round(QTY, 1))) > 0"_s
        << uR"(CASE WHEN "AMT" > ? THEN CAST(RTRIM("NAME") AS REAL) + ABS("QTY") ELSE COALESCE(CAST("AMT" AS INTEGER), ROUND("QTY", ?)) END > ?)"_s
        << binds({u"i:1", u"i:1", u"i:0"});
    QTest::newRow("function names ignore case")
        << true << u"ISNULL(name) .or. inrange(amt, 1, 2)"_s
        << uR"(("NAME" IS NULL) OR ("AMT" BETWEEN ? AND ?))"_s << binds({u"i:1", u"i:2"});

    // Parameters: bound, never pasted; numbers only when they read back exactly
    QTest::newRow("text parameter")
        << true << u"STATE = @Region"_s << uR"("STATE" = ?)"_s << binds({u"s:East"});
    QTest::newRow("parameter names ignore case")
        << true << u"AMT > @min .AND. QTY < @RATE"_s << uR"("AMT" > ? AND "QTY" < ?)"_s
        << binds({u"i:100", u"d:1.5"});
    QTest::newRow("leading zero keeps text")
        << true << u"ZIP = @Zip"_s << uR"("ZIP" = ?)"_s << binds({u"s:007"});
    QTest::newRow("alias field ignores case")
        << true << u"cust.name <> NAME"_s << uR"("CUST"."NAME" <> "NAME")"_s << QStringList();

    // Hostile texts end up as values
    QTest::newRow("injection in a literal")
        << true << u"NAME = '''); DROP TABLE ORDERS; --'"_s << uR"("NAME" = ?)"_s
        << binds({u"s:'); DROP TABLE ORDERS; --"});
    QTest::newRow("injection in a parameter") << true << u"NAME = @Evil"_s << uR"("NAME" = ?)"_s
                                              << binds({u"s:'); DROP TABLE ORDERS; --"});
    QTest::newRow("always-true in a literal") << true << u"NAME = 'x'' OR ''1''=''1'"_s
                                              << uR"("NAME" = ?)"_s << binds({u"s:x' OR '1'='1"});
    QTest::newRow("comment in a literal") << true << uR"(NAME = "a /* b */ -- c")"_s
                                          << uR"("NAME" = ?)"_s << binds({u"s:a /* b */ -- c"});

    // Column expressions
    QTest::newRow("column arithmetic")
        << false << u"AMT * QTY"_s << uR"("AMT" * "QTY")"_s << QStringList();
    // In a column expression a condition becomes a CASE giving 1 or 0.
    QTest::newRow("column condition as 1/0")
        << false << u"AMT > 1"_s << uR"(CASE WHEN "AMT" > ? THEN 1 ELSE 0 END)"_s
        << binds({u"i:1"});
    QTest::newRow("column text") << false << u"'Name: ' + Upper(NAME)"_s
                                 << uR"(? || UPPER("NAME"))"_s << binds({u"s:Name: "});
    QTest::newRow("column field") << false << u"CUST.CITY"_s << uR"("CUST"."CITY")"_s
                                  << QStringList();
}

void TestExpression::compiles()
{
    QFETCH(bool, filter);
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QFETCH(QStringList, binds);

    // The row's flag picks the entry point. On failure the compiler's message is printed, and then
    // the SQL and the described binds must match exactly.
    const CompileResult r = filter ? compileFilter(text, resolveField, resolveParam)
                                   : compileExpression(text, resolveField, resolveParam);
    QVERIFY2(r.ok, qPrintable(r.error.message));
    QCOMPARE(r.compiled.sql, sql);
    QCOMPARE(describe(r.compiled.binds), binds);
}

void TestExpression::fails_data()
{
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QString>("text");
    // Positions count from 1 over the raw text; "AMT > 1; ..." puts the ';' at position 8. Empty
    // expression is the one row with position 0.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    QTest::newRow("statement after filter")
        << true << u"AMT > 1; DROP TABLE ORDERS"_s << 8
        << u"Syntax error at position 8: unexpected character ';'"_s;
    // "--" reads as two minus signs, so "comment" becomes a field name at position 12 and fails as
    // unknown; a line comment never reaches the SQL.
    QTest::newRow("line comment") << true << u"AMT > 1 -- comment"_s << 12
                                  << u"Unknown field comment"_s;
    // '/' at position 9 is taken as division, and then the '*' at 10 cannot start an operand.
    QTest::newRow("block comment")
        << true << u"AMT > 1 /* x */"_s << 10 << u"Syntax error at position 10: unexpected '*'"_s;
    QTest::newRow("dangling OR") << true << u"1=1 OR"_s << 7
                                 << u"Syntax error at position 7: unexpected end of text"_s;
    QTest::newRow("dangling .AND.") << true << u"AMT > 1 .AND. "_s << 15
                                    << u"Syntax error at position 15: unexpected end of text"_s;
    // The leading quote opens a text that never closes, so the error points at position 1.
    QTest::newRow("raw injection")
        << true << u"'); DROP TABLE ORDERS; --"_s << 1
        << u"Syntax error at position 1: text without its closing quote"_s;
    QTest::newRow("injection after a true test")
        << true << u"1=1 OR 1=1; DELETE FROM ORDERS"_s << 11
        << u"Syntax error at position 11: unexpected character ';'"_s;
    QTest::newRow("missing close paren")
        << true << u"(AMT > 1"_s << 9 << u"Syntax error at position 9: expected ')'"_s;
    QTest::newRow("extra close paren")
        << true << u"AMT > 1)"_s << 8 << u"Syntax error at position 8: unexpected ')'"_s;
    QTest::newRow("chained comparison")
        << true << u"AMT = 1 = 2"_s << 9 << u"Syntax error at position 9: unexpected '='"_s;
    QTest::newRow("two terms without connective")
        << true << u"AMT = 1 QTY = 2"_s << 9 << u"Syntax error at position 9: unexpected 'QTY'"_s;
    // The number 12 ends at position 8 and the letter glued to it at 9 is rejected.
    QTest::newRow("number glued to a name")
        << true << u"AMT > 12abc"_s << 9
        << u"Syntax error at position 9: unexpected character 'a'"_s;
    QTest::newRow("unknown field") << true << u"NAMEX = 1"_s << 1 << u"Unknown field NAMEX"_s;
    // The leading blank counts, so NAMEX starts at position 6 instead of 5.
    QTest::newRow("positions count leading blanks")
        << true << u" Not NAMEX = 1"_s << 6 << u"Unknown field NAMEX"_s;
    QTest::newRow("unknown alias field")
        << true << u"AMT > 0 .AND. CUST.NAMEX = 'a'"_s << 15 << u"Unknown field CUST.NAMEX"_s;
    QTest::newRow("unknown alias") << true << u"ORD.AMT = 1"_s << 1 << u"Unknown field ORD.AMT"_s;
    QTest::newRow("unknown parameter")
        << true << u"STATE = @Nope"_s << 9 << u"Unknown parameter @Nope"_s;
    QTest::newRow("bare @") << true << u"STATE = @ 1"_s << 9
                            << u"Syntax error at position 9: expected a parameter name after '@'"_s;
    QTest::newRow("unknown function")
        << true << u"AMT > Foo(1)"_s << 7 << u"Unknown function Foo at position 7"_s;
    QTest::newRow("alias is no function")
        << true << u"CUST.NAME(1)"_s << 1
        << u"Syntax error at position 1: 'CUST.NAME' is not a function"_s;
    QTest::newRow("too few arguments") << true << u"InRange(AMT,1)"_s << 1
                                       << u"Wrong number of arguments for InRange at position 1"_s;
    QTest::newRow("too many arguments") << true << u"IsNull(AMT, QTY)"_s << 1
                                        << u"Wrong number of arguments for IsNull at position 1"_s;
    QTest::newRow("InList needs a value")
        << true << u"InList(STATE)>0"_s << 1
        << u"Wrong number of arguments for InList at position 1"_s;
    QTest::newRow("missing argument")
        << true << u"InRange(AMT,,2)"_s << 13 << u"Syntax error at position 13: unexpected ','"_s;
    QTest::newRow("unclosed text")
        << true << u"NAME = 'abc"_s << 8
        << u"Syntax error at position 8: text without its closing quote"_s;
    // Dates are checked as calendar dates: month 13, 29 February 2021 and a three-digit year are
    // each rejected at the opening brace.
    QTest::newRow("invalid date") << true << u"ORDDATE = {13/45/2020}"_s << 11
                                  << u"Invalid date {13/45/2020} at position 11"_s;
    QTest::newRow("not a leap year") << true << u"ORDDATE = {2021-02-29}"_s << 11
                                     << u"Invalid date {2021-02-29} at position 11"_s;
    QTest::newRow("three-digit year")
        << true << u"ORDDATE = {1/2/020}"_s << 11 << u"Invalid date {1/2/020} at position 11"_s;
    QTest::newRow("unclosed date")
        << true << u"ORDDATE = {2020-01-01"_s << 11
        << u"Syntax error at position 11: date without its closing '}'"_s;
    QTest::newRow("text is no condition")
        << true << u"'abc'"_s << 1 << u"Expected a condition at position 1"_s;
    // Type errors point at the operator: the + at 12, the = at 3, the - at 24 and the sign at 8.
    QTest::newRow("text plus number")
        << true << u"NAME = 'a' + 1"_s << 12 << u"Type mismatch at position 12"_s;
    QTest::newRow("number compared with text")
        << true << u"1 = 'a'"_s << 3 << u"Type mismatch at position 3"_s;
    QTest::newRow("date arithmetic")
        << true << u"ORDDATE > {2020-01-01} - 1"_s << 24 << u"Type mismatch at position 24"_s;
    QTest::newRow("negated text") << true << u"NAME = -'a'"_s << 8
                                  << u"Type mismatch at position 8"_s;
    // A dot that starts no known dotted keyword is rejected where it stands, at position 7.
    QTest::newRow("stray dot") << true << u"AMT > .X."_s << 7
                               << u"Syntax error at position 7: unexpected '.'"_s;
    // Control characters are named by their code point instead of being printed raw.
    QTest::newRow("control character")
        << true << u"AMT > 1\u0001"_s << 8
        << u"Syntax error at position 8: unexpected character U+0001"_s;
    // A blank column expression fails with position 0, while a blank filter compiles to no
    // condition (see blankFilterIsNoCondition).
    QTest::newRow("empty expression") << false << u"  "_s << 0 << u"Empty expression"_s;
}

void TestExpression::fails()
{
    QFETCH(bool, filter);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, message);

    const CompileResult r = filter ? compileFilter(text, resolveField, resolveParam)
                                   : compileExpression(text, resolveField, resolveParam);
    QVERIFY2(!r.ok, qPrintable(r.compiled.sql));
    QCOMPARE(r.error.message, message);
    QCOMPARE(r.error.position, position);
    // A failed compile must also leave no SQL behind.
    QVERIFY(r.compiled.sql.isEmpty());
}

void TestExpression::blankFilterIsNoCondition()
{
    // A null string and blanks with a tab both count as blank.
    for (const QString &text : {QString(), u" \t "_s}) {
        const CompileResult r = compileFilter(text, resolveField, resolveParam);
        QVERIFY(r.ok);
        // A blank filter succeeds with no SQL and no binds, unlike a blank column expression.
        QVERIFY(r.compiled.sql.isEmpty());
        QVERIFY(r.compiled.binds.isEmpty());
    }
}

void TestExpression::deepNesting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: compiles; otherwise how the message begins

    // Messages end in a position that varies, so rows give only the opening words and the test
    // compares prefixes.
    const QString deeply = u"Expression nested too deeply at position "_s;
    const QString tooLong = u"Expression too long at position "_s;
    const auto repeat = [](const QString &s, int n) { return s.repeated(n); };
    // Parentheses of the text that the SQL does not need are not written at all.
    QTest::newRow("150 parentheses")
        << repeat(u"("_s, 150) + u"AMT > 1"_s + repeat(u")"_s, 150) << QString();
    QTest::newRow("100000 parentheses")
        << repeat(u"("_s, 100000) + u"AMT > 1"_s + repeat(u")"_s, 100000) << deeply;
    QTest::newRow("100000 Not") << repeat(u"Not "_s, 100000) + u"AMT > 1"_s << deeply;
    QTest::newRow("100000 signs") << u"AMT > "_s + repeat(u"-"_s, 100000) + u"1"_s << deeply;
    QTest::newRow("10 nested calls")
        << repeat(u"Abs("_s, 10) + u"1"_s + repeat(u")"_s, 10) + u" > 0"_s << QString();
    // Deeper than the database's parser can read, though well within the compiler's own bound.
    QTest::newRow("50 nested calls")
        << repeat(u"Abs("_s, 50) + u"1"_s + repeat(u")"_s, 50) + u" > 0"_s << deeply;
    QTest::newRow("100000 nested calls")
        << repeat(u"Abs("_s, 100000) + u"1"_s + repeat(u")"_s, 100000) + u" > 0"_s << deeply;
    // A flat chain of 100000 additions fails on length instead of depth. 400 alternatives compile
    // and 2000 exceed the length bound.
    QTest::newRow("100000 additions")
        << u"AMT"_s + repeat(u" + 1"_s, 100000) + u" > 0"_s << tooLong;
    QTest::newRow("400 alternatives")
        << u"AMT = 0"_s + repeat(u" .OR. AMT = 1"_s, 400) << QString();
    QTest::newRow("2000 alternatives")
        << u"AMT = 0"_s + repeat(u" .OR. AMT = 1"_s, 2000) << tooLong;
}

void TestExpression::deepNesting()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    const CompileResult r = compileFilter(text, resolveField, resolveParam);
    // Success must match an empty expected message. A failure must start with the expected words
    // and carry a position of at least 1.
    QCOMPARE(r.ok, message.isEmpty());
    if (!r.ok) {
        QVERIFY2(r.error.message.startsWith(message), qPrintable(r.error.message));
        QVERIFY(r.error.position > 0);
    }
}

// quoteIdentifier wraps a name in double quotes and doubles each quote inside, so even the
// injection text stays a single identifier.
void TestExpression::quoteIdentifierDoublesQuotes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << u"ORDERS"_s << uR"("ORDERS")"_s;
    QTest::newRow("blank and quote") << uR"(Odd "Name")"_s << uR"("Odd ""Name""")"_s;
    QTest::newRow("injection") << uR"(x"; DROP TABLE T; --)"_s << uR"("x""; DROP TABLE T; --")"_s;
}

void TestExpression::quoteIdentifierDoublesQuotes()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quoteIdentifier(name), quoted);
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestExpression)
#include "tst_expression.moc"
