#pragma once

// Writes a parsed expression as SQL: literals and parameter values become ? binds, fields
// become the quoted column text of the resolver. Throws CompileError for unknown fields,
// parameters and functions, wrong argument counts and type mismatches.
#include "expression.h"
#include "node.h"

namespace orv::expr {

class SqlWriter final
{
public:
    SqlWriter(const FieldResolver &fields, const ParamResolver &params);

    Compiled writeCondition(const Node &node);
    Compiled writeValue(const Node &node);

private:
    // Only what the writer can tell from the text itself: fields and parameters are Unknown.
    enum class Type { Unknown, Number, Text, Date, Bool };

    struct Fragment {
        QString sql;
        QVariantList binds;
        Type type = Type::Unknown;

        Fragment &operator<<(QStringView text);
        Fragment &operator<<(const Fragment &other);
    };

    Fragment write(const Node &node);
    Fragment writeCall(const Node &node);
    Fragment writeLike(const Node &node);
    Fragment condition(const Node &node);
    Fragment value(const Node &node);
    Fragment bind(const QVariant &v, Type type);
    QString paramValue(const Node &node);
    void requireArgs(const Node &node, size_t min, size_t max);
    [[noreturn]] void mismatch(const Node &node);

    const FieldResolver &m_fields;
    const ParamResolver &m_params;
};

// The * and ? wildcards as a LIKE pattern with ! as its escape character.
QString likePattern(const QString &wildcards);

} // namespace orv::expr
