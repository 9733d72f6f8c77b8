/*
 * Fills the placeholders of an output file name and checks the date and time patterns they carry.
 * expandOutputName scans the braces from left to right, turns each placeholder into a text from
 * the context, and passes that text through safeFileNamePart. The first bad placeholder ends the
 * scan with an error and an empty name. Dates and times use the C locale, so a name does not
 * change with the system's language.
 */
#include "outputname.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// A pattern holds field letters of its kind and separators, and literal text in single
// quotes; any other letter is a typing error that Qt would copy into the name unnoticed.
bool validPattern(const QString &pattern, QStringView fieldLetters)
{
    if (pattern.isEmpty())
        return false;
    // Each single quote toggles quoting, so "''" turns it on and off again. For example, "yyyy-MM"
    // passes, "yyyy-Mn" fails at the n, and "hh:mm AP" passes with the letters hHmszaAt.
    bool quoted = false;
    bool anyField = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (fieldLetters.contains(c)) {
            anyField = true;
            // "AP" and "ap" (any case mix) are one am/pm field; the P alone is no field.
            if ((c == u'a' || c == u'A') && i + 1 < pattern.size() &&
                (pattern.at(i + 1) == u'p' || pattern.at(i + 1) == u'P'))
                ++i;
            continue;
        }
        // Digits are refused like letters. Spaces and punctuation pass as separators.
        if (c.isLetterOrNumber())
            return false;
    }
    // A pattern must hold at least one field and close every quote.
    return anyField && !quoted;
}

} // namespace

// For example, "a/b" becomes "a_b", ".." becomes "_", and an empty text becomes "_". A tab or a
// newline also becomes "_".
QString safeFileNamePart(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    bool onlyDots = !safe.isEmpty();
    for (const QChar c : std::as_const(safe))
        onlyDots = onlyDots && c == u'.';
    if (onlyDots || safe.isEmpty())
        return u"_"_s;
    return safe;
}

// Only the exact "{group}" counts. "{group:x}" is not a split and is refused when the name is
// expanded.
bool splitsByGroup(const QString &name)
{
    return name.contains(u"{group}"_s);
}

OutputNameResult expandOutputName(const QString &name, const OutputNameContext &context)
{
    if (!name.contains(u'{'))
        return {name, {}};
    const QLocale c = QLocale::c();
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype open = name.indexOf(u'{', i);
        if (open < 0) {
            out += name.mid(i);
            break;
        }
        out += name.mid(i, open - i);
        // The closing brace is searched for from the opening one. For example, "{a{b}" yields the
        // placeholder "a{b", which is then unknown.
        const qsizetype close = name.indexOf(u'}', open);
        if (close < 0)
            return {{}, u"Output file name has a \"{\" without its \"}\": %1"_s.arg(name)};
        const QString placeholder = name.mid(open + 1, close - open - 1);
        // Split at the first colon, so "{date:}" gives an empty pattern, which validPattern
        // refuses. "{time}" without a pattern falls through to the unknown placeholder error.
        const qsizetype colon = placeholder.indexOf(u':');
        const QString kind = colon < 0 ? placeholder : placeholder.left(colon);
        const QString argument = colon < 0 ? QString() : placeholder.mid(colon + 1);
        QString value;
        if (kind == u"date"_s && colon < 0) {
            value = c.toString(context.moment.date(), u"yyyy-MM-dd"_s);
        } else if (kind == u"date"_s) {
            if (!validPattern(argument, u"dMy"))
                return {{}, u"Not a date pattern in the output file name: %1"_s.arg(argument)};
            value = c.toString(context.moment.date(), argument);
        } else if (kind == u"time"_s && colon >= 0) {
            if (!validPattern(argument, u"hHmszaAt"))
                return {{}, u"Not a time pattern in the output file name: %1"_s.arg(argument)};
            value = c.toString(context.moment.time(), argument);
        } else if (kind == u"report"_s && colon < 0) {
            value = context.report;
        } else if (kind == u"group"_s && colon < 0) {
            if (!context.group)
                return {{},
                        u"The output file name uses {group}, which only a report split by its "
                        "groups fills in"_s};
            value = *context.group;
        } else if (kind == u"param"_s && colon >= 0) {
            // A context without a parameter function treats every name as undeclared.
            const std::optional<QString> parameter =
                context.parameter ? context.parameter(argument) : std::nullopt;
            if (!parameter)
                return {{},
                        u"The output file name uses {param:%1}, a parameter the report does not "
                        "declare"_s.arg(argument)};
            value = *parameter;
        } else {
            return {{}, u"Unknown placeholder in the output file name: {%1}"_s.arg(placeholder)};
        }
        // Only filled-in values are made safe. The name's own text outside the braces, folders
        // included, is kept as it is.
        out += safeFileNamePart(value);
        i = close + 1;
    }
    return {out, {}};
}

} // namespace orv
