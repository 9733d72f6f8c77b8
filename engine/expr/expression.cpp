#include "expression.h"

namespace orv::expr {

CompileResult compileFilter(const QString &text, const FieldResolver &, const ParamResolver &)
{
    CompileResult result;
    if (text.trimmed().isEmpty()) {
        result.ok = true;
        return result;
    }
    result.error.message = QStringLiteral("Expressions are not supported yet");
    return result;
}

CompileResult compileExpression(const QString &, const FieldResolver &, const ParamResolver &)
{
    CompileResult result;
    result.error.message = QStringLiteral("Expressions are not supported yet");
    return result;
}

QString quoteIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

} // namespace orv::expr
