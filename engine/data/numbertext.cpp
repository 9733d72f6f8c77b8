#include "numbertext.h"

#include <cmath>
#include <cstdio>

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
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%.15g", value);
    out.assign(text, size_t(n));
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
