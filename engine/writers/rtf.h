#pragma once

#include <QByteArray>
#include <QString>

namespace orv::writers::rtf {

// Text as RTF body bytes: \ { } escaped, tab and line breaks as \tab and \line, other
// control characters dropped, anything outside ASCII as \uN? (N a signed 16-bit UTF-16
// unit; characters beyond the BMP as two units; the ? is the fallback for readers without
// Unicode, which \uc1 in the document header declares to be one character).
QByteArray escape(const QString &text);

// The opening of a document: \rtf1 with the font table (f0 proportional, f1 fixed) and,
// when title is not empty, an \info group holding it.
QByteArray documentStart(const QString &title);

// Twips per character of display width at the body font size.
constexpr int TwipsPerCharacter = 110;

} // namespace orv::writers::rtf
