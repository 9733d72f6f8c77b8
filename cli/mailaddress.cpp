/*
 * Checks one address in three steps: a length of 1 to 254, no control character, then the
 * pattern's single "@" with text on both sides.
 */
#include "mailaddress.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace orv::cli {

bool isMailAddress(QStringView text)
{
    static const QRegularExpression address(uR"(^[^\s<>@,;:"\\]+@[^\s<>@,;:"\\]+$)"_s);
    if (text.isEmpty() || text.size() > 254)
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return address.match(text.toString()).hasMatch();
}

} // namespace orv::cli
