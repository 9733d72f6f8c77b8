#pragma once

#include <QString>

namespace orv {

// A text that may hold connection URIs (a data source, a message naming one), as it may be
// shown, logged or printed: each URI's password is left out ("user:secret@host" becomes
// "user@host") and so is a "password" or "pwd" setting of its query. Everything else stays
// as it was.
// A URI in a message ends at a blank.
QString withoutPasswords(const QString &text);

// A data source text as a whole: a URI (blanks and all) without its password; any other text
// as it is.
QString dataSourceWithoutPassword(const QString &dataSource);

// A message, without the passwords of the URIs in it, `dataSource` among them wherever the
// message quotes it whole.
QString messageWithoutPasswords(QString message, const QString &dataSource);

} // namespace orv
