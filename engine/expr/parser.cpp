/*
 * Parses a token list into a Node tree by recursive descent, with one function per precedence
 * level running from parseOr() down to parsePrimary(). m_index moves forward only through accept()
 * and take(), and parse() fails unless every token up to End is used. Two limits keep later stages
 * from overflowing: NestingGuard counts the recursive entries (parseOr, parseNot, parseUnary)
 * against kMaxNesting, and adopt() keeps each node's depth within kMaxDepth.
 */
#include "parser.h"

namespace orv::expr {

Parser::NestingGuard::NestingGuard(Parser &parser, const Token &at) : m_parser(parser)
{
    // The count is restored before throwing because a destructor does not run for an object whose
    // constructor throws.
    if (++m_parser.m_nesting > kMaxNesting) {
        --m_parser.m_nesting;
        throw positionedError(at.position, QStringLiteral("Expression nested too deeply"));
    }
}

Parser::Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens))
{
    // Guarantees a trailing End token (Token{} defaults to End), so parsing always finds a
    // stopping point.
    if (m_tokens.empty() || m_tokens.back().kind != TokenKind::End)
        m_tokens.push_back(Token{});
}

NodePtr Parser::parse()
{
    NodePtr root = parseOr();
    // Leftover tokens are an error: "A B" stops at 'B'.
    if (peek().kind != TokenKind::End)
        unexpected(peek());
    return root;
}

bool Parser::accept(TokenKind kind)
{
    if (peek().kind != kind)
        return false;
    ++m_index;
    return true;
}

void Parser::expect(TokenKind kind, const QString &what)
{
    if (!accept(kind))
        throw syntaxError(peek().position, QStringLiteral("expected ") + what);
}

void Parser::unexpected(const Token &tok)
{
    if (tok.kind == TokenKind::End)
        throw syntaxError(tok.position, QStringLiteral("unexpected end of text"));
    throw syntaxError(tok.position, QStringLiteral("unexpected '%1'").arg(tok.source));
}

NodePtr Parser::makeNode(Node::Kind kind, const Token &at)
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->position = at.position;
    node->source = at.source;
    return node;
}

void Parser::adopt(Node &parent, NodePtr child)
{
    // The depth is the tallest child plus one. Example: in A + B + C the inner sum has depth 2 and
    // the outer one depth 3, so long chains of operators grow the depth and fail as "Expression
    // too long" at the parent's position.
    parent.depth = std::max(parent.depth, child->depth + 1);
    if (parent.depth > kMaxDepth)
        throw positionedError(parent.position, QStringLiteral("Expression too long"));
    parent.args.push_back(std::move(child));
}

NodePtr Parser::parseOr()
{
    // Parentheses and function arguments both come back through parseOr(), so each level of them
    // counts toward the nesting limit.
    NestingGuard guard(*this, peek());
    NodePtr first = parseAnd();
    if (peek().kind != TokenKind::Or)
        return first;
    // The node takes the first OR token's position and source.
    NodePtr node = makeNode(Node::Kind::Or, peek());
    adopt(*node, std::move(first));
    // A OR B OR C becomes one Or node with three arguments and depth 2, not a chain.
    while (accept(TokenKind::Or))
        adopt(*node, parseAnd());
    return node;
}

NodePtr Parser::parseAnd()
{
    NodePtr first = parseNot();
    if (peek().kind != TokenKind::And)
        return first;
    NodePtr node = makeNode(Node::Kind::And, peek());
    adopt(*node, std::move(first));
    while (accept(TokenKind::And))
        adopt(*node, parseNot());
    return node;
}

NodePtr Parser::parseNot()
{
    if (peek().kind != TokenKind::Not)
        return parseComparison();
    NestingGuard guard(*this, peek());
    NodePtr node = makeNode(Node::Kind::Not, take());
    // Recursing lets NOT NOT A nest; the guard above counts each NOT.
    adopt(*node, parseNot());
    return node;
}

NodePtr Parser::parseComparison()
{
    NodePtr left = parseAdditive();
    QString op;
    switch (peek().kind) {
    case TokenKind::Equal:
        op = QStringLiteral("=");
        break;
    case TokenKind::NotEqual:
        op = QStringLiteral("<>");
        break;
    case TokenKind::Less:
        op = QStringLiteral("<");
        break;
    case TokenKind::LessEqual:
        op = QStringLiteral("<=");
        break;
    case TokenKind::Greater:
        op = QStringLiteral(">");
        break;
    case TokenKind::GreaterEqual:
        op = QStringLiteral(">=");
        break;
    default:
        return left;
    }
    NodePtr node = makeNode(Node::Kind::Compare, take());
    node->op = op;
    adopt(*node, std::move(left));
    // The right side is parsed as an additive, not as a comparison, so in "A < B < C" the second
    // '<' is left over and reported as unexpected.
    adopt(*node, parseAdditive());
    return node;
}

NodePtr Parser::parseAdditive()
{
    NodePtr left = parseMultiplicative();
    while (peek().kind == TokenKind::Plus || peek().kind == TokenKind::Minus) {
        // The node is made from the operator token before it is taken, so errors point at the
        // operator.
        NodePtr node = makeNode(Node::Kind::Binary, peek());
        node->op = take().kind == TokenKind::Plus ? QStringLiteral("+") : QStringLiteral("-");
        adopt(*node, std::move(left));
        adopt(*node, parseMultiplicative());
        // The loop builds left-associative trees: A - B - C is (A - B) - C; the multiplicative
        // loop below does the same.
        left = std::move(node);
    }
    return left;
}

NodePtr Parser::parseMultiplicative()
{
    NodePtr left = parseUnary();
    while (peek().kind == TokenKind::Star || peek().kind == TokenKind::Slash) {
        NodePtr node = makeNode(Node::Kind::Binary, peek());
        node->op = take().kind == TokenKind::Star ? QStringLiteral("*") : QStringLiteral("/");
        adopt(*node, std::move(left));
        adopt(*node, parseUnary());
        left = std::move(node);
    }
    return left;
}

NodePtr Parser::parseUnary()
{
    if (peek().kind != TokenKind::Minus && peek().kind != TokenKind::Plus)
        return parsePrimary();
    NestingGuard guard(*this, peek());
    const Token &sign = take();
    NodePtr node = makeNode(Node::Kind::Unary, sign);
    node->op = sign.kind == TokenKind::Plus ? QStringLiteral("+") : QStringLiteral("-");
    // Recursing lets "- -A" become a sign applied to a sign, each step counted by the guard.
    adopt(*node, parseUnary());
    return node;
}

NodePtr Parser::parsePrimary()
{
    const Token &tok = peek();
    switch (tok.kind) {
    case TokenKind::Number:
    case TokenKind::Text:
    case TokenKind::Date:
    case TokenKind::Bool: {
        const Node::Kind kind = tok.kind == TokenKind::Number ? Node::Kind::Number
                                : tok.kind == TokenKind::Text ? Node::Kind::Text
                                : tok.kind == TokenKind::Date ? Node::Kind::Date
                                                              : Node::Kind::Bool;
        NodePtr node = makeNode(kind, take());
        node->value = tok.value;
        return node;
    }
    case TokenKind::Param: {
        NodePtr node = makeNode(Node::Kind::Param, take());
        node->name = tok.name;
        return node;
    }
    case TokenKind::Name: {
        const Token &name = take();
        if (peek().kind == TokenKind::LParen) {
            // A dotted name such as T.F( cannot be a function call.
            if (!name.alias.isEmpty())
                throw syntaxError(name.position,
                                  QStringLiteral("'%1' is not a function").arg(name.source));
            return parseCall(name);
        }
        NodePtr node = makeNode(Node::Kind::Field, name);
        node->alias = name.alias;
        node->name = name.name;
        return node;
    }
    case TokenKind::LParen: {
        take();
        NodePtr inner = parseOr();
        expect(TokenKind::RParen, QStringLiteral("')'"));
        // Parentheses make no node of their own; the inner tree is returned as it is.
        return inner;
    }
    default:
        // unexpected() always throws, so control never runs off the end of the function.
        unexpected(tok);
    }
}

NodePtr Parser::parseCall(const Token &name)
{
    NodePtr node = makeNode(Node::Kind::Call, name);
    node->name = name.name;
    take(); // (
    // An empty argument list, as in Date(), gives a Call with no arguments.
    if (accept(TokenKind::RParen))
        return node;
    do {
        // Each argument is a full expression, conditions included.
        adopt(*node, parseOr());
    } while (accept(TokenKind::Comma));
    expect(TokenKind::RParen, QStringLiteral("')'"));
    return node;
}

} // namespace orv::expr
