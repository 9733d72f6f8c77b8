#include "sqldialect.h"

namespace orv::data {

QString SqlDialect::quoteIdentifier(const QString &name) const
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

namespace {

// The SQL the compiler has always written: SQLite's. Its output is the reference the other
// dialects match.
class SqliteDialect final : public SqlDialect
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString pattern(Fn fn) const override
    {
        switch (fn) {
        case Fn::Length:
            return QStringLiteral("LENGTH(%1)");
        case Fn::RTrim:
            return QStringLiteral("RTRIM(%1)");
        case Fn::LTrim:
            return QStringLiteral("LTRIM(%1)");
        case Fn::Trim:
            return QStringLiteral("TRIM(%1)");
        case Fn::Upper:
            return QStringLiteral("UPPER(%1)");
        case Fn::Lower:
            return QStringLiteral("LOWER(%1)");
        case Fn::Substr2:
            return QStringLiteral("SUBSTR(%1, %2)");
        case Fn::Substr3:
            return QStringLiteral("SUBSTR(%1, %2, %3)");
        case Fn::ToText:
            return QStringLiteral("CAST(%1 AS TEXT)");
        // printf rounds like the servers' decimal ROUND; the digits a double holds are kept
        // to 15 so that no source shows its own noise.
        case Fn::NumberText:
            return QStringLiteral(
                "CASE WHEN typeof(%1) <> 'real' THEN CAST(%1 AS TEXT) "
                "WHEN ROUND(%1, 10) = 0 THEN '0' "
                "WHEN ABS(%1) >= 100000000000000 THEN printf('%.0f', %1) "
                "ELSE RTRIM(RTRIM(printf('%.*f', "
                "MIN(10, 15 - LENGTH(CAST(CAST(ABS(%1) AS INTEGER) AS TEXT))), %1), '0'), '.') "
                "END");
        case Fn::ToNumber:
            return QStringLiteral("CAST(%1 AS REAL)");
        case Fn::Truncate:
            return QStringLiteral("CAST(%1 AS INTEGER)");
        case Fn::Round1:
            return QStringLiteral("ROUND(%1)");
        case Fn::Round2:
            return QStringLiteral("ROUND(%1, %2)");
        case Fn::Year:
            return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)");
        case Fn::Month:
            return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)");
        case Fn::Day:
            return QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)");
        case Fn::Concat:
            return QStringLiteral("%1 || %2");
        case Fn::Divide:
            return QStringLiteral("CAST(%1 AS REAL) / %2"); // x / 0 is null here
        // Our SQLite connection's LIKE, UPPER and LOWER know every letter (unicodetext.h);
        // SQLite's own know ASCII letters only.
        case Fn::Like:
            return QStringLiteral("(%1 LIKE %2 ESCAPE '!')");
        case Fn::TextEquals:
            return QStringLiteral("%1 = %2");
        // BINARY, SQLite's own collation, is code point order for UTF-8.
        case Fn::TextEquality:
        case Fn::TextOrder:
            return QStringLiteral("%1");
        case Fn::IntegerValue:
        case Fn::RealValue:
            return QStringLiteral("%1");
        }
        return {};
    }
};

class PostgresDialect final : public SqlDialect
{
public:
    PostgresDialect() = default;
    explicit PostgresDialect(const QString &caseCollation)
        : m_caseCollate(u" COLLATE " + SqlDialect::quoteIdentifier(caseCollation))
    {
    }
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString pattern(Fn fn) const override
    {
        switch (fn) {
        // Letter case follows the database's ctype unless a collation says otherwise; under
        // the C locale only ASCII letters have a case.
        case Fn::Upper:
            return m_caseCollate.isEmpty() ? QStringLiteral("UPPER(%1)")
                                           : u"UPPER((%1)" + m_caseCollate + u')';
        case Fn::Lower:
            return m_caseCollate.isEmpty() ? QStringLiteral("LOWER(%1)")
                                           : u"LOWER((%1)" + m_caseCollate + u')';
        // ILIKE lowers both sides by the collation of the match.
        case Fn::Like:
            return m_caseCollate.isEmpty() ? QStringLiteral("(%1 ILIKE %2 ESCAPE '!')")
                                           : u"((%1)" + m_caseCollate + u" ILIKE %2 ESCAPE '!')";
        default:
            return commonPattern(fn);
        }
    }
    QString nullsOrder(bool descending) const override
    {
        return descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
    }

private:
    static QString commonPattern(Fn fn)
    {
        switch (fn) {
        case Fn::Length:
            return QStringLiteral("LENGTH(%1)");
        case Fn::RTrim:
            return QStringLiteral("RTRIM(%1)");
        case Fn::LTrim:
            return QStringLiteral("LTRIM(%1)");
        case Fn::Trim:
            return QStringLiteral("TRIM(%1)");
        case Fn::Upper:
        case Fn::Lower:
        case Fn::Like:
            break;
        // Values are bound as 64-bit numbers; SUBSTR takes 32-bit ones only.
        case Fn::Substr2:
            return QStringLiteral("SUBSTR(CAST(%1 AS TEXT), CAST(%2 AS INTEGER))");
        case Fn::Substr3:
            return QStringLiteral(
                "SUBSTR(CAST(%1 AS TEXT), CAST(%2 AS INTEGER), CAST(%3 AS INTEGER))");
        case Fn::ToText:
            return QStringLiteral("CAST(%1 AS TEXT)");
        // A double becomes a NUMERIC of 15 significant digits.
        case Fn::NumberText:
            return QStringLiteral(
                "CAST(trim_scale(ROUND(CAST(%1 AS NUMERIC), GREATEST(0, LEAST(10, "
                "15 - LENGTH(CAST(TRUNC(ABS(CAST(%1 AS NUMERIC))) AS TEXT)))))) AS TEXT)");
        // A text that is not wholly a number is an error for CAST here: take its start.
        case Fn::ToNumber:
            return QStringLiteral(
                "CAST(COALESCE(SUBSTRING(CAST(%1 AS TEXT) FROM "
                "'^\\s*[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?'), "
                "CASE WHEN CAST(%1 AS TEXT) IS NOT NULL THEN '0' END) AS DOUBLE PRECISION)");
        // CAST alone rounds here.
        case Fn::Truncate:
            return QStringLiteral("CAST(TRUNC(%1) AS BIGINT)");
        case Fn::Round1:
            return QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC)) AS DOUBLE PRECISION)");
        // ROUND with places exists for NUMERIC only.
        case Fn::Round2:
            return QStringLiteral(
                "CAST(ROUND(CAST(%1 AS NUMERIC), CAST(%2 AS INTEGER)) AS DOUBLE PRECISION)");
        case Fn::Year:
            return QStringLiteral("CAST(EXTRACT(YEAR FROM CAST(%1 AS DATE)) AS INTEGER)");
        case Fn::Month:
            return QStringLiteral("CAST(EXTRACT(MONTH FROM CAST(%1 AS DATE)) AS INTEGER)");
        case Fn::Day:
            return QStringLiteral("CAST(EXTRACT(DAY FROM CAST(%1 AS DATE)) AS INTEGER)");
        case Fn::Concat:
            return QStringLiteral("%1 || %2");
        case Fn::Divide:
            return QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / NULLIF(%2, 0)");
        case Fn::TextEquals:
            return QStringLiteral("%1 = %2");
        // Equality is exact under every deterministic collation, and keeps the column's
        // indexes usable; order is the collation's, often a language's.
        case Fn::TextEquality:
            return QStringLiteral("%1");
        case Fn::TextOrder:
            return QStringLiteral("(%1 COLLATE \"C\")");
        // An untyped placeholder takes its type from where it stands: next to a BIGINT
        // column 0.5 is refused, and 1 + 2 has no type at all.
        case Fn::IntegerValue:
            return QStringLiteral("CAST(%1 AS BIGINT)");
        case Fn::RealValue:
            return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)");
        }
        return {};
    }

    QString m_caseCollate; // " COLLATE ..." for letter case, or empty: the database's
};

class MariadbDialect final : public SqlDialect
{
public:
    QString name() const override { return QStringLiteral("MariaDB"); }
    QString pattern(Fn fn) const override
    {
        switch (fn) {
        case Fn::Length:
            return QStringLiteral("CHAR_LENGTH(%1)");
        case Fn::RTrim:
            return QStringLiteral("RTRIM(%1)");
        case Fn::LTrim:
            return QStringLiteral("LTRIM(%1)");
        case Fn::Trim:
            return QStringLiteral("TRIM(%1)");
        case Fn::Upper:
            return QStringLiteral("UPPER(%1)");
        case Fn::Lower:
            return QStringLiteral("LOWER(%1)");
        case Fn::Substr2:
            return QStringLiteral("SUBSTRING(%1, %2)");
        case Fn::Substr3:
            return QStringLiteral("SUBSTRING(%1, %2, %3)");
        case Fn::ToText:
            return QStringLiteral("CAST(%1 AS CHAR)");
        // Through DECIMAL, which rounds halves away from zero; ROUND(x, 0) has no point to
        // trim back to.
        case Fn::NumberText:
            return QStringLiteral(
                "CASE WHEN ABS(%1) >= 100000000000000 "
                "THEN CAST(ROUND(CAST(%1 AS DECIMAL(65,30))) AS CHAR) "
                "ELSE TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(ROUND("
                "CAST(%1 AS DECIMAL(65,30)), LEAST(10, 15 - CHAR_LENGTH(CAST(TRUNCATE("
                "ABS(CAST(%1 AS DECIMAL(65,30))), 0) AS CHAR)))) AS CHAR))) END");
        case Fn::ToNumber:
            return QStringLiteral("CAST(%1 AS DOUBLE)");
        case Fn::Truncate:
            return QStringLiteral("CAST(TRUNCATE(%1, 0) AS SIGNED)");
        // ROUND of a DOUBLE rounds halves to even, of a DECIMAL away from zero as SQLite
        // does; and a whole-number argument would give a whole number back.
        case Fn::Round1:
            return QStringLiteral("ROUND(CAST(%1 AS DECIMAL(65,30)))");
        case Fn::Round2:
            return QStringLiteral("ROUND(CAST(%1 AS DECIMAL(65,30)), %2)");
        case Fn::Year:
            return QStringLiteral("YEAR(%1)");
        case Fn::Month:
            return QStringLiteral("MONTH(%1)");
        case Fn::Day:
            return QStringLiteral("DAYOFMONTH(%1)");
        // || is OR here unless the session says otherwise.
        case Fn::Concat:
            return QStringLiteral("CONCAT(%1, %2)");
        case Fn::Divide:
            return QStringLiteral("CAST(%1 AS DOUBLE) / NULLIF(%2, 0)");
        case Fn::Like:
            return QStringLiteral("(CONVERT(LOWER(%1) USING utf8mb4) COLLATE utf8mb4_nopad_bin "
                                  "LIKE LOWER(%2) ESCAPE '!')");
        // The collation's own equality first, which may use an index, then the exact one.
        case Fn::TextEquals:
            return QStringLiteral("(%1 = %2 AND (CONVERT(%1 USING utf8mb4) COLLATE "
                                  "utf8mb4_nopad_bin) = (CONVERT(%2 USING utf8mb4) COLLATE "
                                  "utf8mb4_nopad_bin))");
        // The usual collations ignore letter case, accents and trailing blanks.
        case Fn::TextEquality:
        case Fn::TextOrder:
            return QStringLiteral("(CONVERT(%1 USING utf8mb4) COLLATE utf8mb4_nopad_bin)");
        // An untyped placeholder makes the server compute in DECIMAL: ORDERNO + 1 would be
        // a real.
        case Fn::IntegerValue:
            return QStringLiteral("CAST(%1 AS SIGNED)");
        case Fn::RealValue:
            return QStringLiteral("CAST(%1 AS DOUBLE)");
        }
        return {};
    }
    QString quoteIdentifier(const QString &name) const override
    {
        QString inner = name;
        inner.replace(u'`', QStringLiteral("``"));
        return u'`' + inner + u'`';
    }
    bool infixConcat() const override { return false; }
};

class OdbcDialect final : public SqlDialect
{
public:
    explicit OdbcDialect(const QString &quote = QStringLiteral("\"")) : m_quote(quote) {}
    QString name() const override { return QStringLiteral("ODBC"); }
    QString quoteIdentifier(const QString &name) const override
    {
        if (m_quote.trimmed().isEmpty())
            return name;
        QString inner = name;
        inner.replace(m_quote, m_quote + m_quote);
        return m_quote + inner + m_quote;
    }
    // Operands stand in parentheses: a driver that rewrites the escapes may take a leading
    // minus sign for the start of a literal. Rounding goes through NUMERIC, which every
    // source can round to places.
    QString pattern(Fn fn) const override
    {
        switch (fn) {
        case Fn::Length:
            return QStringLiteral("{fn CHAR_LENGTH(%1)}");
        case Fn::RTrim:
            return QStringLiteral("{fn RTRIM(%1)}");
        case Fn::LTrim:
            return QStringLiteral("{fn LTRIM(%1)}");
        case Fn::Trim:
            return QStringLiteral("{fn LTRIM({fn RTRIM(%1)})}");
        case Fn::Upper:
            return QStringLiteral("{fn UCASE(%1)}");
        case Fn::Lower:
            return QStringLiteral("{fn LCASE(%1)}");
        case Fn::Substr2:
            return QStringLiteral("{fn SUBSTRING(%1, {fn CONVERT((%2), SQL_INTEGER)}, "
                                  "{fn CHAR_LENGTH(%1)})}");
        case Fn::Substr3:
            return QStringLiteral("{fn SUBSTRING(%1, {fn CONVERT((%2), SQL_INTEGER)}, "
                                  "{fn CONVERT((%3), SQL_INTEGER)})}");
        case Fn::ToText:
        case Fn::NumberText:
            return QStringLiteral("{fn CONVERT((%1), SQL_VARCHAR)}");
        case Fn::ToNumber:
            return QStringLiteral("{fn CONVERT((%1), SQL_DOUBLE)}");
        case Fn::Truncate:
            return QStringLiteral(
                "{fn CONVERT({fn TRUNCATE({fn CONVERT((%1), SQL_NUMERIC)}, 0)}, SQL_BIGINT)}");
        case Fn::Round1:
            return QStringLiteral(
                "{fn CONVERT({fn ROUND({fn CONVERT((%1), SQL_NUMERIC)}, 0)}, SQL_DOUBLE)}");
        case Fn::Round2:
            return QStringLiteral("{fn CONVERT({fn ROUND({fn CONVERT((%1), SQL_NUMERIC)}, "
                                  "{fn CONVERT((%2), SQL_INTEGER)})}, SQL_DOUBLE)}");
        // The escapes YEAR, MONTH and DAYOFMONTH leave a date text untyped; SQL's own
        // EXTRACT and CAST do not.
        case Fn::Year:
            return QStringLiteral("{fn CONVERT(EXTRACT(YEAR FROM CAST(%1 AS DATE)), SQL_INTEGER)}");
        case Fn::Month:
            return QStringLiteral(
                "{fn CONVERT(EXTRACT(MONTH FROM CAST(%1 AS DATE)), SQL_INTEGER)}");
        case Fn::Day:
            return QStringLiteral("{fn CONVERT(EXTRACT(DAY FROM CAST(%1 AS DATE)), SQL_INTEGER)}");
        case Fn::Concat:
            return QStringLiteral("{fn CONCAT(%1, %2)}");
        case Fn::Divide:
            return QStringLiteral("{fn CONVERT((%1), SQL_DOUBLE)} / NULLIF(%2, 0)");
        case Fn::Like:
            return QStringLiteral("({fn LCASE(%1)} LIKE {fn LCASE(%2)} ESCAPE '!')");
        case Fn::TextEquals:
            return QStringLiteral("%1 = %2");
        // Nothing portable: the source's collation.
        case Fn::TextEquality:
        case Fn::TextOrder:
            return QStringLiteral("%1");
        case Fn::IntegerValue:
            return QStringLiteral("{fn CONVERT((%1), SQL_BIGINT)}");
        case Fn::RealValue:
            return QStringLiteral("{fn CONVERT((%1), SQL_DOUBLE)}");
        }
        return {};
    }
    bool infixConcat() const override { return false; }

private:
    QString m_quote;
};

} // namespace

const SqlDialect &sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

const SqlDialect &postgresDialect()
{
    static const PostgresDialect dialect;
    return dialect;
}

const SqlDialect &mariadbDialect()
{
    static const MariadbDialect dialect;
    return dialect;
}

const SqlDialect &odbcDialect()
{
    static const OdbcDialect dialect;
    return dialect;
}

std::unique_ptr<SqlDialect> odbcDialectQuoting(const QString &quote)
{
    return std::make_unique<OdbcDialect>(quote);
}

std::unique_ptr<SqlDialect> postgresDialectCasing(const QString &collation)
{
    return std::make_unique<PostgresDialect>(collation);
}

// pg_c_utf8 (the server's own, from version 17) and the C library's C.UTF-8 map letters one
// to one by Unicode's simple mappings; ICU's root locale maps ß to SS, but still knows every
// letter. Each works only in a UTF-8 database.
QString postgresCasingQuery()
{
    return QStringLiteral("SELECT collname FROM pg_catalog.pg_collation "
                          "WHERE collname IN ('pg_c_utf8', 'C.utf8', 'C.UTF-8', 'und-x-icu') "
                          "AND collnamespace = 'pg_catalog'::regnamespace "
                          "AND collencoding IN (-1, pg_catalog.pg_char_to_encoding('UTF8')) "
                          "AND pg_catalog.getdatabaseencoding() = 'UTF8' "
                          "ORDER BY CASE collname WHEN 'pg_c_utf8' THEN 1 WHEN 'C.utf8' THEN 2 "
                          "WHEN 'C.UTF-8' THEN 3 ELSE 4 END LIMIT 1");
}

const SqlDialect &dialectForDbms(const QString &dbmsName)
{
    const QString name = dbmsName.trimmed();
    if (name.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return postgresDialect();
    if (name.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
        name.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return mariadbDialect();
    if (name.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return sqliteDialect();
    return odbcDialect();
}

const SqlDialect &dialectForSource(const QString &dbmsName)
{
    const QString chosen = qEnvironmentVariable("ORVANTA_SQL_DIALECT").trimmed();
    for (const SqlDialect *d :
         {&sqliteDialect(), &postgresDialect(), &mariadbDialect(), &odbcDialect()}) {
        if (chosen.compare(d->name(), Qt::CaseInsensitive) == 0)
            return *d;
    }
    return dialectForDbms(dbmsName);
}

} // namespace orv::data
