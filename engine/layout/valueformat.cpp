/*
 * Turns a column's format text into one of four kinds once, at construction, and then formats each
 * value by that kind. check() judges a pattern, and the constructor reuses it, so an empty or
 * refused pattern stays Plain. A number pattern is split by parseSection into a positive section
 * and an optional negative one. numberText rounds a value into a C-locale digit string, and
 * digits() reshapes that string with the section's minimum digits, grouping and the locale's
 * separators. A date pattern applies only to texts in ISO form, which isoDateTime reads.
 */
#include "valueformat.h"

#include <QDateTime>
#include <cmath>

namespace orv::engine {
namespace {

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

QStringList sections(const QString &pattern)
{
    return pattern.split(u';');
}

bool hasPlaceholder(const QString &pattern)
{
    return pattern.contains(u'0') || pattern.contains(u'#');
}

// An ISO date ("2024-03-05") or date-time ("2024-03-05 14:30:00", "T" or a blank between).
QDateTime isoDateTime(const QString &text, bool *dateOnly)
{
    // Exactly ten characters after trimming counts as a date alone; an invalid result is a null
    // QDateTime, which format() takes as "not a date".
    const QString t = text.trimmed();
    *dateOnly = t.size() == 10;
    if (*dateOnly) {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    // The length and dash checks turn away plain numbers and words before the date-time parse; a
    // blank at index 10 is rewritten to the 'T' form first.
    if (t.size() < 16 || t.at(4) != u'-' || t.at(7) != u'-')
        return {};
    QString iso = t;
    if (iso.at(10) == u' ')
        iso[10] = u'T';
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

} // namespace

// The prefix is everything before the first placeholder and the suffix everything after the last
// one: "$#,##0.00 USD" gives prefix "$", suffix " USD", core "#,##0.00", grouping on, minInteger
// 1, minDecimals 2, maxDecimals 2.
bool ValueFormat::parseSection(const QString &text, NumberSection *section)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPlaceholder(text.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    // "0.0" ends on a placeholder; a "." or "," just before the first one belongs to it too.
    while (first > 0 && (text.at(first - 1) == u'.' || text.at(first - 1) == u','))
        --first;
    section->prefix = text.left(first);
    section->suffix = text.mid(last + 1);
    section->percent = section->prefix.contains(u'%') || section->suffix.contains(u'%');
    const QString core = text.mid(first, last + 1 - first);
    const QStringList parts = core.split(u'.');
    if (parts.size() > 2)
        return false;
    // Anything else between the placeholders, such as the blank in "0 0", makes the section
    // invalid.
    for (const QChar c : core) {
        if (!isPlaceholder(c) && c != u',' && c != u'.')
            return false;
    }
    section->grouping = parts.at(0).contains(u',');
    // Only the '0's force integer digits, so ".00" has minInteger 0 and shows 0.5 as ".50".
    section->minInteger = int(parts.at(0).count(u'0'));
    if (parts.size() == 2) {
        if (parts.at(1).contains(u','))
            return false;
        // maxDecimals counts '0' and '#' together: "0.0#" keeps at least one decimal and at most
        // two.
        section->minDecimals = int(parts.at(1).count(u'0'));
        section->maxDecimals = int(parts.at(1).size());
    }
    return true;
}

std::optional<QString> ValueFormat::check(const QString &pattern)
{
    if (pattern.isEmpty())
        return std::nullopt;
    if (pattern.size() > kMaxLength)
        return QStringLiteral("a format has at most %1 characters").arg(kMaxLength);
    const QStringList parts = sections(pattern);
    // Any '0' or '#' anywhere, literal text included, makes the pattern a number pattern; "Top
    // 10;Other" is therefore judged as numbers and refused.
    if (hasPlaceholder(pattern)) {
        if (parts.size() > 2)
            return QStringLiteral("a number format has at most two parts: positive;negative");
        NumberSection section;
        for (const QString &part : parts) {
            if (!parseSection(part, &section))
                return QStringLiteral("'%1' is not a number format: digits are 0 or #, with "
                                      "one \".\" and \",\" before it")
                    .arg(part);
        }
        return std::nullopt;
    }
    // Two sections without placeholders are the true and false texts, and neither text is checked.
    if (parts.size() == 2)
        return std::nullopt; // true text;false text
    if (parts.size() > 2)
        return QStringLiteral("a format for logical values is \"true text;false text\"");
    // A single section without placeholders must hold at least one date letter; otherwise it is
    // refused.
    for (const QChar c : pattern) {
        if (QStringView(u"dMyHhms").contains(c))
            return std::nullopt;
    }
    return QStringLiteral("'%1' is neither a number, a date nor a logical format").arg(pattern);
}

ValueFormat::ValueFormat(const QString &pattern, const QString &emptyText, const QLocale &locale)
    : m_pattern(pattern), m_emptyText(emptyText), m_locale(locale)
{
    if (pattern.isEmpty() || check(pattern))
        return; // the library refuses a bad pattern; the values then show as they are
    const QStringList parts = sections(pattern);
    if (hasPlaceholder(pattern)) {
        m_kind = Kind::Number;
        // parseSection's results are ignored here because check() has just accepted every section.
        parseSection(parts.at(0), &m_positive);
        m_hasNegative = parts.size() == 2;
        if (m_hasNegative)
            parseSection(parts.at(1), &m_negative);
    } else if (parts.size() == 2) {
        m_kind = Kind::Logical;
        m_true = parts.at(0);
        m_false = parts.at(1);
    } else {
        // A date format keeps m_pattern whole for QLocale::toString.
        m_kind = Kind::Date;
    }
}

// plain: the absolute value in the C locale, "1234.50" or "1234".
QString ValueFormat::digits(const QString &plain, const NumberSection &section) const
{
    // Example with grouping and minDecimals 1: "1234567.50" loses one trailing zero to give
    // "1234567.5", then takes separators to become "1,234,567.5" under a comma locale.
    const qsizetype dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    while (fraction.size() > section.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    qsizetype lead = 0;
    // Leading zeros are stripped and then padded back up to minInteger, so under ".00" the value
    // "0.50" reads ".5" once trailing zeros are dropped down to minDecimals.
    while (lead < whole.size() && whole.at(lead) == u'0')
        ++lead;
    whole.remove(0, lead);
    if (whole.size() < section.minInteger)
        whole.prepend(QString(section.minInteger - whole.size(), u'0'));
    QString out;
    if (section.grouping && whole.size() > 3) {
        const QString separator = m_locale.groupSeparator();
        // The first group holds the leftover digits, or three when the length divides by three: 7
        // digits give 1 + 3 + 3.
        const qsizetype head = whole.size() % 3 ? whole.size() % 3 : 3;
        out = whole.left(head);
        for (qsizetype i = head; i < whole.size(); i += 3)
            out += separator + QStringView(whole).mid(i, 3);
    } else {
        out = whole;
    }
    if (!fraction.isEmpty())
        out += m_locale.decimalPoint() + fraction;
    return out;
}

QString ValueFormat::numberText(double value, const QString *exactInteger) const
{
    if (!std::isfinite(value))
        return QString::number(value);
    const bool percent = m_positive.percent;
    // Percent scales before rounding, so the exact-integer text below no longer matches the value
    // and is bypassed.
    if (percent)
        value *= 100;
    QString plain;
    // An integer as the data source wrote it keeps every digit past a double's 15.
    if (exactInteger && !percent) {
        plain = *exactInteger;
        if (plain.startsWith(u'-'))
            plain.remove(0, 1);
        if (m_positive.maxDecimals > 0)
            plain += u'.' + QString(m_positive.maxDecimals, u'0');
    } else {
        // 'f' rounds to maxDecimals; digits() later trims the optional decimals.
        plain = QString::number(std::fabs(value), 'f', m_positive.maxDecimals);
    }
    // Example: -0.004 with two decimals rounds to "0.00", holds only zeros and points, and so
    // counts as not negative.
    bool negative = value < 0;
    if (negative) {
        // What rounds to zero is no negative number: "-0.00" never shows.
        negative = false;
        for (const QChar c : std::as_const(plain))
            negative = negative || (c != u'0' && c != u'.');
    }
    if (negative && m_hasNegative) {
        // The negative section rounds again only when its decimals differ; otherwise it reuses
        // plain, which may be the exact integer text.
        QString p = m_negative.maxDecimals == m_positive.maxDecimals
                        ? plain
                        : QString::number(std::fabs(value), 'f', m_negative.maxDecimals);
        return m_negative.prefix + digits(p, m_negative) + m_negative.suffix;
    }
    const QString body = m_positive.prefix + digits(plain, m_positive) + m_positive.suffix;
    // Without a negative section the locale's minus goes before the prefix: -5 under "$0" reads
    // "-$5".
    return negative ? m_locale.negativeSign() + body : body;
}

QString ValueFormat::formatNumber(double number) const
{
    return numberText(number, nullptr);
}

QChar ValueFormat::decimalPoint() const
{
    const QString point = m_locale.decimalPoint();
    // Any other format, or a locale whose decimal point is more than one character, gives '.'.
    return m_kind == Kind::Number && point.size() == 1 ? point.at(0) : QChar(u'.');
}

QString ValueFormat::formatCount(qint64 count) const
{
    // A fresh section has minInteger 1, no decimals, no affixes and no percent; only grouping is
    // carried over, so 12345 reads "12,345" under a comma locale.
    NumberSection section;
    section.grouping = m_positive.grouping;
    return digits(QString::number(count), section);
}

QString ValueFormat::format(ValueType type, const QString &text, double number) const
{
    // A null value shows the empty text whatever the kind.
    if (type == ValueType::Null)
        return m_emptyText;
    switch (m_kind) {
    case Kind::Plain:
        return text;
    case Kind::Number:
        if (type == ValueType::Integer) {
            // Only digits with an optional leading '-' count as exact; "+5" or "1e3" are formatted
            // through the double.
            bool digitsOnly = !text.isEmpty();
            for (qsizetype i = 0; i < text.size() && digitsOnly; ++i)
                digitsOnly = text.at(i).isDigit() || (i == 0 && text.at(i) == u'-');
            return numberText(number, digitsOnly ? &text : nullptr);
        }
        if (type == ValueType::Real)
            return numberText(number, nullptr);
        if (type == ValueType::Text) {
            bool ok = false;
            const double parsed = text.trimmed().toDouble(&ok);
            return ok ? numberText(parsed, nullptr) : text;
        }
        return text;
    case Kind::Logical:
        if (type == ValueType::Integer || type == ValueType::Real)
            return number != 0 ? m_true : m_false;
        if (type == ValueType::Text) {
            // Words are matched after trimming and lower-casing; any other text is shown
            // unchanged.
            const QString t = text.trimmed().toLower();
            for (const char *yes : {"1", "t", "true", "y", "yes"}) {
                if (t == QLatin1String(yes))
                    return m_true;
            }
            for (const char *no : {"0", "f", "false", "n", "no"}) {
                if (t == QLatin1String(no))
                    return m_false;
            }
        }
        return text;
    case Kind::Date:
        // Only Text values in ISO form are dated; every other type falls through and is shown as
        // given.
        if (type == ValueType::Text) {
            bool dateOnly = false;
            const QDateTime when = isoDateTime(text, &dateOnly);
            if (when.isValid())
                return dateOnly ? m_locale.toString(when.date(), m_pattern)
                                : m_locale.toString(when, m_pattern);
        }
        return text;
    }
    return text;
}

} // namespace orv::engine
