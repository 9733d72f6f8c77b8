/*
 * Keeps one running total of a column (count, sum, average, minimum or maximum) and renders it
 * either as a cell or as a typed value. add() folds each non-null value into counters kept
 * separately for numbers and for texts. cell() and value() only read those counters, so they may
 * be called at any point, and reset() returns the total to empty while keeping its kind.
 */
#include "accumulator.h"

#include <cmath>
#include <cstdio>

namespace orv::engine {
namespace {

QString plainNumber(double value)
{
    char text[64];
    // %.15g prints at most 15 significant digits, drops trailing zeros and switches to exponent
    // notation for very large or very small values; 0.1 + 0.2 therefore shows as 0.3.
    std::snprintf(text, sizeof text, "%.15g", value);
    return QString::fromLatin1(text);
}

} // namespace

bool Accumulator::integral(double v) const
{
    // A total shows as an integer only when every number added was an Integer and its magnitude is
    // below 9e15. Below that bound a double holds every integer exactly, and the qint64 conversion
    // cannot overflow.
    return m_integers && std::fabs(v) < 9.0e15;
}

void Accumulator::add(ValueType type, double number, QStringView text)
{
    // Null values are skipped before counting, so Count is the number of non-empty values.
    if (m_kind == Total::None || type == ValueType::Null)
        return;
    ++m_count;
    if (type == ValueType::Integer || type == ValueType::Real) {
        // A single Real among the numbers makes the whole total display as non-integral.
        m_integers = m_integers && type == ValueType::Integer;
        m_sum += number;
        // The first number sets both extremes. m_min and m_max start at 0, and comparing against
        // that 0 would give wrong extremes for data that is all positive or all negative.
        if (!m_numbers || number < m_min)
            m_min = number;
        if (!m_numbers || number > m_max)
            m_max = number;
        ++m_numbers;
    } else if (m_kind == Total::Min || m_kind == Total::Max) {
        if (!m_texts || text < m_textMin)
            m_textMin = text.toString();
        if (!m_texts || text > m_textMax)
            m_textMax = text.toString();
        ++m_texts;
    }
}

Cell Accumulator::cell(const ValueFormat &format) const
{
    Cell c;
    c.align = Align::Right;
    c.numeric = true;
    const bool formatted = format.formatsNumbers();
    const auto number = [&](double v) {
        if (formatted)
            return format.formatNumber(v);
        return integral(v) ? QString::number(qint64(v)) : plainNumber(v);
    };
    switch (m_kind) {
    case Total::None:
        c.numeric = false;
        break;
    case Total::Count:
        c.text = formatted ? format.formatCount(m_count) : QString::number(m_count);
        break;
    case Total::Sum:
        c.text = number(m_sum);
        break;
    case Total::Avg:
        if (m_numbers) {
            const double avg = m_sum / double(m_numbers);
            // Unformatted, an average always gets 2 decimals, so 7 over 2 numbers shows 3.50; with
            // no numbers the cell stays empty.
            c.text = formatted ? format.formatNumber(avg) : QString::number(avg, 'f', 2);
        }
        break;
    case Total::Min:
    case Total::Max:
        if (m_numbers) {
            const double v = m_kind == Total::Min ? m_min : m_max;
            c.text = number(v);
            // A logical format reads an extreme as the rows read it; dates are texts.
            if (!formatted && !format.isPlain()) {
                c.text = format.format(ValueType::Real, c.text, v);
                c.numeric = format.showsNumber(ValueType::Real);
                c.align = c.numeric ? Align::Right : Align::Left;
            }
        } else if (m_texts) {
            // The earliest or latest of dates reads as the column's dates do.
            c.text =
                format.format(ValueType::Text, m_kind == Total::Min ? m_textMin : m_textMax, 0);
            c.align = Align::Left;
            c.numeric = false;
        }
        break;
    }
    return c;
}

QVariant Accumulator::value() const
{
    switch (m_kind) {
    case Total::None:
        break;
    case Total::Count:
        return m_count;
    case Total::Sum:
        // Sum gives 0.0 when nothing was added, while Avg and the extremes give a null value.
        return m_sum;
    case Total::Avg:
        return m_numbers ? QVariant(m_sum / double(m_numbers)) : QVariant();
    case Total::Min:
    case Total::Max:
        if (m_numbers)
            return m_kind == Total::Min ? m_min : m_max;
        if (m_texts)
            return m_kind == Total::Min ? m_textMin : m_textMax;
        break;
    }
    return {};
}

} // namespace orv::engine
