#pragma once

// The report writer's expression language, compiled to SQL.
//
// A filter (a WHERE condition) or a column expression is tokenized, parsed into a tree and
// written out as SQL in which every literal and every parameter value is a bound value (a `?`
// placeholder) and every field is the quoted column text that the caller's resolver hands back.
// Nothing of the input text is ever pasted into the SQL.
//
// Language summary (keywords and function names ignore letter case):
//   numbers 12, 3.5, .5        'text' or "text" (a doubled quote stands for one quote)
//   dates {mm/dd/yy} {mm/dd/yyyy} {yyyy-mm-dd}: bound as 'yyyy-mm-dd' text; a two-digit year
//     00-29 means 2000-2029 and 30-99 means 1930-1999
//   .T. .F.    fields NAME, ALIAS.NAME (AND, OR and NOT are keywords, never field names)
//   parameters @Name: bound as their value text, or as a number when the text is exactly a
//     number's own spelling (100, -2, 1.5; not 007 or 1.50)
//   + - * / (unary - and +)   = <> != > >= < <=   Not/.NOT./NOT   .AND./AND   .OR./OR   ( )
//   Precedence, tightest first: unary sign, * /, + -, comparisons, Not, AND, OR; so
//   "Not A = 1" is "Not (A = 1)". Comparisons do not chain.
//   + is concatenation (||) when either side is known text (a text literal or a text function's
//   result); between fields or parameters it is arithmetic. / divides as real numbers.
//   A value where a condition is needed is true when not zero; a condition where a value is
//   needed is 1 or 0.
// Functions:
//   InRange(x,a,b)      x BETWEEN a AND b
//   InList(x,v1,...)    position of the first vi equal to x, 0 when none: InList(...) > 0
//   Like(pattern,x)     * any text, ? one character; other characters stand for themselves.
//                       Letter case is ignored on every source (through SQLite's own ODBC
//                       driver: ASCII letters only)
//   IsNull(x)  Iif(cond,a,b)  Nvl(x,y)
//   Upper Lower Len, Trim/RTrim (trailing blanks) LTrim (leading) AllTrim (both)
//   Left(s,n) Right(s,n) Substr(s,start[,len])  Str(x) Val(s)  Abs Int Round(x[,places])
//   Year Month Day (of an ISO date text)  Date() (today)
// Expressions deeper or longer than the database's parser can read are refused with
// "Expression nested too deeply" or "Expression too long" and a position.
#include "sqlfragment.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <sqldialect.h>

namespace orv::expr {

// The compiled SQL uses ? placeholders; binds holds their values in the order they appear.
// The SQL is one expression without enclosing parentheses: put it in parentheses before
// combining it with other conditions.
struct Compiled
{
    QString sql;
    QVariantList binds;
    bool text = false;      // a value known to be text (compileExpression)
    bool neverNull = false; // a column declared NOT NULL, alone (compileExpression)
    // What the expression computes, whatever the source (compileExpression); a plain
    // column is Unknown, its source declares it.
    ValueType type = ValueType::Unknown;
};

// position: 1-based character in the text, 0 = none.
struct CompileError
{
    int position = 0;
    QString message;
};

struct CompileResult
{
    bool ok = false;
    Compiled compiled;
    CompileError error;
};

// A column as SQL (already quoted), and whether the source declares it to hold text: texts
// are compared and sorted by their characters' code points on every source.
struct ResolvedField
{
    ResolvedField(const QString &sql, bool text = false, bool neverNull = false)
        : sql(sql), text(text), neverNull(neverNull)
    {
    }
    QString sql;
    bool text = false;
    bool neverNull = false; // declared NOT NULL, and never null in the rows read
};

// alias empty for a bare field name; returns the column or nullopt when unknown. Letter case
// is the resolver's business.
using FieldResolver =
    std::function<std::optional<ResolvedField>(const QString &alias, const QString &name)>;

// Returns the parameter's value text, or nullopt when the report does not declare it
// (names compared without letter case).
using ParamResolver = std::function<std::optional<QString>(const QString &name)>;

// A WHERE condition. An empty or blank text compiles to ok with an empty sql: no condition.
CompileResult compileFilter(const QString &text, const FieldResolver &fields,
                            const ParamResolver &params,
                            const data::SqlDialect &dialect = data::sqliteDialect());

// A column value. An empty text is an error.
CompileResult compileExpression(const QString &text, const FieldResolver &fields,
                                const ParamResolver &params,
                                const data::SqlDialect &dialect = data::sqliteDialect());

// "name" with embedded double quotes doubled.
QString quoteIdentifier(const QString &name);

} // namespace orv::expr
