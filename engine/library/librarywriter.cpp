/*
 * Writes reports as TOML: one [[report]] table each, followed by its join, column and group
 * subtables, while holdsComments scans TOML text for comments. Most keys whose values are empty or
 * default are left out, so the text depends on the values alone; LibraryDocument relies on this to
 * compare it byte for byte with a file. quoted and keyText build the string and key forms, and
 * Lines supplies the indentation and the "key = value" layout.
 */
#include "library/librarywriter.h"

#include <QLocale>
#include <algorithm>

namespace orv::engine {
namespace {

// A TOML basic string: quotes and backslashes escaped, control characters as escapes.
QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    // The string is walked as UTF-8 bytes; bytes of 0x80 and above are copied unchanged, so
    // characters beyond ASCII pass through intact.
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7f)
                out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    return out + '"';
}

// A key as a bare key where TOML allows one, else quoted.
QByteArray keyText(const QString &key)
{
    // Only ASCII letters, digits, '_' and '-' may stand bare; an empty key is written as "".
    const bool bare = !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-';
    });
    return bare ? key.toUtf8() : quoted(key);
}

class Lines
{
public:
    explicit Lines(QByteArray &out, const char *indent = "") : m_out(out), m_indent(indent) {}

    // Passing keep as true writes even an empty value; required keys such as name and master use
    // this.
    void text(const char *key, const QString &value, bool keep)
    {
        if (keep)
            line(key, quoted(value));
    }
    void text(const char *key, const QString &value) { text(key, value, !value.isEmpty()); }
    void line(const char *key, const QByteArray &value)
    {
        m_out += m_indent + QByteArray(key) + " = " + value + '\n';
    }

private:
    QByteArray &m_out;
    QByteArray m_indent;
};

QByteArray number(double value)
{
    // Whole numbers as integers; any other in its shortest form that reads back the same.
    if (value == double(qint64(value)))
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

const char *totalName(Total total)
{
    // None gives null, and the caller then leaves the key out; alignName does the same for Auto.
    switch (total) {
    case Total::Sum:
        return "sum";
    case Total::Count:
        return "count";
    case Total::Avg:
        return "avg";
    case Total::Min:
        return "min";
    case Total::Max:
        return "max";
    case Total::None:
        break;
    }
    return nullptr;
}

const char *alignName(Align align)
{
    switch (align) {
    case Align::Left:
        return "left";
    case Align::Center:
        return "center";
    case Align::Right:
        return "right";
    case Align::Auto:
        break;
    }
    return nullptr;
}

QByteArray parameterTable(QList<ParameterDefinition> parameters)
{
    // The reader's TOML tables order their keys by their bytes.
    std::sort(parameters.begin(), parameters.end(),
              [](const auto &a, const auto &b) { return a.name.toUtf8() < b.name.toUtf8(); });
    QByteArray out = "{ ";
    for (qsizetype i = 0; i < parameters.size(); ++i)
        out += (i ? ", " : "") + keyText(parameters[i].name) + " = " +
               quoted(parameters[i].defaultValue);
    return out + " }";
}

void writeReportKeys(QByteArray &out, const ReportDefinition &r)
{
    Lines l(out);
    l.text("name", r.name, true);
    l.text("title", r.title);
    l.text("subtitle", r.page.subtitle);
    l.text("datasource", r.dataSource);
    l.text("master", r.master, true);
    l.text("filter", r.filter);
    if (!r.sort.isEmpty()) {
        QByteArrayList items;
        for (const QString &s : r.sort)
            items << quoted(s);
        l.line("sort", '[' + items.join(", ") + ']');
    }
    if (!r.parameters.isEmpty())
        l.line("parameters", parameterTable(r.parameters));
    // Written only when it differs from a default ReportDefinition; margin_mm is compared with a
    // default PageDefinition in the same way.
    if (r.linesPerPage != ReportDefinition().linesPerPage)
        l.line("lines_per_page", QByteArray::number(r.linesPerPage));
    l.text("locale", r.locale);
    l.text("burst_mail", r.burstMail);
    const PageDefinition page;
    // Portrait is the unwritten default.
    if (r.page.landscape)
        l.line("orientation", quoted(QStringLiteral("landscape")));
    l.text("paper", r.page.paper);
    if (r.page.marginMm != page.marginMm)
        l.line("margin_mm", number(r.page.marginMm));
    if (r.page.banding)
        l.line("banding", "true");
}

void writeParts(QByteArray &out, const ReportDefinition &r)
{
    for (const JoinDefinition &j : r.joins) {
        out += "\n  [[report.join]]\n";
        Lines l(out, "  ");
        l.text("alias", j.alias, true);
        l.text("table", j.table, true);
        l.text("on", j.on, true);
        if (j.inner)
            l.line("type", quoted(QStringLiteral("inner")));
    }
    for (const ColumnDefinition &c : r.columns) {
        out += "\n  [[report.column]]\n";
        Lines l(out, "  ");
        l.text("field", c.field, true);
        l.text("name", c.name);
        l.text("heading", c.heading);
        if (c.width > 0)
            l.line("width", QByteArray::number(c.width));
        if (const char *align = alignName(c.align))
            l.line("align", quoted(QLatin1String(align)));
        if (const char *total = totalName(c.total))
            l.line("total", quoted(QLatin1String(total)));
        l.text("format", c.format);
        l.text("empty_text", c.emptyText);
    }
    for (const GroupDefinition &g : r.groups) {
        out += "\n  [[report.group]]\n";
        Lines l(out, "  ");
        l.text("field", g.field, true);
        l.text("header", g.header);
        if (g.newPage)
            l.line("new_page", "true");
        if (!g.subtotals)
            l.line("subtotals", "false");
    }
}

} // namespace

QByteArray writeLibrary(const QList<ReportDefinition> &reports)
{
    QByteArray out;
    for (const ReportDefinition &r : reports) {
        // A blank line separates each report from the one before it.
        if (!out.isEmpty())
            out += '\n';
        out += "[[report]]\n";
        writeReportKeys(out, r);
        writeParts(out, r);
    }
    return out;
}

bool holdsComments(QByteArrayView toml)
{
    // Strings are skipped whole: basic and literal, on one line or three-quoted.
    qsizetype i = 0;
    const qsizetype n = toml.size();
    while (i < n) {
        const char c = toml[i];
        // Any '#' outside a string counts, wherever it stands on its line.
        if (c == '#')
            return true;
        if (c != '"' && c != '\'') {
            ++i;
            continue;
        }
        // Three equal quotes open a multi-line string, which only three equal quotes close.
        const bool triple = i + 2 < n && toml[i + 1] == c && toml[i + 2] == c;
        const bool escapes = c == '"';
        i += triple ? 3 : 1;
        while (i < n) {
            // Only basic strings have escapes: the backslash and the byte after it are skipped, so
            // \" does not end the string.
            if (escapes && toml[i] == '\\') {
                i += 2;
            } else if (toml[i] == c &&
                       (!triple || (i + 2 < n && toml[i + 1] == c && toml[i + 2] == c))) {
                i += triple ? 3 : 1;
                break;
            } else if (!triple && toml[i] == '\n') {
                break; // not TOML; the reader says so
            } else {
                ++i;
            }
        }
    }
    // An unterminated string running to the end also ends here with false.
    return false;
}

} // namespace orv::engine
