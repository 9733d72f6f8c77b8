/*
 * Applies per-character Unicode case mappings to whole strings and matches SQL LIKE patterns with
 * letter case ignored. Each string is expanded to code points, mapped one at a time and written
 * back as UTF-16, so a mapping keeps the number of characters. likeMatch folds pattern and text
 * the same way before matching.
 */
#include "unicodetext.h"

#include <QList>

namespace orv::data {
namespace {

QString mapped(const QString &text, char32_t (*map)(char32_t))
{
    QString out;
    out.reserve(text.size());
    // Working on code points rather than UTF-16 units lets a character outside the Basic
    // Multilingual Plane map as one; a result above U+FFFF is written back as a surrogate pair,
    // anything else as one unit.
    for (const char32_t c : text.toUcs4()) {
        const char32_t m = map(c);
        if (QChar::requiresSurrogates(m)) {
            out += QChar(QChar::highSurrogate(m));
            out += QChar(QChar::lowSurrogate(m));
        } else {
            out += QChar(char16_t(m));
        }
    }
    return out;
}

char32_t upperOf(char32_t c)
{
    return QChar::toUpper(c);
}

char32_t lowerOf(char32_t c)
{
    return QChar::toLower(c);
}

// Upper then lower, so letters whose two cases do not map straight back to each other still
// compare equal when both sides are folded the same way.
char32_t folded(char32_t c)
{
    return QChar::toLower(QChar::toUpper(c));
}

} // namespace

QString upperText(const QString &text)
{
    return mapped(text, upperOf);
}

QString lowerText(const QString &text)
{
    return mapped(text, lowerOf);
}

bool likeMatch(const QString &pattern, const QString &text, char32_t escape)
{
    struct Item
    {
        enum Kind { Literal, One, Any } kind;
        char32_t c;
    };
    QList<Item> items;
    const QList<uint> p = pattern.toUcs4();
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p.at(i);
        // The escaped character becomes a literal even when it is % or _; an escape at the very
        // end of the pattern has nothing to escape and falls through to the branches below.
        if (escape && c == escape && i + 1 < p.size())
            items.append({Item::Literal, folded(p.at(++i))});
        else if (c == U'%')
            items.append({Item::Any, 0});
        else if (c == U'_')
            items.append({Item::One, 0});
        else
            items.append({Item::Literal, folded(c)});
    }
    QList<char32_t> t;
    for (const char32_t c : text.toUcs4())
        t.append(folded(c));
    // Greedy with one back-track point: the last % seen.
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    // Pattern a%c against abbc: a matches, % sets starP 1 and starT 1, c fails at b twice and each
    // time the % takes one more character (starT 2, then 3), then c matches the last character and
    // the pattern is used up.
    while (ti < t.size()) {
        if (pi < items.size() && items.at(pi).kind != Item::Any &&
            (items.at(pi).kind == Item::One || items.at(pi).c == t.at(ti))) {
            ++pi;
            ++ti;
        } else if (pi < items.size() && items.at(pi).kind == Item::Any) {
            starP = pi++;
            starT = ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Trailing % items match empty text, so pattern ab% accepts ab.
    while (pi < items.size() && items.at(pi).kind == Item::Any)
        ++pi;
    return pi == items.size();
}

} // namespace orv::data
