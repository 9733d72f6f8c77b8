/*
 * Parses, checks and stores the three Page Settings boxes. readNumber turns each box's text into a
 * double. checkOk uses those values to refuse a range or page order before OK. store writes the
 * same parsed values into the item's copies, start page and end page. showNumber goes the other
 * way, turning a stored 0 into an empty box.
 */
#include "pagesettingslogic.h"

#include "reportitem.h"
#include "runtimeaccess.h"
#include "setformat.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv::PageSettingsLogic {

double readNumber(const QString &text)
{
    QString compact;
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            compact.append(c);
    }
    qsizetype i = 0;
    const qsizetype n = compact.size();
    auto digitAt = [&](qsizetype at) {
        return at < n && compact.at(at) >= u'0' && compact.at(at) <= u'9';
    };
    // Example: " 1 2.5e3x" compacts to "12.5e3x"; there is no sign, the mantissa is "12.5", the
    // exponent "e3" is taken and "x" stops the reading, so the result is 12500.
    if (i < n && (compact.at(i) == u'+' || compact.at(i) == u'-'))
        ++i;
    const qsizetype mantissaStart = i;
    while (digitAt(i))
        ++i;
    if (i < n && compact.at(i) == u'.') {
        ++i;
        while (digitAt(i))
            ++i;
    }
    // A sign or a point alone is no number.
    bool anyDigit = false;
    for (qsizetype k = mantissaStart; k < i; ++k)
        anyDigit = anyDigit || compact.at(k).isDigit();
    if (!anyDigit)
        return 0;
    qsizetype end = i;
    // An "e" with no digits after it, as in "3e" or "3e+", is left out, so "3e" reads as 3.
    if (i < n && (compact.at(i) == u'e' || compact.at(i) == u'E')) {
        qsizetype e = i + 1;
        if (e < n && (compact.at(e) == u'+' || compact.at(e) == u'-'))
            ++e;
        if (digitAt(e)) {
            while (digitAt(e))
                ++e;
            end = e;
        }
    }
    bool ok = false;
    const double value = compact.left(end).toDouble(&ok);
    // A value that overflows a double, such as "1e999", counts as 0.
    return ok && std::isfinite(value) ? value : 0;
}

QString showNumber(double value)
{
    // 0 shows as an empty box, which reads back as 0.
    return value == 0 ? QString() : formatNumber(value);
}

QString checkOk(const QString &copies, const QString &beginPage, const QString &endPage)
{
    const struct
    {
        const QString &text;
        QString label;
    } boxes[] = {{copies, u"Copies"_s}, {beginPage, u"Start Page"_s}, {endPage, u"End Page"_s}};
    // The run hands each value to the runtime as a 32-bit whole number.
    constexpr double kMax = double(std::numeric_limits<std::int32_t>::max());
    constexpr double kMin = double(std::numeric_limits<std::int32_t>::min());
    for (const auto &box : boxes) {
        const double value = readNumber(box.text);
        // The range is checked before the sign, so -3e10 is reported as out of range rather than
        // as below 0.
        if (value > kMax || value < kMin)
            return u"%1: %2 is out of range; a page or copy count lies between %3 and %4."_s
                .arg(box.label, TrimBlanks(box.text))
                .arg(qint64(kMin))
                .arg(qint64(kMax));
        if (value < 0)
            return u"%1: %2 is below 0; leave the box empty for no limit."_s.arg(
                box.label, TrimBlanks(box.text));
    }
    // The run rounds each number to a whole one, halves to even as nearbyint does here.
    const double begin = std::nearbyint(readNumber(beginPage));
    const double end = std::nearbyint(readNumber(endPage));
    // A page of 0 means no limit, so the order is checked only when both pages are set; start 2.5
    // rounds to 2 and end 1.5 rounds to 2, which passes.
    if (begin > 0 && end > 0 && begin > end)
        return u"The start page %1 lies after the end page %2: no page would be written."_s.arg(
            formatNumber(begin), formatNumber(end));
    return {};
}

void store(ReportItem &item, const QString &copies, const QString &beginPage,
           const QString &endPage)
{
    // store does no range check of its own, and fractions stay as they were parsed.
    item.RI_COPIES = readNumber(copies);
    item.RI_BEGPAGE = readNumber(beginPage);
    item.RI_ENDPAGE = readNumber(endPage);
}

} // namespace orv::PageSettingsLogic
