/*
 * Turns an expression text into a token list for the parser. tokenize() calls next() until it
 * returns an End token; next() skips blanks, records the 1-based position and hands off by the
 * first character to one of the readers, each of which moves m_pos past what it reads. Dotted
 * keywords (.AND., .T. and their kin) are checked in several readers, so that a dot after a number
 * or a name ends the token instead of continuing it. Every error is thrown as a CompileError
 * carrying the position of the offending character.
 */
#include "lexer.h"

#include <QDate>

namespace orv::expr {

CompileError syntaxError(int position, const QString &what)
{
    // Example: syntaxError(4, "unexpected '.'") gives "Syntax error at position 4: unexpected
    // '.'".
    return {position, QStringLiteral("Syntax error at position %1: %2").arg(position).arg(what)};
}

CompileError positionedError(int position, const QString &what)
{
    return {position, QStringLiteral("%1 at position %2").arg(what).arg(position)};
}

namespace {

bool isNameStart(QChar c)
{
    // isLetter() is Unicode-wide, so names may begin with non-ASCII letters; digits never begin a
    // name.
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isDigit(QChar c)
{
    // ASCII digits only; digits of other scripts count as name characters through isNameChar() but
    // never begin a number.
    return c >= u'0' && c <= u'9';
}

QString describe(QChar c)
{
    // Control characters are shown as a code, e.g. a tab becomes "character U+0009".
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return QStringLiteral("character U+%1").arg(uint(c.unicode()), 4, 16, QChar(u'0'));
    return QStringLiteral("character '%1'").arg(c);
}

// {mm/dd/yy}, {mm/dd/yyyy} or {yyyy-mm-dd}; an invalid QDate when the text is none of them.
QDate parseDate(const QString &inner)
{
    const QString t = inner.trimmed();
    if (t.contains(u'-')) {
        const QStringList parts = t.split(u'-');
        // The ISO form needs exactly a four-character year; a month or day of up to two characters
        // is checked after conversion.
        if (parts.size() != 3 || parts[0].size() != 4)
            return {};
        bool okY = false, okM = false, okD = false;
        const int y = parts[0].toInt(&okY), m = parts[1].toInt(&okM), d = parts[2].toInt(&okD);
        if (!okY || !okM || !okD || parts[1].size() > 2 || parts[2].size() > 2)
            return {};
        // QDate refuses impossible days, so {2023-02-30} comes back invalid.
        return QDate(y, m, d);
    }
    const QStringList parts = t.split(u'/');
    if (parts.size() != 3)
        return {};
    // Every character must be a digit, so signs and inner blanks are refused.
    for (const QString &p : parts) {
        for (QChar c : p) {
            if (!isDigit(c))
                return {};
        }
    }
    if (parts[0].isEmpty() || parts[0].size() > 2 || parts[1].isEmpty() || parts[1].size() > 2)
        return {};
    // Example: 12/31/29 gives 2029 and 01/01/30 gives 1930; a year of one, three or five digits is
    // refused.
    int year = parts[2].toInt();
    if (parts[2].size() == 2)
        year += year < kTwoDigitYearPivot ? 2000 : 1900;
    else if (parts[2].size() != 4)
        return {};
    return QDate(year, parts[0].toInt(), parts[1].toInt());
}

} // namespace

// m_text is a reference, so the string passed in must outlive the Lexer.
Lexer::Lexer(const QString &text) : m_text(text) {}

QChar Lexer::at(qsizetype pos) const
{
    // Past the end this returns a null QChar, which none of the character tests accept, so
    // lookahead never reads beyond the text.
    return pos < m_text.size() ? m_text.at(pos) : QChar();
}

std::vector<Token> Lexer::tokenize()
{
    std::vector<Token> tokens;
    for (;;) {
        // The End token is always last, which the parser relies on to stop.
        tokens.push_back(next());
        if (tokens.back().kind == TokenKind::End)
            return tokens;
    }
}

int Lexer::dottedKeywordAt(qsizetype pos, TokenKind *kind, bool *value) const
{
    struct Dotted
    {
        QLatin1StringView text;
        TokenKind kind;
        bool value;
    };
    static const Dotted dotted[] = {
        {QLatin1StringView(".AND."), TokenKind::And, false},
        {QLatin1StringView(".OR."), TokenKind::Or, false},
        {QLatin1StringView(".NOT."), TokenKind::Not, false},
        {QLatin1StringView(".T."), TokenKind::Bool, true},
        {QLatin1StringView(".F."), TokenKind::Bool, false},
    };
    const QStringView rest = QStringView(m_text).mid(pos);
    for (const Dotted &d : dotted) {
        // Case is ignored, so ".and." and ".t." match as well.
        if (rest.startsWith(d.text, Qt::CaseInsensitive)) {
            if (kind)
                *kind = d.kind;
            if (value)
                *value = d.value;
            // The length doubles as a truth value: callers test for nonzero to ask whether a
            // keyword starts here.
            return int(d.text.size());
        }
    }
    return 0;
}

Token Lexer::next()
{
    while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
        ++m_pos;

    Token tok;
    // Taken after the blanks, so it points at the token itself; End gets the text's length plus
    // one.
    tok.position = int(m_pos) + 1;
    if (m_pos >= m_text.size()) {
        tok.kind = TokenKind::End;
        return tok;
    }

    const QChar c = m_text.at(m_pos);
    // A dot is handled first because it may open a keyword or a number such as ".5".
    if (c == u'.')
        return readDotted(tok);
    if (isDigit(c))
        return readNumber();
    if (c == u'\'' || c == u'"')
        return readText();
    if (c == u'{')
        return readDate();
    if (c == u'@')
        return readParam();
    if (isNameStart(c))
        return readWord();

    auto single = [&](TokenKind kind, int len) {
        tok.kind = kind;
        tok.source = m_text.mid(m_pos, len);
        m_pos += len;
        return tok;
    };
    const QChar n = at(m_pos + 1);
    switch (c.unicode()) {
    case '(':
        return single(TokenKind::LParen, 1);
    case ')':
        return single(TokenKind::RParen, 1);
    case ',':
        return single(TokenKind::Comma, 1);
    case '+':
        return single(TokenKind::Plus, 1);
    case '-':
        return single(TokenKind::Minus, 1);
    case '*':
        return single(TokenKind::Star, 1);
    case '/':
        return single(TokenKind::Slash, 1);
    case '=':
        return single(TokenKind::Equal, 1);
    case '<':
        // "<>" and "!=" both become NotEqual.
        if (n == u'=')
            return single(TokenKind::LessEqual, 2);
        if (n == u'>')
            return single(TokenKind::NotEqual, 2);
        return single(TokenKind::Less, 1);
    case '>':
        if (n == u'=')
            return single(TokenKind::GreaterEqual, 2);
        return single(TokenKind::Greater, 1);
    case '!':
        if (n == u'=')
            return single(TokenKind::NotEqual, 2);
        // A lone '!' falls through to the error below.
        break;
    default:
        break;
    }
    // Example: "a # b" gives "Syntax error at position 3: unexpected character '#'".
    throw syntaxError(tok.position, QStringLiteral("unexpected ") + describe(c));
}

// ".AND.", ".T." and their kin, or a number such as ".5".
Token Lexer::readDotted(Token tok)
{
    TokenKind kind;
    bool value = false;
    if (const int len = dottedKeywordAt(m_pos, &kind, &value)) {
        tok.kind = kind;
        tok.source = m_text.mid(m_pos, len);
        if (kind == TokenKind::Bool)
            tok.value = value;
        m_pos += len;
        return tok;
    }
    // readNumber() starts at the dot, reads no integer digits and takes ".5" as its fraction,
    // giving 0.5.
    if (isDigit(at(m_pos + 1)))
        return readNumber();
    throw syntaxError(tok.position, QStringLiteral("unexpected '.'"));
}

Token Lexer::readNumber()
{
    Token tok;
    tok.kind = TokenKind::Number;
    tok.position = int(m_pos) + 1;
    const qsizetype start = m_pos;
    while (isDigit(at(m_pos)))
        ++m_pos;
    bool fraction = false;
    // A dot only belongs to the number when a digit follows: "1.AND." is 1 then .AND.
    if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
        fraction = true;
        ++m_pos;
        while (isDigit(at(m_pos)))
            ++m_pos;
    }
    // Anything glued to the number is refused: "12abc" fails at 'a', and in "1.2.3" or "1. " the
    // dot is neither a fraction nor a keyword.
    if (isNameChar(at(m_pos)) || (at(m_pos) == u'.' && !dottedKeywordAt(m_pos)))
        throw syntaxError(int(m_pos) + 1, QStringLiteral("unexpected ") + describe(at(m_pos)));
    tok.source = m_text.mid(start, m_pos - start);
    bool ok = false;
    // Whole numbers become qlonglong; one too big for it, such as twenty nines, falls through to a
    // double.
    if (!fraction) {
        const qlonglong v = tok.source.toLongLong(&ok);
        if (ok)
            tok.value = v;
    }
    if (!ok) {
        const double d = tok.source.toDouble(&ok);
        // There is no exponent syntax, so only a digit string too long for a double gives a
        // non-finite value and is refused.
        if (!ok || !qIsFinite(d))
            throw syntaxError(tok.position, QStringLiteral("invalid number ") + tok.source);
        tok.value = d;
    }
    return tok;
}

Token Lexer::readText()
{
    Token tok;
    tok.kind = TokenKind::Text;
    tok.position = int(m_pos) + 1;
    const QChar quote = m_text.at(m_pos);
    const qsizetype start = m_pos;
    ++m_pos;
    QString value;
    for (;;) {
        if (m_pos >= m_text.size())
            throw syntaxError(tok.position, QStringLiteral("text without its closing quote"));
        const QChar c = m_text.at(m_pos++);
        if (c == quote) {
            // Example: 'it''s' reads as it's; the other quote character needs no doubling, so
            // "it's" reads the same.
            if (at(m_pos) == quote) { // a doubled quote stands for one
                value += quote;
                ++m_pos;
                continue;
            }
            break;
        }
        value += c;
    }
    tok.source = m_text.mid(start, m_pos - start);
    tok.value = value;
    return tok;
}

Token Lexer::readDate()
{
    Token tok;
    tok.kind = TokenKind::Date;
    tok.position = int(m_pos) + 1;
    // The first '}' after the '{' closes the date, and everything between is handed to
    // parseDate().
    const qsizetype close = m_text.indexOf(u'}', m_pos);
    if (close < 0)
        throw syntaxError(tok.position, QStringLiteral("date without its closing '}'"));
    tok.source = m_text.mid(m_pos, close - m_pos + 1);
    const QDate date = parseDate(m_text.mid(m_pos + 1, close - m_pos - 1));
    if (!date.isValid())
        throw positionedError(tok.position, QStringLiteral("Invalid date ") + tok.source);
    tok.value = date.toString(Qt::ISODate);
    m_pos = close + 1;
    return tok;
}

Token Lexer::readWord()
{
    Token tok;
    tok.kind = TokenKind::Name;
    tok.position = int(m_pos) + 1;
    const qsizetype start = m_pos;
    while (isNameChar(at(m_pos)))
        ++m_pos;
    tok.name = m_text.mid(start, m_pos - start);
    // ALIAS.NAME, unless the dot opens a dotted keyword (CUSTNO.AND.X)
    if (at(m_pos) == u'.' && isNameStart(at(m_pos + 1)) && !dottedKeywordAt(m_pos)) {
        tok.alias = tok.name;
        const qsizetype nameStart = ++m_pos;
        while (isNameChar(at(m_pos)))
            ++m_pos;
        tok.name = m_text.mid(nameStart, m_pos - nameStart);
        // A second dot, as in A.B.C, is refused unless it opens a dotted keyword, as in A.B.AND.C.
        if (at(m_pos) == u'.' && !dottedKeywordAt(m_pos))
            throw syntaxError(int(m_pos) + 1, QStringLiteral("unexpected '.'"));
    }
    tok.source = m_text.mid(start, m_pos - start);
    // Only a bare word can be a keyword: T.AND is the field AND of alias T.
    if (tok.alias.isEmpty()) {
        if (tok.name.compare(QLatin1StringView("AND"), Qt::CaseInsensitive) == 0)
            tok.kind = TokenKind::And;
        else if (tok.name.compare(QLatin1StringView("OR"), Qt::CaseInsensitive) == 0)
            tok.kind = TokenKind::Or;
        else if (tok.name.compare(QLatin1StringView("NOT"), Qt::CaseInsensitive) == 0)
            tok.kind = TokenKind::Not;
    }
    return tok;
}

Token Lexer::readParam()
{
    Token tok;
    tok.kind = TokenKind::Param;
    tok.position = int(m_pos) + 1;
    const qsizetype start = m_pos++;
    // "@" followed by a digit or a blank is an error at the '@'.
    if (!isNameStart(at(m_pos)))
        throw syntaxError(tok.position, QStringLiteral("expected a parameter name after '@'"));
    while (isNameChar(at(m_pos)))
        ++m_pos;
    tok.source = m_text.mid(start, m_pos - start);
    tok.name = tok.source.mid(1);
    return tok;
}

} // namespace orv::expr
