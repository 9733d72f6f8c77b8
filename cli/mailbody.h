#pragma once

#include <QString>

namespace orv::cli {

// The file given with --mail-body, as the text of the message: an HTML page (.html, .htm)
// goes in as the message's HTML with its text as the plain alternative; any other file is
// the plain text. error tells why the file could not be used (missing, over the limit, not
// UTF-8): the mail then goes without it and says so.
struct MailBody
{
    QString text;
    QString html; // empty: a plain text message
    QString error;
};

MailBody readMailBody(const QString &path, qint64 limit);

// The text of an HTML page, simply: no style or script, a line per block and table row,
// cells apart by a tab, character references decoded.
QString htmlToText(const QString &html);

} // namespace orv::cli
