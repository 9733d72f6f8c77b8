#pragma once

// One text form for a real number, whatever source it came from: the form SQLite gives (15
// significant digits, always with a decimal point, so 149.0 and 1.0e+20), which the outputs
// have always had. Servers hand reals over in forms of their own ("149", "1.50"); the ODBC
// cursor rewrites them with this.
#include <string>

namespace orv::data {

// Replaces out with the text of value.
void realText(double value, std::string &out);

} // namespace orv::data
