#include "numbertext.h"

#include <charconv>
#include <cmath>

namespace orv::data {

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
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    out.assign(text, end.ptr);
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
