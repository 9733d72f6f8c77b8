/*
 * Turns a parsed expression tree into SQL text with its bound values. write() dispatches on the
 * node kind, and each writer gets its operands through value() or condition(), which call write()
 * again. As a result, every fragment passes checked() against the database's limits on its way up
 * the tree. Calls whose syntax differs between databases go through apply(), which fills the
 * dialect's pattern with operand fragments. Each fragment carries a ValueType, so mismatches throw
 * CompileError and text operands can be put in code-point order.
 */
#include "sqlwriter.h"

#include "lexer.h"

#include <QDate>

namespace orv::expr {

namespace {

using T = ValueType;
using data::Fn;

// A parameter's value text goes in as a number only when it reads back exactly as written,
// so that 007 or 1.50 keep their form and compare as text against a text column, while
// Len(NAME) > @N compares numbers (SQLite ranks any number below any text).
QVariant paramBind(const QString &text)
{
    // "42" reads back as "42" and binds as an integer, while "007" becomes 7, which reads back as
    // "7", so it falls through.
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok && QString::number(i) == text)
        return i;
    // "1.5" binds as a double; "1.50" reads back as "1.5" and stays text, and a non-finite result
    // also stays text.
    const double d = text.toDouble(&ok);
    if (ok && qIsFinite(d) && QString::number(d, 'g', 15) == text)
        return d;
    return text;
}

// Takes the fragment by value and sets only its type and precedence; the stack, tree and bind
// bookkeeping is kept.
SqlFragment typed(SqlFragment f, ValueType type, Prec prec)
{
    f.type = type;
    f.prec = prec;
    return f;
}

} // namespace

// For example, "a*b_?" becomes "a%b!__": '*' and '?' turn into LIKE's wildcards, and a literal
// '%', '_' or '!' is prefixed with '!' so that it matches only itself.
QString likePattern(const QString &wildcards)
{
    QString out;
    out.reserve(wildcards.size());
    for (QChar c : wildcards) {
        switch (c.unicode()) {
        case '*':
            out += u'%';
            break;
        case '?':
            out += u'_';
            break;
        case '%':
        case '_':
        case '!':
            out += u'!';
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

SqlWriter::SqlWriter(const FieldResolver &fields, const ParamResolver &params,
                     const data::SqlDialect &dialect)
    : m_fields(fields), m_params(params), m_dialect(dialect)
{
}

SqlFragment SqlWriter::apply(data::Fn fn, const std::vector<SqlFragment> &operands)
{
    // The pattern "%1" means no wrapping, so the operand comes back whole, keeping its type,
    // precedence and neverNull. Any other pattern yields a new fragment of type Unknown and
    // precedence Atom, which callers retype.
    const QString pattern = m_dialect.pattern(fn);
    if (pattern == u"%1")
        return operands.at(0);
    SqlFragment f;
    qsizetype from = 0;
    // Scans for %1 to %9. The text between placeholders goes in through shift(), and each operand
    // goes in as one stack entry. An index beyond the operands throws from at().
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        const QChar next = pattern.at(i + 1);
        if (pattern.at(i) != u'%' || next < u'1' || next > u'9')
            continue;
        if (i > from)
            f << QStringView(pattern).mid(from, i - from);
        f << operands.at(size_t(next.unicode() - '1'));
        from = i + 2;
        // Skips the digit just consumed, so it is not read as text.
        ++i;
    }
    if (from < pattern.size())
        f << QStringView(pattern).mid(from);
    return f;
}

Compiled SqlWriter::writeCondition(const Node &node)
{
    const SqlFragment f = condition(node);
    return {f.sql, f.binds};
}

Compiled SqlWriter::writeValue(const Node &node)
{
    const SqlFragment f = value(node);
    // Besides the SQL and binds, a value reports whether it is text, whether it can never be NULL,
    // and its type.
    return {f.sql, f.binds, isText(f), f.neverNull, f.type};
}

bool SqlWriter::isText(const SqlFragment &f)
{
    // A text column keeps type Unknown, so the column flag must be checked as well.
    return f.type == T::Text || f.textColumn;
}

// Texts compare by code point on every source: a server's collation may ignore letter case,
// accents or trailing blanks, or order letters as a language does. Each operand that is text
// is written in that order, when no operand is of another kind.
bool SqlWriter::isTextComparison(const std::vector<SqlFragment> &operands)
{
    // A parameter or untyped field does not block text order: a text column against a parameter
    // gives true, while a text column against a number literal gives false.
    bool text = false;
    for (const SqlFragment &f : operands) {
        if (f.type == T::Number || f.type == T::Date || f.type == T::Bool)
            return false;
        text = text || isText(f);
    }
    return text;
}

std::vector<SqlFragment> SqlWriter::inTextOrder(std::vector<SqlFragment> operands, Fn fn)
{
    if (!isTextComparison(operands))
        return operands;
    // Only the text operands get the dialect's wrapping; Unknown ones stay as written.
    for (SqlFragment &f : operands) {
        if (isText(f))
            f = typed(apply(fn, {f}), T::Text, Prec::Atom);
    }
    return operands;
}

void SqlWriter::mismatch(const Node &node)
{
    throw positionedError(node.position, QStringLiteral("Type mismatch"));
}

const SqlFragment &SqlWriter::checked(const SqlFragment &f, const Node &node)
{
    // Fragments grow bottom-up, so the first node that crosses a limit is the one whose position
    // the error reports.
    if (f.stack > kMaxParserStack)
        throw positionedError(node.position, QStringLiteral("Expression nested too deeply"));
    if (f.tree > kMaxTreeDepth || f.sql.size() > kMaxSqlLength)
        throw positionedError(node.position, QStringLiteral("Expression too long"));
    if (f.binds.size() > kMaxBinds)
        throw positionedError(node.position, QStringLiteral("Too many values in the expression"));
    return f;
}

SqlFragment SqlWriter::bind(const QVariant &v, ValueType type)
{
    // Integer and real values go through the dialect's IntegerValue or RealValue pattern, while a
    // text value stays a bare "?". The type is set after apply(), which would otherwise leave it
    // Unknown.
    SqlFragment f = SqlFragment::leaf(QStringLiteral("?"));
    f.binds.append(v);
    if (v.typeId() == QMetaType::LongLong)
        f = apply(Fn::IntegerValue, {f});
    else if (v.typeId() == QMetaType::Double)
        f = apply(Fn::RealValue, {f});
    f.type = type;
    return f;
}

// A value where a condition is needed: numbers (and fields of unknown type) are true when not
// zero, as in the report writer; text and dates have no truth value.
SqlFragment SqlWriter::condition(const Node &node)
{
    const SqlFragment f = write(node);
    // Text and dates are refused below; a number or an Unknown field such as PRICE becomes "PRICE
    // <> 0".
    if (f.type == T::Bool)
        return f;
    if (f.type == T::Text || f.type == T::Date)
        throw positionedError(node.position, QStringLiteral("Expected a condition"));
    SqlFragment out;
    out << wrap(f, Prec::Add) << u" <> 0";
    return checked(typed(out, T::Bool, Prec::Compare), node);
}

// A condition where a value is needed becomes 1 or 0, which every SQL dialect can compare.
SqlFragment SqlWriter::value(const Node &node)
{
    const SqlFragment f = write(node);
    // For example, a = b becomes CASE WHEN a = b THEN 1 ELSE 0 END, typed Number.
    if (f.type != T::Bool)
        return f;
    SqlFragment out;
    out << u"CASE WHEN " << f << u" THEN 1 ELSE 0 END";
    return checked(typed(out, T::Number, Prec::Atom), node);
}

QString SqlWriter::paramValue(const Node &node)
{
    std::optional<QString> v;
    // Without a parameter resolver, every parameter is unknown.
    if (m_params)
        v = m_params(node.name);
    if (!v)
        throw CompileError{node.position, QStringLiteral("Unknown parameter @") + node.name};
    return *v;
}

SqlFragment SqlWriter::write(const Node &node)
{
    // Every node, leaf or not, passes checked(), so the limits hold at each level and not only at
    // the root.
    return checked(writeNode(node), node);
}

SqlFragment SqlWriter::writeNode(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Number:
        return bind(node.value, T::Number);
    case Node::Kind::Text:
        return bind(node.value, T::Text);
    case Node::Kind::Date:
        return bind(node.value, T::Date);
    case Node::Kind::Bool:
        // Written as comparisons so that true and false are conditions the same way on every
        // dialect.
        return typed(SqlFragment::leaf(node.value.toBool() ? QStringLiteral("1 = 1")
                                                           : QStringLiteral("1 = 0")),
                     T::Bool, Prec::Compare);
    case Node::Kind::Field:
        return writeField(node);
    case Node::Kind::Param:
        // The bound value's type stays Unknown, so a parameter may meet either a number or a text
        // without a mismatch.
        return bind(paramBind(paramValue(node)), T::Unknown);
    case Node::Kind::Unary:
        return writeUnary(node);
    case Node::Kind::Binary:
        return writeArithmetic(node);
    case Node::Kind::Compare:
        return writeCompare(node);
    case Node::Kind::Not: {
        SqlFragment f;
        // condition() makes the operand a boolean, and wrapping at Atom puts anything but an atom
        // in parentheses.
        f << u"NOT " << wrap(condition(*node.args[0]), Prec::Atom); // NOT (a = b), for the reader
        return typed(f, T::Bool, Prec::Not);
    }
    case Node::Kind::And:
    case Node::Kind::Or:
        return writeAndOr(node);
    case Node::Kind::Call:
        return writeCall(node);
    }
    Q_UNREACHABLE();
    return {};
}

SqlFragment SqlWriter::writeField(const Node &node)
{
    std::optional<ResolvedField> column;
    // Without a field resolver, every field is unknown. The error quotes the field as it was
    // written in the source.
    if (m_fields)
        column = m_fields(node.alias, node.name);
    if (!column)
        throw CompileError{node.position, QStringLiteral("Unknown field ") + node.source};
    SqlFragment f = SqlFragment::leaf(column->sql);
    f.textColumn = column->text;
    f.neverNull = column->neverNull;
    return f;
}

SqlFragment SqlWriter::writeUnary(const Node &node)
{
    const Node &arg = *node.args[0];
    // A sign before a number literal is folded into the bound value, so -5 binds -5 rather than
    // writing "-" before a placeholder.
    if (node.op == u'-' && arg.kind == Node::Kind::Number) {
        const QVariant v = arg.value.typeId() == QMetaType::LongLong
                               ? QVariant(-arg.value.toLongLong())
                               : QVariant(-arg.value.toDouble());
        return bind(v, T::Number);
    }
    // value() turns a condition into 1 or 0, so -(a = b) is allowed and gives -1 or 0.
    const SqlFragment operand = value(arg);
    if (operand.type == T::Text || operand.type == T::Date)
        mismatch(node);
    if (node.op == u'+')
        return operand;
    // Only a primary follows the sign, so two signs never meet as "--", a comment.
    SqlFragment f;
    f << u"-" << wrap(operand, Prec::Atom);
    return typed(f, T::Number, Prec::Unary);
}

SqlFragment SqlWriter::writeCompare(const Node &node)
{
    // Only number against text or date is refused; Unknown operands pass, and a date may be
    // compared with text.
    const SqlFragment l = value(*node.args[0]);
    const SqlFragment r = value(*node.args[1]);
    const auto numeric = [](T t) { return t == T::Number; };
    const auto textual = [](T t) { return t == T::Text || t == T::Date; };
    if ((numeric(l.type) && textual(r.type)) || (textual(l.type) && numeric(r.type)))
        mismatch(node);
    const bool equality = node.op == u"=" || node.op == u"<>" || node.op == u"!=";
    SqlFragment f;
    // Equality between texts is written wholly by the dialect's TextEquals pattern. The other
    // operators keep their own symbol, written as given, with each text operand wrapped for
    // TextEquality or TextOrder.
    if (node.op == u"=" && isTextComparison({l, r})) {
        f = apply(Fn::TextEquals, {wrap(l, Prec::Add), wrap(r, Prec::Add)});
        return typed(f, T::Bool, Prec::Compare);
    }
    const auto ops = inTextOrder({l, r}, equality ? Fn::TextEquality : Fn::TextOrder);
    f << wrap(ops[0], Prec::Add) << u" " << node.op << u" " << wrap(ops[1], Prec::Add);
    return typed(f, T::Bool, Prec::Compare);
}

SqlFragment SqlWriter::writeAndOr(const Node &node)
{
    // The node may hold a chain of more than two terms, written flat with one keyword between each
    // pair.
    const bool isAnd = node.kind == Node::Kind::And;
    const Prec prec = isAnd ? Prec::And : Prec::Or;
    SqlFragment f;
    int maxTree = 0;
    for (size_t i = 0; i < node.args.size(); ++i) {
        if (i)
            f << (isAnd ? u" AND " : u" OR ");
        const SqlFragment c = condition(*node.args[i]);
        maxTree = std::max(maxTree, c.tree);
        // Wrapping at Not puts an OR group inside AND in parentheses, and an AND group inside OR
        // as well; a comparison stays bare.
        f << wrap(c, Prec::Not); // AND groups inside OR keep parentheses, for the reader
        f.items = 1;             // the database folds "a AND b" into one operand before reading on
    }
    // The database nests a chain of n terms n - 1 deep.
    f.tree = maxTree + int(node.args.size());
    return typed(f, T::Bool, prec);
}

SqlFragment SqlWriter::writeArithmetic(const Node &node)
{
    const SqlFragment l = value(*node.args[0]);
    const SqlFragment r = value(*node.args[1]);
    // Dates take part in no arithmetic.
    if (l.type == T::Date || r.type == T::Date)
        mismatch(node);
    SqlFragment f;
    // + with a text operand is concatenation; a text joined with an Unknown operand is allowed,
    // while text with a number is a mismatch.
    if (node.op == u'+' && (l.type == T::Text || r.type == T::Text)) {
        if (l.type == T::Number || r.type == T::Number)
            mismatch(node);
        // With an infix operator, a || b || c stays flat on the left, while a concatenation on the
        // right gets parentheses. Otherwise the dialect's function form is used, which needs none.
        if (m_dialect.infixConcat())
            return typed(apply(Fn::Concat, {wrap(l, Prec::Concat), wrap(r, Prec::Unary)}), T::Text,
                         Prec::Concat);
        return typed(apply(Fn::Concat, {l, r}), T::Text, Prec::Atom);
    }
    // -, * and / with a text operand are mismatches.
    if (l.type == T::Text || r.type == T::Text)
        mismatch(node);
    if (node.op == u'/') {
        // 7 / 2 is 3.5, not 3
        return typed(apply(Fn::Divide, {l, wrap(r, Prec::Unary)}), T::Number, Prec::Mul);
    }
    const Prec prec = node.op == u'*' ? Prec::Mul : Prec::Add;
    // Left-associative: a - b - c needs no parentheses on the left, a - (b - c) keeps its own.
    f << wrap(l, prec) << u" " << node.op << u" " << wrap(r, Prec(int(prec) + 1));
    return typed(f, T::Number, prec);
}

void SqlWriter::requireArgs(const Node &node, size_t min, size_t max)
{
    // A max of size_t(-1) sets no upper bound.
    if (node.args.size() < min || node.args.size() > max)
        throw positionedError(node.position,
                              QStringLiteral("Wrong number of arguments for ") + node.name);
}

SqlFragment SqlWriter::writeLike(const Node &node)
{
    requireArgs(node, 2, 2);
    // The pattern is the first argument and the subject the second.
    const Node &pattern = *node.args[0];
    const SqlFragment subject = value(*node.args[1]);
    SqlFragment p;
    // A pattern known now is translated here; one that comes from the data is translated by
    // the database, with the same rules.
    if (pattern.kind == Node::Kind::Text)
        p = bind(likePattern(pattern.value.toString()), T::Text);
    else if (pattern.kind == Node::Kind::Param)
        p = bind(likePattern(paramValue(pattern)), T::Text);
    else
        p << u"REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" << value(pattern)
          << u", '!', '!!'), '%', '!%'), '_', '!_'), '*', '%'), '?', '_')";
    return typed(apply(Fn::Like, {wrap(subject, Prec::Add), wrap(p, Prec::Add)}), T::Bool,
                 Prec::Atom);
}

SqlFragment SqlWriter::writeCall(const Node &node)
{
    // Function names match regardless of letter case.
    const QString fn = node.name.toLower();
    if (fn == u"like")
        return writeLike(node);
    if (fn == u"date") {
        requireArgs(node, 0, 0);
        // Today's date is bound when the expression is compiled, so the value stays fixed for that
        // compiled statement.
        return bind(QDate::currentDate().toString(Qt::ISODate), T::Date);
    }
    // FN(x) for the one-argument functions that map straight onto SQL. Trim drops trailing
    // blanks only, as in xBase.
    struct Simple
    {
        QStringView name;
        Fn sqlFn;
        T type;
    };
    // Trim and RTrim both map to RTrim, and AllTrim maps to Trim.
    static constexpr Simple kSimple[] = {
        {u"upper", Fn::Upper, T::Text},  {u"lower", Fn::Lower, T::Text},
        {u"trim", Fn::RTrim, T::Text},   {u"rtrim", Fn::RTrim, T::Text},
        {u"ltrim", Fn::LTrim, T::Text},  {u"alltrim", Fn::Trim, T::Text},
        {u"len", Fn::Length, T::Number},
    };
    for (const Simple &simple : kSimple) {
        if (fn == simple.name) {
            requireArgs(node, 1, 1);
            // The argument's type is not checked; it passes through value(), so a condition
            // arrives as 1 or 0.
            return typed(apply(simple.sqlFn, {value(*node.args[0])}), simple.type, Prec::Atom);
        }
    }
    // The groups are tried in turn, and each returns nothing for a name outside it.
    if (auto f = writeChoiceCall(node, fn))
        return *f;
    if (auto f = writeTextCall(node, fn))
        return *f;
    if (auto f = writeNumberCall(node, fn))
        return *f;
    throw positionedError(node.position, QStringLiteral("Unknown function ") + node.name);
}

// The functions that test or choose: InRange, InList, IsNull, IIf and Nvl.
std::optional<SqlFragment> SqlWriter::writeChoiceCall(const Node &node, const QString &fn)
{
    const auto arg = [&](size_t i) { return value(*node.args[i]); };
    SqlFragment f;
    T type = T::Unknown;
    if (fn == u"inrange") {
        requireArgs(node, 3, 3);
        // All three operands get text order when the comparison is textual, and the BETWEEN is
        // enclosed in parentheses.
        const auto ops = inTextOrder({arg(0), arg(1), arg(2)}, Fn::TextOrder);
        f << u"(" << wrap(ops[0], Prec::Add) << u" BETWEEN " << wrap(ops[1], Prec::Add) << u" AND "
          << wrap(ops[2], Prec::Add) << u")";
        type = T::Bool;
    } else if (fn == u"inlist") {
        // The position of the first match, 0 when none: InList(...) > 0 means "in the list".
        requireArgs(node, 2, size_t(-1));
        std::vector<SqlFragment> ops;
        for (size_t i = 0; i < node.args.size(); ++i)
            ops.push_back(arg(i));
        ops = inTextOrder(std::move(ops), Fn::TextEquality);
        // For example, InList(X, 'a', 'b') is written CASE X WHEN 'a' THEN 1 WHEN 'b' THEN 2 ELSE
        // 0 END, which gives 2 when X is 'b'. The positions are inlined, not bound.
        f << u"CASE " << ops[0];
        for (size_t i = 1; i < ops.size(); ++i)
            f << u" WHEN " << ops[i] << u" THEN " << QString::number(i);
        f << u" ELSE 0 END";
        type = T::Number;
    } else if (fn == u"isnull") {
        requireArgs(node, 1, 1);
        f << u"(" << wrap(arg(0), Prec::Add) << u" IS NULL)";
        type = T::Bool;
    } else if (fn == u"iif") {
        requireArgs(node, 3, 3);
        // The first argument must be a condition. The result keeps a type only when both branches
        // share it, otherwise Unknown.
        const SqlFragment c = condition(*node.args[0]), a = arg(1), b = arg(2);
        f << u"CASE WHEN " << c << u" THEN " << a << u" ELSE " << b << u" END";
        type = a.type == b.type ? a.type : T::Unknown;
    } else if (fn == u"nvl") {
        requireArgs(node, 2, 2);
        const SqlFragment a = arg(0), b = arg(1);
        // Written directly as COALESCE, the same on every dialect.
        f << u"COALESCE(" << a << u", " << b << u")";
        type = a.type == b.type ? a.type : T::Unknown;
    } else {
        return std::nullopt;
    }
    return typed(f, type, Prec::Atom);
}

// Left, Right, Substr and Str.
std::optional<SqlFragment> SqlWriter::writeTextCall(const Node &node, const QString &fn)
{
    const auto arg = [&](size_t i) { return value(*node.args[i]); };
    SqlFragment f;
    if (fn == u"left") {
        requireArgs(node, 2, 2);
        // Left(s, n) is a substring from position 1, n characters long.
        f = apply(Fn::Substr3, {arg(0), SqlFragment::leaf(QStringLiteral("1")), arg(1)});
    } else if (fn == u"right") {
        // SUBSTR with a start before the text is not the same everywhere: keep the start >= 1.
        requireArgs(node, 2, 2);
        // For example, s = 'abcde' and n = 2 give a length of 5 and a start of 5 - 2 + 1 = 4, so
        // "de"; n = 7 is at least 5 and returns s whole. s is written three times, so its SQL and
        // binds are repeated.
        const SqlFragment s = arg(0), n = arg(1);
        const SqlFragment length = apply(Fn::Length, {s});
        SqlFragment start;
        start << length << u" - " << wrap(n, Prec::Mul) << u" + 1";
        f << u"CASE WHEN " << wrap(n, Prec::Add) << u" >= " << length << u" THEN " << s << u" ELSE "
          << apply(Fn::Substr2, {s, start}) << u" END";
    } else if (fn == u"substr") {
        requireArgs(node, 2, 3);
        f = node.args.size() == 3 ? apply(Fn::Substr3, {arg(0), arg(1), arg(2)})
                                  : apply(Fn::Substr2, {arg(0), arg(1)});
    } else if (fn == u"str") {
        requireArgs(node, 1, 1);
        const SqlFragment a = arg(0);
        // Text and dates use ToText; numbers and Unknown values that are not text columns use
        // NumberText.
        f = apply(isText(a) || a.type == T::Date ? Fn::ToText : Fn::NumberText, {a});
    } else {
        return std::nullopt;
    }
    return typed(f, T::Text, Prec::Atom);
}

// Abs, Val, Int, Round, Year, Month and Day.
std::optional<SqlFragment> SqlWriter::writeNumberCall(const Node &node, const QString &fn)
{
    const auto arg = [&](size_t i) { return value(*node.args[i]); };
    SqlFragment f;
    if (fn == u"abs") {
        requireArgs(node, 1, 1);
        // Written directly as ABS, not through the dialect.
        f << u"ABS(" << arg(0) << u")";
    } else if (fn == u"val") {
        requireArgs(node, 1, 1);
        f = apply(Fn::ToNumber, {arg(0)});
    } else if (fn == u"int") {
        requireArgs(node, 1, 1);
        f = apply(Fn::Truncate, {arg(0)});
    } else if (fn == u"round") {
        requireArgs(node, 1, 2);
        f = node.args.size() == 2 ? apply(Fn::Round2, {arg(0), arg(1)})
                                  : apply(Fn::Round1, {arg(0)});
    } else if (fn == u"year" || fn == u"month" || fn == u"day") {
        requireArgs(node, 1, 1);
        // Year, Month and Day each map to their own dialect function on the single argument.
        f = apply(fn == u"year" ? Fn::Year : fn == u"month" ? Fn::Month : Fn::Day, {arg(0)});
    } else {
        return std::nullopt;
    }
    return typed(f, T::Number, Prec::Atom);
}

} // namespace orv::expr
