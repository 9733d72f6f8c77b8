// The SQL dialects without a server: which one a driver's DBMS name picks, what each writes
// for the functions whose spelling differs, the one text form of reals, and the letter-case
// rules that our SQLite connection uses in place of SQLite's ASCII-only ones.
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <expression.h>
#include <limits>
#include <numbertext.h>
#include <random>
#include <sqldialect.h>
#include <unicodetext.h>

using namespace orv;

namespace {

// Looks a dialect up by its name() among the four built-in ones and returns nullptr for any other
// name; the "PostgreSQL collation" and "ODBC q" forms used in rows below are built by the tests
// themselves instead.
const data::SqlDialect *dialectNamed(const QString &name)
{
    for (const data::SqlDialect *d : {&data::sqliteDialect(), &data::postgresDialect(),
                                      &data::mariadbDialect(), &data::odbcDialect()}) {
        if (d->name() == name)
            return d;
    }
    return nullptr;
}

} // namespace

class DialectTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenByDbmsName_data()
    {
        QTest::addColumn<QString>("dbms");
        QTest::addColumn<QString>("dialect");
        QTest::newRow("PostgreSQL") << u"PostgreSQL"_qs << u"PostgreSQL"_qs;
        QTest::newRow("MariaDB") << u"MariaDB"_qs << u"MariaDB"_qs;
        // MySQL gets the MariaDB dialect.
        QTest::newRow("MySQL") << u"MySQL"_qs << u"MariaDB"_qs;
        QTest::newRow("SQLite ODBC driver") << u"SQLite"_qs << u"SQLite"_qs;
        // The DBMS name is trimmed and compared without regard to letter case.
        QTest::newRow("letter case and blanks") << u" postgresql "_qs << u"PostgreSQL"_qs;
        QTest::newRow("any other server") << u"Firebird"_qs << u"ODBC"_qs;
        // An empty or unknown name falls back to the generic ODBC dialect.
        QTest::newRow("no name") << QString() << u"ODBC"_qs;
    }
    void chosenByDbmsName()
    {
        QFETCH(QString, dbms);
        QFETCH(QString, dialect);
        QCOMPARE(data::dialectForDbms(dbms).name(), dialect);
    }

    void writesThroughTheDialect_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("sql");
        // Number literals become ? parameters with an explicit cast, so the SQL text never holds
        // the value itself.
        QTest::newRow("pg Int truncates")
            << u"PostgreSQL"_qs << u"Int(AMT)"_qs << u"CAST(TRUNC(\"AMT\") AS BIGINT)"_qs;
        QTest::newRow("pg Left takes 32-bit numbers")
            << u"PostgreSQL"_qs << u"Left(NAME, 2)"_qs
            << u"SUBSTR(CAST(\"NAME\" AS TEXT), CAST(1 AS INTEGER), CAST(CAST(? AS BIGINT) AS INTEGER))"_qs;
        QTest::newRow("pg Round with places") << u"PostgreSQL"_qs << u"Round(AMT, 2)"_qs
                                              << u"CAST(ROUND(CAST(\"AMT\" AS NUMERIC), "
                                                 u"CAST(CAST(? AS BIGINT) AS INTEGER)) AS DOUBLE "
                                                 u"PRECISION)"_qs;
        QTest::newRow("pg Year")
            << u"PostgreSQL"_qs << u"Year(NAME)"_qs
            << u"CAST(EXTRACT(YEAR FROM CAST(\"NAME\" AS DATE)) AS INTEGER)"_qs;
        // NULLIF turns a zero divisor into NULL, so AMT / 0 gives NULL instead of a server error.
        QTest::newRow("pg division")
            << u"PostgreSQL"_qs << u"AMT / 2"_qs
            << u"CAST(\"AMT\" AS DOUBLE PRECISION) / NULLIF(CAST(? AS BIGINT), 0)"_qs;
        // The pattern is bound as a parameter; ESCAPE '!' matches the escape character that
        // likeMatch takes in the like test.
        QTest::newRow("pg Like") << u"PostgreSQL"_qs << u"Like('a*', NAME)"_qs
                                 << u"(\"NAME\" ILIKE ? ESCAPE '!')"_qs;
        QTest::newRow("pg typed numbers")
            << u"PostgreSQL"_qs << u"AMT + 1 + 1.5"_qs
            << u"\"AMT\" + CAST(? AS BIGINT) + CAST(? AS DOUBLE PRECISION)"_qs;
        // Letter case by a collation that knows every letter, when the server has one.
        QTest::newRow("pg casing Upper") << u"PostgreSQL C.utf8"_qs << u"Upper(NAME + 'a')"_qs
                                         << u"UPPER((\"NAME\" || ?) COLLATE \"C.utf8\")"_qs;
        QTest::newRow("pg casing Lower") << u"PostgreSQL C.utf8"_qs << u"Lower(NAME)"_qs
                                         << u"LOWER((\"NAME\") COLLATE \"C.utf8\")"_qs;
        QTest::newRow("pg casing Like") << u"PostgreSQL C.utf8"_qs << u"Like('a*', NAME)"_qs
                                        << u"((\"NAME\") COLLATE \"C.utf8\" ILIKE ? ESCAPE '!')"_qs;
        // Order comparisons still use COLLATE "C" for code point order; the casing collation
        // applies only to Upper, Lower and Like.
        QTest::newRow("pg casing keeps the code point order")
            << u"PostgreSQL C.utf8"_qs << u"NAME > 'f'"_qs
            << u"(\"NAME\" COLLATE \"C\") > (? COLLATE \"C\")"_qs;
        // Text + becomes nested CONCAT from left to right, so 'a' + NAME is joined first.
        QTest::newRow("mariadb concatenation")
            << u"MariaDB"_qs << u"'a' + NAME + 'b'"_qs << u"CONCAT(CONCAT(?, `NAME`), ?)"_qs;
        QTest::newRow("mariadb typed numbers")
            << u"MariaDB"_qs << u"AMT + 1 + 1.5"_qs
            << u"`AMT` + CAST(? AS SIGNED) + CAST(? AS DOUBLE)"_qs;
        QTest::newRow("mariadb Len counts characters")
            << u"MariaDB"_qs << u"Len(NAME)"_qs << u"CHAR_LENGTH(`NAME`)"_qs;
        // Both sides are lowered and compared under a binary no-pad collation, which ignores
        // letter case without ignoring trailing blanks.
        QTest::newRow("mariadb Like ignores case")
            << u"MariaDB"_qs << u"Like('a*', NAME)"_qs
            << u"(CONVERT(LOWER(`NAME`) USING utf8mb4) COLLATE utf8mb4_nopad_bin LIKE LOWER(?) ESCAPE '!')"_qs;
        QTest::newRow("odbc escapes")
            << u"ODBC"_qs << u"Upper(Trim(NAME))"_qs << u"{fn UCASE({fn RTRIM(\"NAME\")})}"_qs;
        // The operand is put in parentheses, so the minus stays bound to AMT inside the
        // conversion.
        QTest::newRow("odbc operand in parentheses")
            << u"ODBC"_qs << u"Int(-AMT)"_qs
            << u"{fn CONVERT({fn TRUNCATE({fn CONVERT((-\"AMT\"), SQL_NUMERIC)}, 0)}, SQL_BIGINT)}"_qs;
        QTest::newRow("pg orders texts by code point")
            << u"PostgreSQL"_qs << u"NAME > 'f' .AND. AMT > 1"_qs
            << u"(\"NAME\" COLLATE \"C\") > (? COLLATE \"C\") AND \"AMT\" > CAST(? AS BIGINT)"_qs;
        // A plain = leaves the column bare, so the server can use an index on it.
        QTest::newRow("pg equality keeps its index")
            << u"PostgreSQL"_qs << u"NAME = 'f'"_qs << u"\"NAME\" = ?"_qs;
        // MariaDB keeps the bare equality for the index and adds, joined with AND, an exact binary
        // comparison.
        QTest::newRow("mariadb equality keeps its index")
            << u"MariaDB"_qs << u"NAME = 'f'"_qs
            << u"(`NAME` = ? AND (CONVERT(`NAME` USING utf8mb4) COLLATE utf8mb4_nopad_bin) = "
               u"(CONVERT(? USING utf8mb4) COLLATE utf8mb4_nopad_bin))"_qs;
        // The text has neither > nor =, so it is compiled as a value, which gives the CASE that
        // yields 1 or 0.
        QTest::newRow("mariadb compares texts exactly")
            << u"MariaDB"_qs << u"InList(NAME, 'a')"_qs
            << u"CASE (CONVERT(`NAME` USING utf8mb4) COLLATE utf8mb4_nopad_bin) WHEN "
               u"(CONVERT(? USING utf8mb4) COLLATE utf8mb4_nopad_bin) THEN 1 ELSE 0 END"_qs;
        // SQLite's own spelling: Int becomes CAST AS INTEGER and Len becomes LENGTH.
        QTest::newRow("sqlite unchanged") << u"SQLite"_qs << u"Int(AMT) + Len(NAME)"_qs
                                          << u"CAST(\"AMT\" AS INTEGER) + LENGTH(\"NAME\")"_qs;
    }
    void writesThroughTheDialect()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, expression);
        QFETCH(QString, sql);
        // "PostgreSQL collation": PostgreSQL with letter case by that collation.
        std::unique_ptr<data::SqlDialect> casing;
        // "PostgreSQL " is 11 characters, so "PostgreSQL C.utf8".mid(11) gives the collation
        // "C.utf8".
        if (dialect.startsWith(u"PostgreSQL "))
            casing = data::postgresDialectCasing(dialect.mid(11));
        const data::SqlDialect *d = casing ? casing.get() : dialectNamed(dialect);
        QVERIFY(d);
        // NAME is declared as text, the other fields as numbers.
        const auto fields = [d](const QString &alias,
                                const QString &name) -> std::optional<expr::ResolvedField> {
            // Names with an alias are unknown; bare names are quoted in upper case, and the flag
            // is true only for NAME, the text field.
            if (!alias.isEmpty())
                return std::nullopt;
            return expr::ResolvedField{d->quoteIdentifier(name.toUpper()),
                                       name.compare(u"NAME", Qt::CaseInsensitive) == 0};
        };
        // A condition is written as is, a value as the SQL of that value.
        const bool isCondition = expression.startsWith(u"Like") || expression.contains(u'>') ||
                                 expression.contains(u'=');
        const auto r = isCondition ? expr::compileFilter(expression, fields, {}, *d)
                                   : expr::compileExpression(expression, fields, {}, *d);
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QCOMPARE(r.compiled.sql, sql);
    }

    void quotesNamesItsOwnWay_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        // A quote character inside the name is doubled.
        QTest::newRow("pg") << u"PostgreSQL"_qs << u"a\"b"_qs << u"\"a\"\"b\""_qs;
        QTest::newRow("mariadb") << u"MariaDB"_qs << u"a`b\"c"_qs << u"`a``b\"c`"_qs;
        // The generic dialect with the quote its driver names ("ODBC q").
        QTest::newRow("odbc double quote") << u"ODBC \""_qs << u"a\"b"_qs << u"\"a\"\"b\""_qs;
        QTest::newRow("odbc back quote") << u"ODBC `"_qs << u"a`b"_qs << u"`a``b`"_qs;
        // "ODBC  ".mid(5) is a single blank, and with it the name is left bare.
        QTest::newRow("odbc without quotes") << u"ODBC  "_qs << u"ab"_qs << u"ab"_qs;
    }
    void quotesNamesItsOwnWay()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        if (dialect.startsWith(u"ODBC ")) {
            QCOMPARE(data::odbcDialectQuoting(dialect.mid(5))->quoteIdentifier(name), quoted);
            return;
        }
        QCOMPARE(dialectNamed(dialect)->quoteIdentifier(name), quoted);
    }

    void realText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        // Whole numbers keep a ".0", so every real shows a point.
        QTest::newRow("whole") << 149.0 << QByteArray("149.0");
        QTest::newRow("fraction") << 1.5 << QByteArray("1.5");
        QTest::newRow("negative") << -0.25 << QByteArray("-0.25");
        // 0.1 + 0.2 is 0.30000000000000004; rounded to 15 significant digits it gives 0.3.
        QTest::newRow("15 digits") << 0.1 + 0.2 << QByteArray("0.3");
        QTest::newRow("large") << 1e20 << QByteArray("1.0e+20");
        QTest::newRow("large with fraction") << 1.5e20 << QByteArray("1.5e+20");
        // The exponent has at least two digits, as printf writes it.
        QTest::newRow("small") << 1e-7 << QByteArray("1.0e-07");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
        QTest::newRow("15 digits whole") << 123456789012345.0 << QByteArray("123456789012345.0");
        // At 15 digits the value rounds to 1000000000000000; its exponent, 15, is not below the
        // precision, so the form is "1e+15" with ".0" added.
        QTest::newRow("rounds up to the exponent form")
            << 999999999999999.9 << QByteArray("1.0e+15");
        // An exponent of -4 still uses the fixed form; 1e-7 above falls below that and uses the
        // exponent form.
        QTest::newRow("small, fixed form") << 0.0001 << QByteArray("0.0001");
        QTest::newRow("three-digit exponent") << 1e-300 << QByteArray("1.0e-300");
    }
    void realText()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        // Starts non-empty, so the check also shows that realText replaces the string's content
        // rather than appending to it.
        std::string out = "left over";
        data::realText(value, out);
        QCOMPARE(QByteArray::fromStdString(out), text);
    }

    // The fast path must give printf's "%.15g" (with the point always there) for every value:
    // random bit patterns, amounts of money, and values about each power of ten.
    void realTextIsPrintfs()
    {
        // printf's "%.15g" with ".0" added before the 'e', or at the end when there is no point:
        // "1e+20" becomes "1.0e+20" and "149" becomes "149.0".
        const auto reference = [](double v) {
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", v);
            std::string s = text;
            if (s.find('.') == std::string::npos) {
                const size_t e = s.find('e');
                s.insert(e == std::string::npos ? s.size() : e, ".0");
            }
            return s;
        };
        // A fixed seed gives the same values on every run, so a failure reproduces.
        std::mt19937_64 random(20261213);
        std::vector<double> values;
        for (int i = 0; i < 300000; ++i) {
            double v;
            const uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            // Random bit patterns; NaN and infinities are dropped by isfinite.
            if (std::isfinite(v))
                values.push_back(v);
            // Amounts with two decimals, from -500,000,000.00 up to just below 500,000,000.00.
            values.push_back(double(int64_t(random() % 100000000000) - 50000000000) / 100);
            // An integer below 1000000 divided by 1 to 1000, which gives many repeating fractions.
            values.push_back(double(random() % 1000000) / double(1 + random() % 1000));
        }
        // The smallest normal double and two denormals, each with both signs.
        for (const double tiny : {std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min() * 123456789,
                                  std::numeric_limits<double>::denorm_min()})
            values.insert(values.end(), {tiny, -tiny});
        // For each power of ten from 1e-30 to 1e30: mantissas just below and just above the points
        // where rounding to 15 digits changes the number of digits.
        for (int e = -30; e <= 30; ++e) {
            for (const double m : {1.0, 9.99999999999999, 9.999999999999999, 1.000000000000001, 5.0,
                                   123456789012345.0 / 1e14})
                values.push_back(m * std::pow(10.0, e));
        }
        std::string out;
        for (const double v : values) {
            data::realText(v, out);
            // Stops at the first mismatch and prints the value with 17 digits, so the exact double
            // is shown.
            if (out != reference(v))
                QFAIL(qPrintable(
                    QStringLiteral("%1: %2, printf %3")
                        .arg(v, 0, 'g', 17)
                        .arg(QString::fromStdString(out), QString::fromStdString(reference(v)))));
        }
    }

    void letterCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("ascii") << u"Abc"_qs << u"ABC"_qs << u"abc"_qs;
        QTest::newRow("accents") << u"Épsilon zoë"_qs << u"ÉPSILON ZOË"_qs << u"épsilon zoë"_qs;
        // Upper leaves ß as it is, since the full mapping to SS would change the text's length.
        QTest::newRow("sharp s stays one letter") << u"Straße"_qs << u"STRAßE"_qs << u"straße"_qs;
        // A letter outside the Basic Multilingual Plane, held as a surrogate pair, still gets its
        // upper-case form.
        QTest::newRow("outside the BMP")
            << u"\U00010428x"_qs << u"\U00010400X"_qs << u"\U00010428x"_qs;
    }
    void letterCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QCOMPARE(data::upperText(text), upper);
        QCOMPARE(data::lowerText(text), lower);
    }

    void like_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("exact ignoring case") << u"alpha"_qs << u"ALPHA"_qs << true;
        QTest::newRow("accent ignoring case") << u"épsilon%"_qs << u"Épsilon Straße"_qs << true;
        QTest::newRow("any at both ends") << u"%a%"_qs << u"Delta"_qs << true;
        QTest::newRow("one character") << u"_elta"_qs << u"Delta"_qs << true;
        // _ matches one whole code point, taking both halves of a surrogate pair.
        QTest::newRow("one character is one code point") << u"_x"_qs << u"\U00010428x"_qs << true;
        QTest::newRow("too short") << u"___"_qs << u"ab"_qs << false;
        // The first %ab could stop after "xab", so matching has to back up until the last ab ends
        // the text.
        QTest::newRow("back-tracking") << u"%ab%ab"_qs << u"xabyabab"_qs << true;
        QTest::newRow("no match") << u"a%z"_qs << u"abc"_qs << false;
        QTest::newRow("escaped percent") << u"100!%"_qs << u"100%"_qs << true;
        QTest::newRow("escaped percent is literal") << u"100!%"_qs << u"1000"_qs << false;
        // "!!" stands for a single literal '!'.
        QTest::newRow("escaped escape") << u"a!!b"_qs << u"a!b"_qs << true;
        QTest::newRow("empty pattern") << QString() << QString() << true;
    }
    void like()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(data::likeMatch(pattern, text, U'!'), match);
    }
};

// No application object is created, since these tests need none.
QTEST_APPLESS_MAIN(DialectTest)
#include "tst_dialect.moc"
