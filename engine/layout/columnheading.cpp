#include "library/reportdefinition.h"

namespace orv::engine {
namespace {

// "C.ORDER_DATE" -> "Order Date"; an expression keeps its text, its words in title case.
QString titleCase(const QString &field)
{
    QString text = field.trimmed();
    // The alias says where the value comes from, not what it is; only a plain ALIAS.NAME
    // loses it (an expression such as "A.X + B.Y" keeps every part).
    const qsizetype dot = text.indexOf(u'.');
    if (dot > 0 && text.indexOf(u'.', dot + 1) < 0) {
        bool plain = true;
        for (const QChar c : std::as_const(text))
            plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
        if (plain)
            text = text.mid(dot + 1);
    }
    // Text in quotes is a literal of an expression: it stays as written.
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    QChar quote;
    for (const QChar c : std::as_const(text)) {
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            wordStart = true;
            continue;
        }
        if (c == u'_') {
            out += u' ';
            wordStart = true;
            continue;
        }
        if (c.isLetter()) {
            out += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            out += c;
            wordStart = !c.isDigit();
        }
    }
    return out;
}

} // namespace

QString ColumnDefinition::displayHeading() const
{
    if (!heading.isEmpty())
        return heading;
    if (!name.isEmpty())
        return name;
    return titleCase(field);
}

} // namespace orv::engine
