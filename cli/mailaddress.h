#pragma once

#include <QStringView>

namespace orv::cli {

// One plain address, "name@domain": no blank, angle bracket, quote, comma or control
// character, one "@" with text on both sides, at most 254 characters (what an SMTP path
// holds). Such an address cannot end an SMTP command or a header line early, nor add one.
// Display names are not taken: nothing typed can reach the headers.
bool isMailAddress(QStringView text);

} // namespace orv::cli
