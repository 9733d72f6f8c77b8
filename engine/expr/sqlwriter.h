#pragma once

// Writes a parsed expression as SQL: literals and parameter values become ? binds, fields
// become the quoted column text of the resolver. Throws CompileError for unknown fields,
// parameters and functions, wrong argument counts, type mismatches, and for expressions the
// database could not read (too deep for its parser, too many values).
#include "expression.h"
#include "node.h"
#include "sqlfragment.h"

#include <sqldialect.h>

namespace orv::expr {

class SqlWriter final
{
public:
    // Parser stack entries an expression may use: SQLite's stack has about 100, and the
    // statement around the expression needs some of them.
    static constexpr int kMaxParserStack = 80;
    // Depth of the database's expression tree (SQLite refuses beyond 1000).
    static constexpr int kMaxTreeDepth = 500;
    // Bound values in one statement (SQLite's limit is 32766).
    static constexpr int kMaxBinds = 30000;
    // Characters of SQL (Right repeats its text argument, so nesting it multiplies the size).
    static constexpr int kMaxSqlLength = 1000000;

    SqlWriter(const FieldResolver &fields, const ParamResolver &params,
              const data::SqlDialect &dialect = data::sqliteDialect());

    Compiled writeCondition(const Node &node);
    Compiled writeValue(const Node &node);

private:
    SqlFragment write(const Node &node);
    SqlFragment writeNode(const Node &node);
    SqlFragment writeField(const Node &node);
    SqlFragment writeUnary(const Node &node);
    SqlFragment writeArithmetic(const Node &node);
    SqlFragment writeCompare(const Node &node);
    SqlFragment writeAndOr(const Node &node);
    SqlFragment writeCall(const Node &node);
    // Each of these writes the calls of its group and gives nothing for any other name.
    std::optional<SqlFragment> writeChoiceCall(const Node &node, const QString &fn);
    std::optional<SqlFragment> writeTextCall(const Node &node, const QString &fn);
    std::optional<SqlFragment> writeNumberCall(const Node &node, const QString &fn);
    SqlFragment writeLike(const Node &node);
    SqlFragment condition(const Node &node);
    SqlFragment value(const Node &node);
    SqlFragment bind(const QVariant &v, ValueType type);
    // The dialect's pattern for fn with the operands filled in.
    SqlFragment apply(data::Fn fn, const std::vector<SqlFragment> &operands);
    static bool isText(const SqlFragment &f);
    // Operands that are texts, none of another kind: compared by code point.
    static bool isTextComparison(const std::vector<SqlFragment> &operands);
    std::vector<SqlFragment> inTextOrder(std::vector<SqlFragment> operands, data::Fn fn);
    QString paramValue(const Node &node);
    void requireArgs(const Node &node, size_t min, size_t max);
    [[noreturn]] void mismatch(const Node &node);
    const SqlFragment &checked(const SqlFragment &f, const Node &node);

    const FieldResolver &m_fields;
    const ParamResolver &m_params;
    const data::SqlDialect &m_dialect;
};

// The * and ? wildcards as a LIKE pattern with ! as its escape character.
QString likePattern(const QString &wildcards);

} // namespace orv::expr
