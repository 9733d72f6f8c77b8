// Feeds arbitrary text to the expression compiler. Whatever it accepts must be SQL that SQLite
// prepares, with exactly as many placeholders as bound values; whatever it refuses must come
// back with a message. Crashes, leaks and undefined behaviour are found by the sanitizers.
#include "expression.h"

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace orv::expr;

namespace {

// Built once, on the first call, and kept open for the whole fuzzing process. Tables T and U hold
// exactly the columns field() resolves, so compiled SQL that names them can be prepared. A
// database that cannot be set up ends the run at once.
sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK ||
            sqlite3_exec(d,
                         "CREATE TABLE T (A INTEGER, B REAL, NAME TEXT, D TEXT);"
                         "CREATE TABLE U (A INTEGER, CITY TEXT);",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return d;
    }();
    return db;
}

// Resolves a field as the compiler asks. With no alias it resolves only T's four columns; with
// alias X, in any case, it resolves only U's two. Each comes back as a quoted table and quoted
// column, such as T.NAME for "name". Every other name is unknown (nullopt).
std::optional<QString> field(const QString &alias, const QString &name)
{
    static const QStringList t = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("NAME"),
                                  QStringLiteral("D")};
    static const QStringList u = {QStringLiteral("A"), QStringLiteral("CITY")};
    const QString upper = name.toUpper();
    if (alias.isEmpty())
        return t.contains(upper) ? std::optional(quoteIdentifier(QStringLiteral("T")) + u'.' +
                                                 quoteIdentifier(upper))
                                 : std::nullopt;
    if (alias.compare(QLatin1StringView("X"), Qt::CaseInsensitive) == 0 && u.contains(upper))
        return quoteIdentifier(QStringLiteral("X")) + u'.' + quoteIdentifier(upper);
    return std::nullopt;
}

// P and Q, in any case, are the only declared parameters. Q's value holds a quote, a statement
// separator and a comment start, so a value that lands in the SQL text outside a literal trips the
// checks below.
std::optional<QString> param(const QString &name)
{
    if (name.compare(QLatin1StringView("P"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("5");
    if (name.compare(QLatin1StringView("Q"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("'); DROP TABLE T; --");
    return std::nullopt;
}

// Outside quoted names and literals the SQL may hold no comment and no statement separator.
void checkNoCommentOrSeparator(const QString &sql)
{
    // Holds the quote character that opened the current quoted name or literal, or null outside
    // one. A doubled quote, as in 'it''s', closes and reopens the quote, which ends in the same
    // state.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // Near the end of the text this view is one character long, so it cannot match a
        // two-character marker.
        const QStringView two = QStringView(sql).mid(i, 2);
        if (c == u';' || two == u"--" || two == u"/*") {
            std::fprintf(stderr, "comment or separator in: %s\n", qPrintable(sql));
            std::abort();
        }
    }
}

// allowEmpty lets a filter compile to no SQL at all, meaning no WHERE condition, but then it must
// have no binds. An expression must always give SQL.
void check(const CompileResult &r, const char *select, bool allowEmpty)
{
    if (!r.ok) {
        if (r.error.message.isEmpty())
            std::abort();
        return;
    }
    if (r.compiled.sql.isEmpty()) {
        if (!allowEmpty || !r.compiled.binds.isEmpty())
            std::abort();
        return;
    }
    checkNoCommentOrSeparator(r.compiled.sql);
    // The compiled SQL takes the place of %1 in the surrounding statement.
    const QByteArray sql = QByteArray(select).replace("%1", r.compiled.sql.toUtf8());
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(database(), sql.constData(), int(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "refused by SQLite: %s\n%s\n", sqlite3_errmsg(database()),
                     sql.constData());
        std::abort();
    }
    // Each bound value needs exactly one placeholder. A count that differs either way would leave
    // a value unbound or a placeholder without a value.
    if (sqlite3_bind_parameter_count(stmt) != r.compiled.binds.size()) {
        std::fprintf(stderr, "%d placeholders, %d binds\n%s\n", sqlite3_bind_parameter_count(stmt),
                     int(r.compiled.binds.size()), sql.constData());
        std::abort();
    }
    sqlite3_finalize(stmt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // The filter sits in a WHERE clause over T joined to U as X, so fields qualified with X
    // resolve in the prepared statement.
    check(compileFilter(text, field, param),
          "SELECT 1 FROM T LEFT JOIN U AS X ON T.A = X.A WHERE %1", true);
    check(compileExpression(text, field, param), "SELECT %1 FROM T LEFT JOIN U AS X ON T.A = X.A",
          false);
    return 0;
}
