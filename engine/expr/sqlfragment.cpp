#include "sqlfragment.h"

#include <algorithm>

namespace orv::expr {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// A rough model of the database parser's stack, erring on the high side: every token is
// shifted as one entry; a closing parenthesis or END folds back to its opening plus one; a
// comma, WHEN, THEN or ELSE folds what came before into one list entry; a function call and
// CASE each hold one entry more (an empty rule of the grammar).
void SqlFragment::shift(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool afterWord = !sql.isEmpty() && isWordChar(sql.back());
    const auto grow = [this](int to) {
        items = to;
        stack = std::max(stack, items);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            afterWord = false;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            ++i;
            while (i < n && text[i] != c)
                ++i;
            ++i;
            grow(items + 1);
            afterWord = false;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(text[i]))
                ++i;
            const QStringView word = text.mid(start, i - start);
            if (word == u"CASE") {
                m_marks.push_back(items);
                grow(items + 2);
            } else if ((word == u"WHEN" || word == u"THEN" || word == u"ELSE") &&
                       !m_marks.empty()) {
                grow(m_marks.back() + 5);
            } else if (word == u"END" && !m_marks.empty()) {
                grow(m_marks.back() + 1);
                m_marks.pop_back();
            } else {
                grow(items + 1);
            }
            afterWord = true;
            continue;
        } else if (c == u'(') {
            ++i;
            if (afterWord)
                grow(items + 1);
            m_marks.push_back(items);
            grow(items + 1);
        } else if (c == u')') {
            ++i;
            if (m_marks.empty()) {
                grow(items + 1);
            } else {
                grow(m_marks.back() + 1);
                m_marks.pop_back();
            }
        } else if (c == u',' && !m_marks.empty()) {
            ++i;
            grow(m_marks.back() + 3);
        } else {
            ++i;
            grow(items + 1);
        }
        afterWord = false;
    }
}

SqlFragment SqlFragment::leaf(const QString &sql)
{
    SqlFragment f;
    f.shift(sql);
    f.sql = sql;
    f.tree = 1;
    return f;
}

SqlFragment &SqlFragment::operator<<(QStringView text)
{
    shift(text);
    sql += text;
    return *this;
}

SqlFragment &SqlFragment::operator<<(const SqlFragment &operand)
{
    sql += operand.sql;
    binds += operand.binds;
    stack = std::max(stack, items + operand.stack);
    items += 1;
    tree = std::max(tree, operand.tree + 1);
    return *this;
}

SqlFragment wrap(const SqlFragment &operand, Prec min)
{
    if (operand.prec >= min)
        return operand;
    SqlFragment f;
    f << u"(" << operand << u")";
    f.type = operand.type;
    f.prec = Prec::Atom;
    f.tree = operand.tree; // parentheses add no node
    return f;
}

} // namespace orv::expr
