#pragma once

// Letter case the way the database servers see it: one character at a time by Unicode's
// simple mappings (É and é are one letter; ß stays ß). SQLite knows ASCII letters only; the
// SQLite connection puts these in place of its UPPER, LOWER and LIKE, so that a report gives
// the same rows and values from a SQLite file as from a server.
#include <QString>

namespace orv::data {

QString upperText(const QString &text);
QString lowerText(const QString &text);

// SQL LIKE: % any text, _ one character, escape (when not 0) makes the next character
// literal; letter case ignored.
bool likeMatch(const QString &pattern, const QString &text, char32_t escape);

} // namespace orv::data
