#pragma once

#include <QString>

namespace orv {

struct ReportItem;

// The rules of the Page Settings dialog without widgets.
namespace PageSettingsLogic {

// The number at the start of a text: blanks anywhere are skipped, an optional sign, digits
// with "." as the decimal point and an optional exponent; reading stops at the first
// character that cannot continue the number. A text without a number gives 0.
double readNumber(const QString &text);
// A field as its box shows it: empty for 0, else the shortest plain decimal.
QString showNumber(double value);
// Why the three boxes cannot be stored; empty when they can. A number that no page or copy
// count can hold, a number below 0 and a start page after the end page are refused;
// fractions are kept (the run rounds them).
QString checkOk(const QString &copies, const QString &beginPage, const QString &endPage);
void store(ReportItem &item, const QString &copies, const QString &beginPage,
           const QString &endPage);

} // namespace PageSettingsLogic

} // namespace orv
