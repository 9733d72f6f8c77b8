#pragma once

#include "datasource.h"
#include "library/reportdefinition.h"
#include "textlayout.h"
#include "valueformat.h"

#include <QString>
#include <QVariant>

namespace orv::engine {

// The running total of one column over one scope (a group or the whole report): a few
// numbers whatever the number of rows. Empty values count for nothing.
class Accumulator final
{
public:
    explicit Accumulator(Total kind = Total::None) : m_kind(kind) {}

    Total kind() const { return m_kind; }
    void reset() { *this = Accumulator(m_kind); }
    // text is used only by min and max over texts.
    void add(ValueType type, double number, QStringView text);
    // The total as its cell; under a number format the format shows it, else sums and
    // extremes of integers show as integers and an average with 2 decimals.
    Cell cell(const ValueFormat &format) const;

    // The total as a typed value (qint64 count, double sum, average or extreme, the text
    // of an extreme of texts), null where there is none; for the typed outputs.
    QVariant value() const;

    // The raw figures, for checks.
    qint64 count() const { return m_count; }
    double sum() const { return m_sum; }

private:
    bool integral(double v) const;

    Total m_kind;
    qint64 m_count = 0;
    qint64 m_numbers = 0;
    qint64 m_texts = 0;
    double m_sum = 0;
    double m_min = 0;
    double m_max = 0;
    bool m_integers = true;
    QString m_textMin, m_textMax;
};

} // namespace orv::engine
