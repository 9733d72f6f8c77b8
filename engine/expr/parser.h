#pragma once

// Recursive descent over the tokens of one expression. Precedence, loosest first:
// OR, AND, Not, comparisons (not chained), + -, * /, unary sign.
#include "lexer.h"
#include "node.h"

namespace orv::expr {

class Parser final
{
public:
    // Nesting of parentheses, function calls, Not and signs; beyond it the text is refused.
    static constexpr int kMaxNesting = 200;
    // Height of the tree (long chains of + or comparisons); SQLite refuses depths near 1000.
    static constexpr int kMaxDepth = 500;

    explicit Parser(std::vector<Token> tokens);
    // Parses the whole token list or throws CompileError.
    NodePtr parse();

private:
    NodePtr parseOr();
    NodePtr parseAnd();
    NodePtr parseNot();
    NodePtr parseComparison();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parseUnary();
    NodePtr parsePrimary();
    NodePtr parseCall(const Token &name);

    const Token &peek() const { return m_tokens[m_index]; }
    const Token &take() { return m_tokens[m_index++]; }
    bool accept(TokenKind kind);
    void expect(TokenKind kind, const QString &what);
    NodePtr makeNode(Node::Kind kind, const Token &at);
    void adopt(Node &parent, NodePtr child);
    [[noreturn]] void unexpected(const Token &tok);

    struct NestingGuard
    {
        NestingGuard(Parser &parser, const Token &at);
        ~NestingGuard() { --m_parser.m_nesting; }
        NestingGuard(const NestingGuard &) = delete;
        NestingGuard &operator=(const NestingGuard &) = delete;
        Parser &m_parser;
    };

    std::vector<Token> m_tokens;
    size_t m_index = 0;
    int m_nesting = 0;
};

} // namespace orv::expr
