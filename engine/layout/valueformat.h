#pragma once

#include "datasource.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace orv::engine {

// How a column's values read on the paginated outputs, parsed once from the column's
// format text. What the text means follows from the value it meets:
//  - numbers: a pattern of 0 and # with an optional "," (thousands) and "." (decimals),
//    literal text around it, "%" to show a percentage, and an optional second section
//    after ";" for negative numbers ("#,##0.00;(#,##0.00)"). A "#" after the decimal point
//    is a decimal shown only when it is not a trailing zero.
//  - dates and date-times (declared as such, or texts in ISO form): a date pattern such as
//    "dd.MM.yyyy" or "MMM yyyy".
//  - logical values: "true text;false text" ("Yes;No"), a pattern without 0 or #.
// Separators and month names come from the locale. A value the pattern does not fit
// (a text under a number pattern) is shown as it is; an empty value shows the empty text.
class ValueFormat final
{
public:
    // The longest format, in characters. A format is applied to every value shown, and a
    // date pattern costs time in the square of its length; no real format comes near this.
    static constexpr qsizetype kMaxLength = 256;

    ValueFormat() = default;
    ValueFormat(const QString &pattern, const QString &emptyText, const QLocale &locale);

    // Why a pattern cannot be used, or nothing when it can.
    static std::optional<QString> check(const QString &pattern);

    bool isPlain() const { return m_kind == Kind::Plain && m_emptyText.isEmpty(); }
    bool formatsNumbers() const { return m_kind == Kind::Number; }
    // Whether a value of this type still reads as a number once formatted (a logical
    // format turns numbers into words).
    bool showsNumber(ValueType type) const
    {
        return (type == ValueType::Integer || type == ValueType::Real) && m_kind != Kind::Logical;
    }

    // text is the value as the data source gives it, number its numeric value
    // (Integer and Real only).
    QString format(ValueType type, const QString &text, double number) const;
    // A total that the report computed; only for a number pattern.
    QString formatNumber(double number) const;
    // A count under a number pattern: its thousands separators, never decimals, percent or
    // the pattern's text (a count of amounts is no amount).
    QString formatCount(qint64 count) const;
    QString emptyText() const { return m_emptyText; }
    // The character before the decimals of the numbers this format shows: the locale's
    // under a number pattern; otherwise numbers read as the data source gives them (and
    // totals as the C locale writes them), with a point.
    QChar decimalPoint() const;

private:
    enum class Kind { Plain, Number, Logical, Date };
    struct NumberSection
    {
        QString prefix, suffix;
        int minInteger = 1;
        int minDecimals = 0;
        int maxDecimals = 0;
        bool grouping = false;
        bool percent = false;
    };
    static bool parseSection(const QString &text, NumberSection *section);
    QString digits(const QString &plain, const NumberSection &section) const;
    QString numberText(double value, const QString *exactInteger) const;

    Kind m_kind = Kind::Plain;
    QString m_pattern;
    QString m_emptyText;
    QLocale m_locale = QLocale::c();
    NumberSection m_positive, m_negative;
    bool m_hasNegative = false;
    QString m_true, m_false;
};

} // namespace orv::engine
