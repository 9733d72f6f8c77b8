#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orv::data {
namespace {

// "%.15g" of value from its shortest text, which is far cheaper to find than the rounding to
// 15 digits: when the shortest text that reads back as the value has at most 15 significant
// digits, the value rounded to 15 digits is that text (a double's half unit in the last
// place is less than half a unit in the 15th digit). False when it has more, and for the
// subnormal values near zero, whose last place is wider.
bool shortText(double value, std::string &out)
{
    if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min())
        return false;
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    // d[.ddd]e[+-]xx, after an optional sign
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int count = 0;
    for (; p < end.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return false;
        digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end.ptr, exponent);
    out.clear();
    if (negative)
        out += '-';
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, size_t(count - 1));
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (exponent < 0) {
        out += "0.";
        out.append(size_t(-exponent - 1), '0');
        out.append(digits, size_t(count));
    } else if (count <= exponent + 1) {
        out.append(digits, size_t(count));
        out.append(size_t(exponent + 1 - count), '0');
    } else {
        out.append(digits, size_t(exponent + 1));
        out += '.';
        out.append(digits + exponent + 1, size_t(count - exponent - 1));
    }
    return true;
}

} // namespace

void realText(double value, std::string &out)
{
    if (std::isnan(value)) {
        out.clear();
        return;
    }
    if (std::isinf(value)) {
        out = value > 0 ? "Inf" : "-Inf";
        return;
    }
    // The same text as printf's "%.15g" (to_chars with a precision is defined so), at a
    // fraction of its cost: a CSV export of a million reals spent a sixth of its time here.
    if (!shortText(value, out)) {
        char text[40];
        const auto end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
        out.assign(text, end.ptr);
    }
    // A decimal point always: before the exponent when there is one.
    if (out.find('.') != std::string::npos)
        return;
    const size_t e = out.find('e');
    if (e == std::string::npos)
        out += ".0";
    else
        out.insert(e, ".0");
}

} // namespace orv::data
