#pragma once

// Splits an expression text into tokens. Positions are 1-based characters of the text.
#include "expression.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace orv::expr {

enum class TokenKind {
    End,
    Number, // value: qlonglong or double
    Text,   // value: QString, quotes removed
    Date,   // value: QString, ISO yyyy-mm-dd
    Bool,   // .T. / .F.; value: bool
    Name,   // a field (alias may be set) or a function name
    Param,  // @Name; name without the @
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    Not,
};

struct Token
{
    TokenKind kind = TokenKind::End;
    int position = 0; // 1-based
    QString source;   // the text as written, for messages
    QString alias;    // Name: the part before the dot, if any
    QString name;     // Name and Param
    QVariant value;
};

// Produces the whole token list (ending with an End token) or throws CompileError.
class Lexer final
{
public:
    explicit Lexer(const QString &text);
    std::vector<Token> tokenize();

private:
    Token next();
    Token readNumber();
    Token readDotted(Token tok);
    Token readText();
    Token readDate();
    Token readWord();
    Token readParam();
    // Length of the dotted keyword (.AND. .OR. .NOT. .T. .F.) at m_pos, 0 when none.
    int dottedKeywordAt(qsizetype pos, TokenKind *kind = nullptr, bool *value = nullptr) const;
    QChar at(qsizetype pos) const;

    const QString &m_text;
    qsizetype m_pos = 0;
};

// Message forms shared by the lexer, parser and writer.
CompileError syntaxError(int position, const QString &what);
CompileError positionedError(int position, const QString &what);

// Two-digit years below this become 20yy, the others 19yy.
inline constexpr int kTwoDigitYearPivot = 30;

} // namespace orv::expr
