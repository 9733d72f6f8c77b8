/*
 * Turns plain text into RTF body bytes and writes the header that opens a document; documentStart
 * runs the title through escape, so the title follows the same escaping rules as the body.
 */
#include "rtf.h"

namespace orv::writers::rtf {

QByteArray escape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab "; // the space ends the control word and is not text
        } else if (u == u'\n' || u == 0x2028) {
            out += "\\line ";
        } else if (u < 0x20 || u == 0x7F) {
            continue; // CR (of CR LF) and other control characters
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
    return out;
}

QByteArray documentStart(const QString &title)
{
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Sans;}{\\f1\\fmodern\\fcharset0 Monospace;}}\n";
    if (!title.isEmpty())
        out += "{\\info{\\title " + escape(title) + "}}\n";
    return out;
}

} // namespace orv::writers::rtf
