#pragma once

// The parsed form of an expression: a tree of nodes, written out by SqlWriter.
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace orv::expr {

struct Node
{
    enum class Kind {
        Number,  // value: qlonglong or double
        Text,    // value: QString
        Date,    // value: ISO date text
        Bool,    // value: bool
        Field,   // alias (may be empty), name
        Param,   // name
        Unary,   // op: - or +; args[0]
        Binary,  // op: + - * /; args[0], args[1]
        Compare, // op: = <> < <= > >=; args[0], args[1]
        Not,     // args[0]
        And,     // args: two or more
        Or,      // args: two or more
        Call,    // name: the function name as written; args
    };

    Kind kind = Kind::Number;
    int position = 0; // 1-based, where the node's text begins (operators: the operator)
    int depth = 1;    // height of the subtree, bounded so that writing it cannot overflow
    QString op;
    QString alias;
    QString name;
    QString source; // the text as written, for messages
    QVariant value;
    std::vector<std::unique_ptr<Node>> args;
};

using NodePtr = std::unique_ptr<Node>;

} // namespace orv::expr
