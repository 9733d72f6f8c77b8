/*
 * Turns a report column's format into an Excel number format. Number patterns go one section at a
 * time through numberSection, which keeps the format characters and quotes the text between them.
 * Date patterns are read in runs of one repeated character, and dateToken maps each run of
 * letters. A letter with no Excel equivalent empties the whole result, and excelNumberFormat then
 * uses its ISO fallback.
 */
#include "xlsxformat.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

void quoted(QString &out, const QString &literal)
{
    // Empty text adds no quotes; a quote inside the text is escaped with a backslash, so a"b
    // becomes "a\"b".
    if (literal.isEmpty())
        return;
    out += u'"';
    for (const QChar ch : literal)
        out += ch == u'"' ? u"\\\""_s : QString(ch);
    out += u'"';
}

// One section of a number pattern: its digits, separators and percent sign as they are,
// the text around them quoted.
QString numberSection(const QString &section)
{
    QString out;
    QString literal;
    for (const QChar ch : section) {
        // For example, "0.00 kg" becomes 0.00" kg": the digits and the dot pass through, and the
        // trailing " kg" is quoted at the end.
        if (QStringView(u"0#,.%").contains(ch)) {
            quoted(out, literal);
            literal.clear();
            out += ch;
        } else {
            literal += ch;
        }
    }
    quoted(out, literal);
    return out;
}

QString numberFormat(const QString &pattern)
{
    // Only the first ';' splits; any later ';' stays in the second section and is quoted there as
    // text.
    const qsizetype split = pattern.indexOf(u';');
    if (split < 0)
        return numberSection(pattern);
    return numberSection(pattern.left(split)) + u';' + numberSection(pattern.mid(split + 1));
}

// A date pattern's run of one letter, as Excel writes it; empty for a letter Excel lacks.
QString dateToken(QChar letter, qsizetype count, bool twelveHour)
{
    switch (letter.unicode()) {
    case 'd':
        return QString(qMin<qsizetype>(count, 4), u'd');
    case 'M':
    case 'm':
        return QString(qMin<qsizetype>(count, 4), u'm');
    case 'y':
        // One or two y's give yy, and three or more give yyyy.
        return count >= 3 ? u"yyyy"_s : u"yy"_s;
    case 'h':
    case 'H':
        return QString(qMin<qsizetype>(count, 2), u'h');
    case 's':
        return QString(qMin<qsizetype>(count, 2), u's');
    case 'A':
    case 'a':
        // Without "ap" in the pattern, an a gets no token, so dateFormat rejects the pattern.
        return twelveHour ? u"AM/PM"_s : QString();
    default:
        return QString();
    }
}

QString dateFormat(const QString &pattern)
{
    const bool twelveHour = pattern.contains(u"ap"_s, Qt::CaseInsensitive);
    QString out;
    QString literal;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar ch = pattern.at(i);
        if (ch == u'\'') { // Qt's quoted text; '' is a quote
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            literal += end < 0 ? pattern.mid(i + 1) : pattern.mid(i + 1, end - i - 1);
            if (end == i + 1)
                literal += u'\'';
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == ch)
            ++run;
        if (ch.isLetter()) {
            const QString token = dateToken(ch, run, twelveHour);
            // The p of "ap" adds nothing because its a has already written AM/PM, so "h:mm ap"
            // becomes h:mm AM/PM.
            const bool ofAmPm = (ch == u'p' || ch == u'P') && twelveHour;
            if (token.isEmpty() && !ofAmPm)
                return QString(); // a letter Excel would read otherwise
            quoted(out, literal);
            literal.clear();
            out += token;
        } else if (QStringView(u" -/.:,").contains(ch)) {
            quoted(out, literal);
            literal.clear();
            out += QString(run, ch);
        } else {
            // Any other character, a digit for instance, joins the literal and is quoted before
            // the next token.
            literal += QString(run, ch);
        }
        i += run;
    }
    quoted(out, literal);
    return out;
}

} // namespace

QString excelNumberFormat(const QString &format, ColumnType type, bool hasTime)
{
    const QString pattern = format.trimmed();
    switch (type) {
    case ColumnType::Number:
        // Only a pattern with a 0 or # placeholder counts as a number format, so "Yes;No" gives
        // the general format.
        if (pattern.contains(u'0') || pattern.contains(u'#'))
            return numberFormat(pattern);
        return QString();
    case ColumnType::Date:
        if (const QString mapped = dateFormat(pattern); !mapped.isEmpty())
            return mapped;
        // An empty pattern also lands here, since dateFormat returns empty text for it.
        return hasTime ? u"yyyy-mm-dd hh:mm:ss"_s : u"yyyy-mm-dd"_s;
    case ColumnType::Text:
    case ColumnType::Logical:
        break;
    }
    return QString();
}

} // namespace orv::writers
