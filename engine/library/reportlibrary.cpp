/*
 * Reads a report library from TOML text into ReportDefinitions and finds its reports by name. load
 * reads the file under a size cap and passes its text to loadFromText, which parses it with toml++
 * and hands each [[report]] table to readReport. readReport and its helpers for joins, columns,
 * groups, page keys, lists, parameters and the locale check each value as they read it, and throw
 * a LibraryFault at the node's position on the first bad one. loadFromText turns that fault, or a
 * parse error, into a message that gives the line and column.
 */
#include "reportlibrary.h"

#include "layout/valueformat.h"
#include "messagefit.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <string_view>
#include <toml++/toml.h>

namespace orv::engine {
namespace {

// Library faults carry a position so that a hand-written file can be mended.
struct LibraryFault
{
    // The start of the offending node or key; loadFromText reports its line and column.
    toml::source_position where;
    QString message;
};

QString fromStd(std::string_view s)
{
    // toml++ holds strings as UTF-8 bytes, so they are decoded as UTF-8 with the view's explicit
    // length and need no terminating null.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every require helper ends in this throw, so none of them needs a return after it.
[[noreturn]] void fault(const toml::node &node, const QString &message)
{
    throw LibraryFault{node.source().begin, message};
}

QString requireString(const toml::node &node, const QString &key)
{
    if (const auto *s = node.as_string())
        return fromStd(s->get());
    fault(node, QStringLiteral("'%1' must be a text").arg(key));
}

int requireInt(const toml::node &node, const QString &key, int low, int high)
{
    const auto *i = node.as_integer();
    if (!i || i->get() < low || i->get() > high)
        fault(node, QStringLiteral("'%1' must be a whole number from %2 to %3")
                        .arg(key)
                        .arg(low)
                        .arg(high));
    return int(i->get());
}

// The text is trimmed and lowercased, then matched against the choices in order. A match returns
// early, so names holds every choice only when none matched, and the fault lists them all, for
// example "'align' must be one of left, center, right".
template <typename Enum>
Enum requireChoice(const toml::node &node, const QString &key,
                   std::initializer_list<std::pair<const char *, Enum>> choices)
{
    const QString text = requireString(node, key).trimmed().toLower();
    QStringList names;
    for (const auto &[name, value] : choices) {
        if (text == QLatin1String(name))
            return value;
        names << QLatin1String(name);
    }
    fault(node, QStringLiteral("'%1' must be one of %2").arg(key, names.join(u", ")));
}

const toml::table &requireTable(const toml::node &node, const QString &what)
{
    if (const auto *t = node.as_table())
        return *t;
    fault(node, QStringLiteral("%1 must be a table").arg(what));
}

// Called before any value of the table is read, so a misspelt key is reported at the key's own
// position ahead of any bad value. Keys are compared with exact case.
void rejectUnknownKeys(const toml::table &table, std::initializer_list<const char *> known,
                       const QString &where)
{
    for (const auto &[key, node] : table) {
        bool ok = false;
        for (const char *k : known)
            ok = ok || key.str() == k;
        if (!ok)
            throw LibraryFault{
                key.source().begin,
                QStringLiteral("unknown key '%1' in %2").arg(fromStd(key.str()), where)};
    }
}

JoinDefinition readJoin(const toml::table &t)
{
    rejectUnknownKeys(t, {"alias", "table", "on", "type"}, QStringLiteral("a join"));
    JoinDefinition join;
    // Keys are taken in the table's order. Each key here is known after rejectUnknownKeys, and a
    // TOML table cannot hold the same key twice.
    for (const auto &[key, node] : t) {
        const std::string_view k = key.str();
        if (k == "alias")
            join.alias = requireString(node, QStringLiteral("alias")).trimmed();
        else if (k == "table")
            join.table = requireString(node, QStringLiteral("table")).trimmed();
        else if (k == "on")
            join.on = requireString(node, QStringLiteral("on"));
        else if (k == "type")
            join.inner = requireChoice<bool>(node, QStringLiteral("type"),
                                             {{"left", false}, {"inner", true}});
    }
    // The condition is kept exactly as written, but a blank one counts as missing. Alias and table
    // were already trimmed.
    if (join.alias.isEmpty() || join.table.isEmpty() || join.on.trimmed().isEmpty())
        fault(t, QStringLiteral("a join needs alias, table and on"));
    // A ten-character alias passes; an eleven-character one, or any alias with a dot, faults.
    if (join.alias.size() > 10 || join.alias.contains(u'.'))
        fault(t, QStringLiteral("join alias '%1': at most 10 characters, no dot").arg(join.alias));
    return join;
}

bool requireBool(const toml::node &node, const QString &key)
{
    if (const auto *b = node.as_boolean())
        return b->get();
    fault(node, QStringLiteral("'%1' must be true or false").arg(key));
}

GroupDefinition readGroup(const toml::table &t)
{
    rejectUnknownKeys(t, {"field", "header", "new_page", "subtotals"}, QStringLiteral("a group"));
    GroupDefinition group;
    for (const auto &[key, node] : t) {
        const std::string_view k = key.str();
        if (k == "field")
            group.field = requireString(node, QStringLiteral("field")).trimmed();
        else if (k == "header")
            group.header = requireString(node, QStringLiteral("header"));
        else if (k == "new_page")
            group.newPage = requireBool(node, QStringLiteral("new_page"));
        else if (k == "subtotals")
            group.subtotals = requireBool(node, QStringLiteral("subtotals"));
    }
    // Keys that are left out keep their defaults, such as subtotals true and newPage false; only
    // the field is required.
    if (group.field.isEmpty())
        fault(t, QStringLiteral("a group needs a field"));
    return group;
}

ColumnDefinition readColumn(const toml::table &t)
{
    rejectUnknownKeys(
        t, {"field", "name", "heading", "width", "align", "total", "format", "empty_text"},
        QStringLiteral("a column"));
    ColumnDefinition column;
    for (const auto &[key, node] : t) {
        const std::string_view k = key.str();
        if (k == "field")
            column.field = requireString(node, QStringLiteral("field")).trimmed();
        else if (k == "name")
            column.name = requireString(node, QStringLiteral("name")).trimmed();
        else if (k == "heading")
            column.heading = requireString(node, QStringLiteral("heading"));
        else if (k == "width")
            column.width = requireInt(node, QStringLiteral("width"), 1, kMaxColumnWidth);
        else if (k == "align")
            column.align = requireChoice<Align>(
                node, QStringLiteral("align"),
                {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
        else if (k == "total")
            column.total = requireChoice<Total>(node, QStringLiteral("total"),
                                                {{"sum", Total::Sum},
                                                 {"count", Total::Count},
                                                 {"avg", Total::Avg},
                                                 {"min", Total::Min},
                                                 {"max", Total::Max}});
        else if (k == "format") {
            column.format = requireString(node, QStringLiteral("format"));
            // ValueFormat::check gives a reason when it refuses a format, and the fault is placed
            // at the format's value.
            if (const auto why = ValueFormat::check(column.format))
                fault(node, QStringLiteral("'format': %1").arg(*why));
        } else if (k == "empty_text")
            column.emptyText = requireString(node, QStringLiteral("empty_text"));
    }
    if (column.field.isEmpty())
        fault(t, QStringLiteral("a column needs a field"));
    return column;
}

// The keys of a report that shape its printed page; false for any other key.
bool readPageKey(std::string_view k, const toml::node &node, PageDefinition &page)
{
    if (k == "subtitle") {
        page.subtitle = requireString(node, QStringLiteral("subtitle"));
    } else if (k == "orientation") {
        page.landscape = requireChoice<bool>(node, QStringLiteral("orientation"),
                                             {{"portrait", false}, {"landscape", true}});
    } else if (k == "paper") {
        page.paper = requireChoice<QString>(node, QStringLiteral("paper"),
                                            {{"a4", QStringLiteral("A4")},
                                             {"letter", QStringLiteral("Letter")},
                                             {"legal", QStringLiteral("Legal")}});
    } else if (k == "margin_mm") {
        // Whole or not; a margin past 50 mm leaves too little of an A5 page.
        const std::optional<double> mm = node.value<double>();
        // The negated range test also refuses NaN, for which every comparison is false.
        if (!mm || !(*mm >= 0 && *mm <= 50))
            fault(node, QStringLiteral("'margin_mm' must be a number from 0 to 50"));
        page.marginMm = *mm;
    } else if (k == "banding") {
        const auto *b = node.as_boolean();
        if (!b)
            fault(node, QStringLiteral("'banding' must be true or false"));
        page.banding = b->get();
    } else {
        // False lets readReport try its other keys on the same name.
        return false;
    }
    return true;
}

void readSort(const toml::node &node, QStringList &sort)
{
    // A single text becomes a one-item list. Each array item must itself be a text, or the fault
    // points at that item.
    if (node.is_string()) {
        sort << requireString(node, QStringLiteral("sort"));
    } else if (const auto *a = node.as_array()) {
        for (const auto &item : *a)
            sort << requireString(item, QStringLiteral("sort"));
    } else {
        fault(node, QStringLiteral("'sort' must be a text or a list of texts"));
    }
}

// The defaults of the report's parameters: texts, or numbers kept as their text.
void readParameters(const toml::node &node, QList<ParameterDefinition> &parameters)
{
    // Parameters are appended in the table's iteration order, which is the order of their names.
    // Booleans, dates, arrays and tables are refused as defaults.
    for (const auto &[pkey, pnode] : requireTable(node, QStringLiteral("'parameters'"))) {
        QString value;
        if (const auto *s = pnode.as_string())
            value = fromStd(s->get());
        else if (const auto *i = pnode.as_integer())
            value = QString::number(i->get());
        else if (const auto *f = pnode.as_floating_point())
            value = QString::number(f->get(), 'g', 15);
        else
            fault(pnode, QStringLiteral("a parameter's default must be a text or a number"));
        parameters.append({fromStd(pkey.str()), value});
    }
}

QString readLocale(const toml::node &node)
{
    // "C" is allowed by name. Any other name that QLocale maps to the C locale faults, so "de_DE"
    // passes and an unknown name fails. The name is kept as written (trimmed), not as QLocale
    // would normalize it.
    const QString locale = requireString(node, QStringLiteral("locale")).trimmed();
    // QLocale takes any name and falls back to C; a misspelt name must not.
    if (!locale.isEmpty() && locale != QLatin1String("C") && QLocale(locale) == QLocale::c())
        fault(node, QStringLiteral("'locale': %1 is not a known locale, such as en_US "
                                   "or de_DE")
                        .arg(locale));
    return locale;
}

// The keys of a report that hold lists (sort, parameters, joins, groups, columns); false
// for any other key.
bool readListKey(std::string_view k, const toml::node &node, ReportDefinition &report)
{
    if (k == "sort") {
        readSort(node, report.sort);
    } else if (k == "parameters") {
        readParameters(node, report.parameters);
    } else if (k == "join") {
        // Any array passes here, an inline array of tables included; each item must then be a
        // table, or requireTable faults at that item.
        const auto *a = node.as_array();
        if (!a)
            fault(node, QStringLiteral("'join' must be written as [[report.join]]"));
        for (const auto &item : *a)
            report.joins << readJoin(requireTable(item, QStringLiteral("a join")));
    } else if (k == "group") {
        const auto *a = node.as_array();
        if (!a)
            fault(node, QStringLiteral("'group' must be written as [[report.group]]"));
        for (const auto &item : *a)
            report.groups << readGroup(requireTable(item, QStringLiteral("a group")));
    } else if (k == "column") {
        const auto *a = node.as_array();
        if (!a)
            fault(node, QStringLiteral("'column' must be written as [[report.column]]"));
        for (const auto &item : *a)
            report.columns << readColumn(requireTable(item, QStringLiteral("a column")));
    } else {
        // rejectUnknownKeys has already refused any other key, so readReport ignores this result.
        return false;
    }
    return true;
}

// What a report must have once all its keys are read: a name, a master table and join
// aliases that differ.
void checkReport(const toml::table &t, const ReportDefinition &report)
{
    // The checks run in a fixed order (name, master table, join aliases, burst_mail), so a report
    // that breaks several rules shows only the first.
    if (report.name.isEmpty())
        fault(t, QStringLiteral("a report needs a name"));
    if (report.master.isEmpty())
        fault(t, QStringLiteral("report '%1' needs a master table").arg(report.name));
    QSet<QString> aliases;
    for (const JoinDefinition &join : report.joins) {
        // Aliases are compared lowercased, so "c" and "C" clash.
        if (aliases.contains(join.alias.toLower()))
            fault(
                t,
                QStringLiteral("report '%1': join alias '%2' twice").arg(report.name, join.alias));
        aliases.insert(join.alias.toLower());
    }
    // The address belongs to the outermost group: without one there is no file to send.
    if (!report.burstMail.isEmpty() && report.groups.isEmpty())
        fault(t,
              QStringLiteral("report '%1': burst_mail needs a [[report.group]]").arg(report.name));
}

ReportDefinition readReport(const toml::table &t)
{
    rejectUnknownKeys(t,
                      {"name", "title", "datasource", "master", "filter", "sort", "parameters",
                       "lines_per_page", "join", "column", "subtitle", "orientation", "paper",
                       "margin_mm", "banding", "group", "locale", "burst_mail"},
                      QStringLiteral("a report"));
    ReportDefinition report;
    // Keys may come in any order. Any check that needs more than one key waits for checkReport,
    // after the loop.
    for (const auto &[key, node] : t) {
        const std::string_view k = key.str();
        if (k == "name") {
            report.name = requireString(node, QStringLiteral("name")).trimmed();
        } else if (k == "title") {
            report.title = requireString(node, QStringLiteral("title"));
        } else if (k == "datasource") {
            report.dataSource = requireString(node, QStringLiteral("datasource")).trimmed();
        } else if (k == "master") {
            report.master = requireString(node, QStringLiteral("master")).trimmed();
        } else if (k == "filter") {
            report.filter = requireString(node, QStringLiteral("filter"));
        } else if (readPageKey(k, node, report.page)) {
        } else if (k == "lines_per_page") {
            report.linesPerPage = requireInt(node, QStringLiteral("lines_per_page"), 10, 10000);
        } else if (k == "locale") {
            report.locale = readLocale(node);
        } else if (k == "burst_mail") {
            report.burstMail = requireString(node, QStringLiteral("burst_mail")).trimmed();
        } else {
            // Reached only by the list keys, since every unknown key was refused above.
            readListKey(k, node, report);
        }
    }
    checkReport(t, report);
    return report;
}

} // namespace

ReportLibrary::LoadResult ReportLibrary::load(const QString &path, const QString &shownName)
{
    // Emptied first, so any failure, even one before parsing, leaves no reports from an earlier
    // load.
    m_reports.clear();
    const auto tooLarge = [&] {
        // The shift divides the byte limit by 1048576, rounding down. The name's %1 is added only
        // after the size is filled in, so it is left for fitPaths to fill.
        const QString pattern = QStringLiteral("Report library larger than %1 MiB, not read: ")
                                    .arg(kMaxFileSize >> 20) +
                                QStringLiteral("%1");
        return LoadResult{
            false, fitPaths(pattern, {shownName.isEmpty() ? path : shownName}, kErrorInfoBytes)};
    };
    // The reason whole, the file's name shortened in the middle if the two do not fit.
    const auto unreadable = [&](const QFile &file) {
        // The reason's UTF-8 size is taken off the kErrorInfoBytes budget before the prefix is
        // fitted, so only the prefix is shortened.
        const QString reason = QStringLiteral(": ") + file.errorString();
        return LoadResult{false, fitPaths(QStringLiteral("Cannot read the library %1"),
                                          {shownName.isEmpty() ? path : shownName},
                                          kErrorInfoBytes - int(reason.toUtf8().size())) +
                                     reason};
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file);
    // The size first, so that a huge file is never read; then at most one byte past the
    // limit, so that a file that grows meanwhile (or one whose size the file system does
    // not tell) is refused as well.
    if (file.size() > kMaxFileSize)
        return tooLarge();
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    while (bytes.size() <= kMaxFileSize) {
        const QByteArray chunk =
            file.read(std::min<qint64>(1 << 20, kMaxFileSize + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > kMaxFileSize)
        return tooLarge();
    // Checked after the size, so a read error that cut the file short is not taken for a short
    // file.
    if (file.error() != QFileDevice::NoError)
        return unreadable(file);
    // The shown name, when one is given, is what any later message cites.
    return loadFromText(QString::fromUtf8(bytes), shownName.isEmpty() ? path : shownName);
}

ReportLibrary::LoadResult ReportLibrary::loadFromText(const QString &text,
                                                      const QString &sourceName)
{
    // Cleared here too, because loadFromText can be called without load.
    m_reports.clear();
    // toml++ parses UTF-8 bytes, so the text is encoded again; a fault's line and column refer to
    // this text.
    const QByteArray bytes = text.toUtf8();
    QString reportName; // of the report being read
    // Where first, then what, then which report of which file: a cut at the end of the
    // caller's buffer loses the least useful words.
    const auto at = [&](const toml::source_position &p, const QString &message) {
        const QString report = QStringLiteral("report '%1'").arg(reportName);
        // The report is named only when it is known and not already in the message. For example,
        // checkReport's "report 'Sales' needs a master table" is followed by just " (lib.toml)",
        // not by " (report 'Sales' of lib.toml)".
        const QString which = reportName.isEmpty() || message.contains(report)
                                  ? QStringLiteral(" (%1)")
                                  : QStringLiteral(" (") + report + QStringLiteral(" of %1)");
        return LoadResult{
            false,
            fitPaths(
                QStringLiteral("Line %1, column %2: %3").arg(p.line).arg(p.column).arg(message) +
                    which,
                {sourceName}, kRunMessageBytes),
            int(p.line), int(p.column)};
    };
    try {
        const toml::table root = toml::parse(
            std::string_view(bytes.constData(), size_t(bytes.size())), sourceName.toStdString());
        rejectUnknownKeys(root, {"report"}, QStringLiteral("the library"));
        if (const auto *node = root.get("report")) {
            const auto *a = node->as_array();
            if (!a)
                fault(*node, QStringLiteral("reports must be written as [[report]]"));
            QSet<QString> names;
            for (const auto &item : *a) {
                // The name is read before readReport, so that a fault inside the report can say
                // which report it was in. It is cleared first, so a report with no readable name
                // does not inherit the previous report's name.
                reportName.clear();
                if (const auto *name = item.as_table() ? item.as_table()->get("name") : nullptr;
                    name && name->as_string())
                    reportName = fromStd(name->as_string()->get()).trimmed();
                ReportDefinition report =
                    readReport(requireTable(item, QStringLiteral("a report")));
                // Report names must differ regardless of case: a second "Sales" or "SALES" faults
                // at its own table.
                if (names.contains(report.name.toLower()))
                    fault(item, QStringLiteral("report '%1' twice").arg(report.name));
                names.insert(report.name.toLower());
                m_reports << report;
            }
        }
    } catch (const toml::parse_error &e) {
        // Reports read before the fault are dropped, so a failed load leaves none.
        m_reports.clear();
        return at(e.source().begin, fromStd(e.description()));
    } catch (const LibraryFault &f) {
        m_reports.clear();
        return at(f.where, f.message);
    }
    // A library with no report key loads successfully with no reports.
    return {true, {}};
}

std::optional<ReportDefinition> ReportLibrary::find(const QString &name) const
{
    // Trimmed and compared without case, as at load, where names were made unique; so at most one
    // report matches, and the caller gets a copy of it.
    const QString wanted = name.trimmed();
    for (const ReportDefinition &report : m_reports) {
        if (report.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return report;
    }
    return std::nullopt;
}

} // namespace orv::engine
