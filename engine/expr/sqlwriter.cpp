#include "sqlwriter.h"

#include "lexer.h"

#include <QDate>

namespace orv::expr {

namespace {

// A parameter's value text goes in as a number only when it reads back exactly as written,
// so that 007 or 1.50 keep their form and compare as text against a text column, while
// Len(NAME) > @N compares numbers (SQLite ranks any number below any text).
QVariant paramBind(const QString &text)
{
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok && QString::number(i) == text)
        return i;
    const double d = text.toDouble(&ok);
    if (ok && qIsFinite(d) && QString::number(d, 'g', 15) == text)
        return d;
    return text;
}

} // namespace

QString likePattern(const QString &wildcards)
{
    QString out;
    out.reserve(wildcards.size());
    for (QChar c : wildcards) {
        switch (c.unicode()) {
        case '*': out += u'%'; break;
        case '?': out += u'_'; break;
        case '%':
        case '_':
        case '!':
            out += u'!';
            out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

SqlWriter::Fragment &SqlWriter::Fragment::operator<<(QStringView text)
{
    sql += text;
    return *this;
}

SqlWriter::Fragment &SqlWriter::Fragment::operator<<(const Fragment &other)
{
    sql += other.sql;
    binds += other.binds;
    return *this;
}

SqlWriter::SqlWriter(const FieldResolver &fields, const ParamResolver &params)
    : m_fields(fields)
    , m_params(params)
{
}

Compiled SqlWriter::writeCondition(const Node &node)
{
    Fragment f = condition(node);
    return {f.sql, f.binds};
}

Compiled SqlWriter::writeValue(const Node &node)
{
    Fragment f = value(node);
    return {f.sql, f.binds};
}

void SqlWriter::mismatch(const Node &node)
{
    throw positionedError(node.position, QStringLiteral("Type mismatch"));
}

SqlWriter::Fragment SqlWriter::bind(const QVariant &v, Type type)
{
    Fragment f;
    f.sql = QStringLiteral("?");
    f.binds.append(v);
    f.type = type;
    return f;
}

// A value where a condition is needed: numbers (and fields of unknown type) are true when not
// zero, as in the report writer; text and dates have no truth value.
SqlWriter::Fragment SqlWriter::condition(const Node &node)
{
    Fragment f = write(node);
    if (f.type == Type::Bool)
        return f;
    if (f.type == Type::Text || f.type == Type::Date)
        throw positionedError(node.position, QStringLiteral("Expected a condition"));
    Fragment out;
    out << u"(" << f << u" <> 0)";
    out.type = Type::Bool;
    return out;
}

// A condition where a value is needed becomes 1 or 0, which every SQL dialect can compare.
SqlWriter::Fragment SqlWriter::value(const Node &node)
{
    Fragment f = write(node);
    if (f.type != Type::Bool)
        return f;
    Fragment out;
    out << u"(CASE WHEN " << f << u" THEN 1 ELSE 0 END)";
    out.type = Type::Number;
    return out;
}

QString SqlWriter::paramValue(const Node &node)
{
    std::optional<QString> v;
    if (m_params)
        v = m_params(node.name);
    if (!v)
        throw CompileError{node.position, QStringLiteral("Unknown parameter @") + node.name};
    return *v;
}

SqlWriter::Fragment SqlWriter::write(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Number: return bind(node.value, Type::Number);
    case Node::Kind::Text: return bind(node.value, Type::Text);
    case Node::Kind::Date: return bind(node.value, Type::Date);
    case Node::Kind::Bool: {
        Fragment f;
        f.sql = node.value.toBool() ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)");
        f.type = Type::Bool;
        return f;
    }
    case Node::Kind::Field: {
        std::optional<QString> column;
        if (m_fields)
            column = m_fields(node.alias, node.name);
        if (!column)
            throw CompileError{node.position, QStringLiteral("Unknown field ") + node.source};
        Fragment f;
        f.sql = *column;
        return f;
    }
    case Node::Kind::Param: return bind(paramBind(paramValue(node)), Type::Unknown);
    case Node::Kind::Unary: {
        const Node &arg = *node.args[0];
        if (node.op == u'-' && arg.kind == Node::Kind::Number) {
            const QVariant v = arg.value.typeId() == QMetaType::LongLong ? QVariant(-arg.value.toLongLong())
                                                                         : QVariant(-arg.value.toDouble());
            return bind(v, Type::Number);
        }
        Fragment operand = value(arg);
        if (operand.type == Type::Text || operand.type == Type::Date)
            mismatch(node);
        if (node.op == u'+')
            return operand;
        Fragment f;
        f << u"(-" << operand << u")";
        f.type = Type::Number;
        return f;
    }
    case Node::Kind::Binary: {
        Fragment l = value(*node.args[0]);
        Fragment r = value(*node.args[1]);
        Fragment f;
        if (l.type == Type::Date || r.type == Type::Date)
            mismatch(node);
        if (node.op == u'+' && (l.type == Type::Text || r.type == Type::Text)) {
            if (l.type == Type::Number || r.type == Type::Number)
                mismatch(node);
            f << u"(" << l << u" || " << r << u")";
            f.type = Type::Text;
            return f;
        }
        if (l.type == Type::Text || r.type == Type::Text)
            mismatch(node);
        if (node.op == u'/')
            f << u"(CAST(" << l << u" AS REAL) / " << r << u")"; // 7 / 2 is 3.5, not 3
        else
            f << u"(" << l << u" " << node.op << u" " << r << u")";
        f.type = Type::Number;
        return f;
    }
    case Node::Kind::Compare: {
        Fragment l = value(*node.args[0]);
        Fragment r = value(*node.args[1]);
        const auto numeric = [](Type t) { return t == Type::Number; };
        const auto textual = [](Type t) { return t == Type::Text || t == Type::Date; };
        if ((numeric(l.type) && textual(r.type)) || (textual(l.type) && numeric(r.type)))
            mismatch(node);
        Fragment f;
        f << u"(" << l << u" " << node.op << u" " << r << u")";
        f.type = Type::Bool;
        return f;
    }
    case Node::Kind::Not: {
        Fragment f;
        f << u"(NOT " << condition(*node.args[0]) << u")";
        f.type = Type::Bool;
        return f;
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
        const QStringView op = node.kind == Node::Kind::And ? u" AND " : u" OR ";
        Fragment f;
        f << u"(";
        for (size_t i = 0; i < node.args.size(); ++i) {
            if (i)
                f << op;
            f << condition(*node.args[i]);
        }
        f << u")";
        f.type = Type::Bool;
        return f;
    }
    case Node::Kind::Call: return writeCall(node);
    }
    Q_UNREACHABLE();
    return {};
}

void SqlWriter::requireArgs(const Node &node, size_t min, size_t max)
{
    if (node.args.size() < min || node.args.size() > max)
        throw positionedError(node.position, QStringLiteral("Wrong number of arguments for ") + node.name);
}

SqlWriter::Fragment SqlWriter::writeLike(const Node &node)
{
    requireArgs(node, 2, 2);
    const Node &pattern = *node.args[0];
    Fragment subject = value(*node.args[1]);
    Fragment p;
    // A pattern known now is translated here; one that comes from the data is translated by
    // the database, with the same rules.
    if (pattern.kind == Node::Kind::Text)
        p = bind(likePattern(pattern.value.toString()), Type::Text);
    else if (pattern.kind == Node::Kind::Param)
        p = bind(likePattern(paramValue(pattern)), Type::Text);
    else
        p << u"REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" << value(pattern)
          << u", '!', '!!'), '%', '!%'), '_', '!_'), '*', '%'), '?', '_')";
    Fragment f;
    f << u"(" << subject << u" LIKE " << p << u" ESCAPE '!')";
    f.type = Type::Bool;
    return f;
}

SqlWriter::Fragment SqlWriter::writeCall(const Node &node)
{
    const QString fn = node.name.toLower();
    const auto arg = [&](size_t i) { return value(*node.args[i]); };
    // FN(x) for the one-argument functions that map straight onto SQL.
    const auto simple = [&](QStringView sqlName, Type type) {
        requireArgs(node, 1, 1);
        Fragment f;
        f << sqlName << u"(" << arg(0) << u")";
        f.type = type;
        return f;
    };
    Fragment f;

    if (fn == u"inrange") {
        requireArgs(node, 3, 3);
        f << u"(" << arg(0) << u" BETWEEN " << arg(1) << u" AND " << arg(2) << u")";
        f.type = Type::Bool;
    } else if (fn == u"inlist") {
        // The position of the first match, 0 when none: InList(...) > 0 means "in the list".
        requireArgs(node, 2, size_t(-1));
        f << u"(CASE " << arg(0);
        for (size_t i = 1; i < node.args.size(); ++i)
            f << u" WHEN " << arg(i) << u" THEN " << QString::number(i);
        f << u" ELSE 0 END)";
        f.type = Type::Number;
    } else if (fn == u"like") {
        return writeLike(node);
    } else if (fn == u"isnull") {
        requireArgs(node, 1, 1);
        f << u"(" << arg(0) << u" IS NULL)";
        f.type = Type::Bool;
    } else if (fn == u"iif") {
        requireArgs(node, 3, 3);
        const Fragment a = arg(1), b = arg(2);
        f << u"(CASE WHEN " << condition(*node.args[0]) << u" THEN " << a << u" ELSE " << b << u" END)";
        f.type = a.type == b.type ? a.type : Type::Unknown;
    } else if (fn == u"nvl") {
        requireArgs(node, 2, 2);
        const Fragment a = arg(0), b = arg(1);
        f << u"COALESCE(" << a << u", " << b << u")";
        f.type = a.type == b.type ? a.type : Type::Unknown;
    } else if (fn == u"upper") {
        return simple(u"UPPER", Type::Text);
    } else if (fn == u"lower") {
        return simple(u"LOWER", Type::Text);
    } else if (fn == u"trim" || fn == u"rtrim") {
        return simple(u"RTRIM", Type::Text); // Trim drops trailing blanks only, as in xBase
    } else if (fn == u"ltrim") {
        return simple(u"LTRIM", Type::Text);
    } else if (fn == u"alltrim") {
        return simple(u"TRIM", Type::Text);
    } else if (fn == u"len") {
        return simple(u"LENGTH", Type::Number);
    } else if (fn == u"abs") {
        return simple(u"ABS", Type::Number);
    } else if (fn == u"left") {
        requireArgs(node, 2, 2);
        f << u"SUBSTR(" << arg(0) << u", 1, " << arg(1) << u")";
        f.type = Type::Text;
    } else if (fn == u"right") {
        // SUBSTR with a start before the text is not the same everywhere: keep the start >= 1.
        requireArgs(node, 2, 2);
        const Fragment s = arg(0), n = arg(1);
        f << u"(CASE WHEN " << n << u" >= LENGTH(" << s << u") THEN " << s << u" ELSE SUBSTR(" << s
          << u", LENGTH(" << s << u") - " << n << u" + 1) END)";
        f.type = Type::Text;
    } else if (fn == u"substr") {
        requireArgs(node, 2, 3);
        f << u"SUBSTR(" << arg(0) << u", " << arg(1);
        if (node.args.size() == 3)
            f << u", " << arg(2);
        f << u")";
        f.type = Type::Text;
    } else if (fn == u"str") {
        requireArgs(node, 1, 1);
        f << u"CAST(" << arg(0) << u" AS TEXT)";
        f.type = Type::Text;
    } else if (fn == u"val") {
        requireArgs(node, 1, 1);
        f << u"CAST(" << arg(0) << u" AS NUMERIC)";
        f.type = Type::Number;
    } else if (fn == u"int") {
        requireArgs(node, 1, 1);
        f << u"CAST(" << arg(0) << u" AS INTEGER)";
        f.type = Type::Number;
    } else if (fn == u"round") {
        requireArgs(node, 1, 2);
        f << u"ROUND(" << arg(0);
        if (node.args.size() == 2)
            f << u", " << arg(1);
        f << u")";
        f.type = Type::Number;
    } else if (fn == u"year" || fn == u"month" || fn == u"day") {
        requireArgs(node, 1, 1);
        const QStringView part = fn == u"year" ? u"%Y" : fn == u"month" ? u"%m" : u"%d";
        f << u"CAST(strftime('" << part << u"', " << arg(0) << u") AS INTEGER)";
        f.type = Type::Number;
    } else if (fn == u"date") {
        requireArgs(node, 0, 0);
        return bind(QDate::currentDate().toString(Qt::ISODate), Type::Date);
    } else {
        throw positionedError(node.position, QStringLiteral("Unknown function ") + node.name);
    }
    return f;
}

} // namespace orv::expr
