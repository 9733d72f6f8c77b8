/*
 * Holds the new-report assistant's answers and decides when a step may be left. Setters store
 * answers, and a changed data source or table drops the answers that depended on it. next() checks
 * the current step with checkStep and, on the first two steps, asks the host for tables or columns
 * before moving on. finish() checks every step again and hands a NewReportRequest to the host; on
 * a refusal, stepOfHostFault asks the host again to find the step to fix.
 */
#include "newreportsteps.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace orv::engine::designer {
namespace {

bool listed(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// A data source is stored in the library as typed: a password in a server address would
// stand there in plain text.
bool holdsPassword(const QString &dataSource)
{
    // Only URL-shaped sources can hold a password; a file name or an ODBC name returns false here.
    if (!dataSource.contains(u"://"))
        return false;
    const QUrl url(dataSource);
    if (!url.password().isEmpty())
        return true;
    const QUrlQuery query(url);
    const auto items = query.queryItems();
    return std::any_of(items.begin(), items.end(), [](const auto &item) {
        return item.first.compare(u"password", Qt::CaseInsensitive) == 0;
    });
}

} // namespace

NewReportSteps::NewReportSteps(Host &host) : m_host(host) {}

void NewReportSteps::setDataSource(const QString &text)
{
    // Compared after trimming, so the same source typed with extra spaces keeps all later answers.
    if (text.trimmed() == m_dataSource)
        return;
    m_dataSource = text.trimmed();
    dropAnswersAfter(Step::DataSource);
}

void NewReportSteps::setLogin(const Login &login)
{
    m_login = login;
}

void NewReportSteps::setTable(const QString &table)
{
    // "orders" after "Orders" counts as no change, so the fields, group and totals stay.
    if (table.compare(m_table, Qt::CaseInsensitive) == 0)
        return;
    m_table = table;
    dropAnswersAfter(Step::Table);
}

void NewReportSteps::setFields(const QStringList &fields)
{
    m_fields.clear();
    for (const QString &field : fields) {
        // Only names among the table's columns are kept, case-insensitively, and of duplicates
        // only the first; with columns A,B and input B,X,b,A the result is B,A.
        if (listed(m_columns, field) && !listed(m_fields, field))
            m_fields << field;
    }
    // A total needs its field among the report's.
    m_totals.removeIf([this](const auto &total) { return !listed(m_fields, total.first); });
}

void NewReportSteps::moveField(int from, int to)
{
    if (from < 0 || from >= m_fields.size() || to < 0 || to >= m_fields.size())
        return;
    m_fields.move(from, to);
}

void NewReportSteps::setGroup(const QString &field)
{
    m_group = field;
}

void NewReportSteps::setTotal(const QString &field, Total total)
{
    // Any earlier total of the field goes first, so there is at most one per field, and
    // Total::None only removes.
    m_totals.removeIf(
        [&](const auto &t) { return t.first.compare(field, Qt::CaseInsensitive) == 0; });
    if (total != Total::None && listed(m_fields, field)) {
        // Kept in the fields' order, as the report's columns show them.
        m_totals << std::pair{field, total};
        // Sorted by the field's position in m_fields; with fields C,A a total set on A and then on
        // C ends up ordered C, A.
        std::sort(m_totals.begin(), m_totals.end(), [this](const auto &a, const auto &b) {
            return m_fields.indexOf(a.first) < m_fields.indexOf(b.first);
        });
    }
}

Total NewReportSteps::totalOf(const QString &field) const
{
    for (const auto &[name, total] : m_totals) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return total;
    }
    return Total::None;
}

QString NewReportSteps::suggestedName() const
{
    // Example: table "ORDERS" gives "Orders"; if "Orders" and "orders 2" are taken, the loop tries
    // "Orders 2" and returns "Orders 3".
    QString base = m_table.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("New Report");
    else
        base = base.left(1).toUpper() + base.mid(1).toLower();
    QStringList taken;
    for (const ReportDefinition &report : m_host.reports())
        taken << report.name;
    QString name = base;
    for (int n = 2; listed(taken, name); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    return name;
}

QString NewReportSteps::checkStep(Step step) const
{
    switch (step) {
    case Step::DataSource:
        if (m_dataSource.isEmpty())
            return QStringLiteral(
                "Name the data source: a SQLite file, an ODBC data source or a server address.");
        if (holdsPassword(m_dataSource))
            return QStringLiteral("The address holds a password, and the library would keep it "
                                  "in plain text. Type the password in the login box instead.");
        return {};
    case Step::Table:
        return m_table.isEmpty() ? QStringLiteral("Choose the report's table.") : QString();
    case Step::Fields:
        return m_fields.isEmpty() ? QStringLiteral("Choose at least one field.") : QString();
    case Step::Groups:
        // No group is allowed; a named group must be one of the table's columns.
        return m_group.isEmpty() || listed(m_columns, m_group)
                   ? QString()
                   : QStringLiteral("The table has no field '%1'.").arg(m_group);
    case Step::Totals:
        return {};
    case Step::Title: {
        const QString name = m_name.trimmed();
        if (name.isEmpty())
            return QStringLiteral("The report needs a name.");
        // Compared in any case, as the library's names are.
        for (const ReportDefinition &report : m_host.reports()) {
            if (report.name.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("The library has a report named '%1' already.")
                    .arg(report.name);
        }
        return {};
    }
    }
    return {};
}

bool NewReportSteps::fail(Step step, const QString &error)
{
    m_step = step;
    m_error = error;
    return false;
}

void NewReportSteps::dropAnswersAfter(Step step)
{
    // Relies on the enum's order: a change at DataSource clears the table list and choice and
    // everything after it, a change at Table clears the columns onward; title and name are always
    // kept.
    if (step < Step::Table) {
        m_tables.clear();
        m_table.clear();
    }
    if (step < Step::Fields) {
        m_columns.clear();
        m_fields.clear();
        m_group.clear();
        m_totals.clear();
    }
}

bool NewReportSteps::next()
{
    m_error.clear();
    // The step's own rules come before any call to the host, so an empty or password-holding
    // source never reaches it.
    if (const QString fault = checkStep(m_step); !fault.isEmpty())
        return fail(m_step, fault);
    QString error;
    switch (m_step) {
    case Step::DataSource: {
        const auto tables = m_host.tables(m_dataSource, m_login, &error);
        if (!tables)
            return fail(Step::DataSource, error);
        if (tables->isEmpty())
            return fail(Step::DataSource, QStringLiteral("The data source has no tables."));
        m_tables = *tables;
        // A previous table that the new source lacks is cleared through setTable, which also drops
        // the columns, fields, group and totals.
        if (!listed(m_tables, m_table))
            setTable(QString());
        m_step = Step::Table;
        return true;
    }
    case Step::Table: {
        const auto columns = m_host.columns(m_dataSource, m_login, m_table, &error);
        if (!columns)
            return fail(Step::Table, error);
        // Fields are reset to all columns only when the columns differ, so leaving the same table
        // again keeps the earlier choice, order and totals.
        if (*columns != m_columns) {
            m_columns = *columns;
            m_fields = m_columns;
            m_group.clear();
            m_totals.clear();
        }
        m_step = Step::Fields;
        return true;
    }
    case Step::Fields:
        m_step = Step::Groups;
        return true;
    case Step::Groups:
        m_step = Step::Totals;
        return true;
    case Step::Totals:
        // A name is suggested only while none is set, so a typed name survives going back and
        // forth.
        if (m_name.trimmed().isEmpty())
            m_name = suggestedName();
        m_step = Step::Title;
        return true;
    case Step::Title:
        // The last step has no next; only finish() leaves it.
        return false;
    }
    return false;
}

void NewReportSteps::back()
{
    m_error.clear();
    // Going back checks nothing and keeps every answer.
    if (m_step != Step::DataSource)
        m_step = Step(int(m_step) - 1);
}

std::optional<ReportDefinition> NewReportSteps::finish()
{
    m_error.clear();
    // Every step again: a caller may finish from a state the steps never passed through.
    for (int s = 0; s < kStepCount; ++s) {
        if (const QString fault = checkStep(Step(s)); !fault.isEmpty()) {
            fail(Step(s), fault);
            return std::nullopt;
        }
    }
    NewReportRequest request;
    request.name = m_name.trimmed();
    request.dataSource = m_dataSource;
    request.table = m_table;
    request.fields = m_fields;
    request.group = m_group;
    request.totals = m_totals;
    request.title = m_title.trimmed();
    NewReportResult made = m_host.makeNewReport(request, m_login);
    if (!made.report) {
        // The host's error is shown on the step found by asking the host again.
        fail(stepOfHostFault(), made.error);
        return std::nullopt;
    }
    return made.report;
}

NewReportSteps::Step NewReportSteps::stepOfHostFault() const
{
    // The host's messages are not used; only which check fails matters. If a table vanished from
    // the source this gives Table, and if everything is still there it gives Title.
    QString ignored;
    const auto tables = m_host.tables(m_dataSource, m_login, &ignored);
    if (!tables)
        return Step::DataSource;
    if (!listed(*tables, m_table))
        return Step::Table;
    const auto columns = m_host.columns(m_dataSource, m_login, m_table, &ignored);
    if (!columns)
        return Step::Table;
    for (const QString &field : m_fields) {
        if (!listed(*columns, field))
            return Step::Fields;
    }
    if (!m_group.isEmpty() && !listed(*columns, m_group))
        return Step::Groups;
    return Step::Title;
}

} // namespace orv::engine::designer
