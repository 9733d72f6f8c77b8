#pragma once

// How one kind of database spells what the expression compiler writes. The compiler asks the
// dialect for a pattern and fills in its operands: %1, %2 and %3 stand for the operands' SQL,
// every other character is the dialect's own text. One dialect per kind of source, chosen when
// the connection opens (dialectForDbms).
#include <QString>
#include <memory>

namespace orv::data {

enum class Fn {
    Length, // characters of a text
    RTrim,  // trailing blanks dropped
    LTrim,  // leading blanks dropped
    Trim,   // both
    Upper,
    Lower,
    Substr2,    // text from %2 on (1-based)
    Substr3,    // %3 characters from %2 on
    ToText,     // a value as text
    NumberText, // a number as text (Str): whole numbers without a point; reals with at most
                // 15 significant digits and 10 decimals, trailing zeros dropped, never "-0"
    ToNumber,   // a text read as a real number (Val): the longest number at its start, 0
                // when there is none, null for null
    Truncate,   // the whole part of a number, as an integer (Int truncates towards zero)
    Round1,     // to a whole number
    Round2,     // to %2 places
    Year,       // parts of an ISO date text (or a date), as integers
    Month,
    Day,
    Concat,       // %1 followed by %2
    Divide,       // %1 / %2 as real numbers, null when %2 is 0
    Like,         // %1 matches the LIKE pattern %2 (escape character !), letter case ignored
    TextEquals,   // %1 = %2 for texts, equal only when every character is
    TextEquality, // a text operand of <> or InList: as TextEquals
    TextOrder,    // a text operand of < > BETWEEN or ORDER BY: in code point order
    IntegerValue, // a bound whole number (%1 is its placeholder)
    RealValue,    // a bound real number
};

class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // For messages and tests: "SQLite", "PostgreSQL", "MariaDB", "ODBC".
    virtual QString name() const = 0;
    virtual QString pattern(Fn fn) const = 0;
    // A table or column name as the catalog spells it, quoted.
    virtual QString quoteIdentifier(const QString &name) const;
    // True when Concat is the infix || (the compiler then keeps a + b + c flat).
    virtual bool infixConcat() const { return true; }
    // Added after an ORDER BY term so that nulls sort first going up and last going down,
    // as SQLite and MariaDB sort them.
    virtual QString nullsOrder(bool descending) const
    {
        Q_UNUSED(descending);
        return {};
    }
};

// SQLite, natively or through its ODBC driver.
const SqlDialect &sqliteDialect();
const SqlDialect &postgresDialect();
const SqlDialect &mariadbDialect();
// Any other ODBC source: ODBC's scalar function escapes ({fn ...}).
const SqlDialect &odbcDialect();

// The generic ODBC dialect quoting names with the driver's identifier quote
// (SQL_IDENTIFIER_QUOTE_CHAR): not every source takes ANSI double quotes. A blank quote means
// the source has none, and names go unquoted.
std::unique_ptr<SqlDialect> odbcDialectQuoting(const QString &quote);

// PostgreSQL's dialect with letter case (Upper, Lower, Like) by the named collation instead of
// the database's ctype.
std::unique_ptr<SqlDialect> postgresDialectCasing(const QString &collation);
// A query that gives, in one row, the collation whose letter case Upper and Lower should use on
// this PostgreSQL database: one that maps every letter one to one as our SQLite functions do
// (unicodetext.h), else one that knows every letter; no row when the database has none.
QString postgresCasingQuery();

// The dialect for a DBMS name as an ODBC driver reports it (SQL_DBMS_NAME).
const SqlDialect &dialectForDbms(const QString &dbmsName);
// The dialect an ODBC connection uses: the one the environment variable ORVANTA_SQL_DIALECT
// names ("SQLite", "PostgreSQL", "MariaDB" or "ODBC", letter case ignored) when it is set, for
// a server that is detected wrongly or to try the generic dialect; else dialectForDbms.
const SqlDialect &dialectForSource(const QString &dbmsName);

} // namespace orv::data
