/*
 * Public entry points of the expression compiler. Both run the same pipeline in compile(): Lexer
 * turns the text into tokens, Parser builds a tree, and SqlWriter writes it as a condition or as a
 * value. Any CompileError thrown along the way becomes the result's error instead of escaping.
 * Blank input is settled before the pipeline runs, in opposite ways for filters and expressions.
 */
#include "expression.h"

#include "lexer.h"
#include "parser.h"
#include "sqlwriter.h"

namespace orv::expr {

namespace {

enum class Target { Condition, Value };

// Only CompileError is caught; result.ok stays false and result.compiled stays empty when one is
// thrown.
CompileResult compile(const QString &text, const FieldResolver &fields, const ParamResolver &params,
                      Target target, const data::SqlDialect &dialect)
{
    CompileResult result;
    try {
        Parser parser(Lexer(text).tokenize());
        const NodePtr root = parser.parse();
        SqlWriter writer(fields, params, dialect);
        result.compiled =
            target == Target::Condition ? writer.writeCondition(*root) : writer.writeValue(*root);
        result.ok = true;
    } catch (const CompileError &error) {
        result.error = error;
    }
    return result;
}

} // namespace

CompileResult compileFilter(const QString &text, const FieldResolver &fields,
                            const ParamResolver &params, const data::SqlDialect &dialect)
{
    // A blank filter counts as success with an empty sql, meaning no WHERE condition at all.
    if (text.trimmed().isEmpty()) {
        CompileResult none;
        none.ok = true;
        return none;
    }
    return compile(text, fields, params, Target::Condition, dialect);
}

CompileResult compileExpression(const QString &text, const FieldResolver &fields,
                                const ParamResolver &params, const data::SqlDialect &dialect)
{
    if (text.trimmed().isEmpty()) {
        // Position stays 0, since no character is at fault.
        CompileResult empty;
        empty.error.message = QStringLiteral("Empty expression");
        return empty;
    }
    return compile(text, fields, params, Target::Value, dialect);
}

// Example: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

} // namespace orv::expr
