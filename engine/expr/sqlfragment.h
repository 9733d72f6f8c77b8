#pragma once

// A piece of generated SQL with its bound values, in placeholder order, and what it costs the
// database's parser: SQLite's parser stack holds only about 100 entries, and its expression
// trees may be at most 1000 deep, so the writer keeps an estimate of both and refuses an
// expression before the database would.
#include <QString>
#include <QVariantList>
#include <vector>

namespace orv::expr {

// Precedence of the fragment's outermost operator: an operand whose precedence is too low
// for its place is put in parentheses, and only then (a + b + c stays flat, which keeps
// the parser's stack short).
enum class Prec { Or = 1, And, Not, Compare, Add, Mul, Concat, Unary, Atom };

enum class ValueType { Unknown, Number, Text, Date, Bool };

struct SqlFragment
{
    QString sql;
    QVariantList binds;
    ValueType type = ValueType::Unknown;
    bool textColumn = false; // a column the source declares as text (its type stays Unknown)
    bool neverNull = false;  // a column declared NOT NULL, nothing around it
    Prec prec = Prec::Atom;
    int stack = 0; // parser stack entries needed to read this fragment
    int tree = 0;  // depth of the expression tree the database builds from it
    int items = 0; // while composing: entries on the stack at this level so far

    static SqlFragment leaf(const QString &sql);

    // Appends SQL text written by the writer itself (never input text).
    SqlFragment &operator<<(QStringView text);
    // Appends a complete operand; the database reduces it to one stack entry.
    SqlFragment &operator<<(const SqlFragment &operand);

private:
    void shift(QStringView text);
    std::vector<int> m_marks; // stack heights at each open parenthesis and CASE
};

// The operand as is when its precedence is at least min, else in parentheses.
SqlFragment wrap(const SqlFragment &operand, Prec min);

} // namespace orv::expr
