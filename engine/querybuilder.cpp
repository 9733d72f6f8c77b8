#include "querybuilder.h"

#include "datasource.h"

#include <memory>

namespace orv::engine {
namespace {

// The master table's alias in the SQL; join aliases are at most 10 characters without a
// leading underscore clash in practice, and a report alias equal to it is refused below.
const QString kMasterAlias = QStringLiteral("_master");

DeclaredType computedType(expr::ValueType type)
{
    switch (type) {
    case expr::ValueType::Number:
        return DeclaredType::Real;
    case expr::ValueType::Text:
        return DeclaredType::Text;
    case expr::ValueType::Date:
        return DeclaredType::Date;
    case expr::ValueType::Bool:
        return DeclaredType::Logical;
    case expr::ValueType::Unknown:
        break;
    }
    return DeclaredType::Unknown;
}

std::optional<QString> findColumn(const QStringList &columns, const QString &name)
{
    for (const QString &c : columns) {
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

class Resolver
{
public:
    // joinsVisible: how many joins a condition may name (an ON clause sees the joins
    // before it and its own).
    Resolver(const ReportDefinition &report, const ReportSchema &schema, int joinsVisible)
        : m_report(report), m_schema(schema), m_joinsVisible(joinsVisible)
    {
    }

    std::optional<orv::expr::ResolvedField> operator()(const QString &alias,
                                                       const QString &name) const
    {
        // nullable: a left join's columns are null where it found no row, whatever they
        // declare.
        const auto field = [this](const QString &alias, const QString &column,
                                  const TableColumns &table, bool nullable) {
            return orv::expr::ResolvedField{
                m_schema.dialect->quoteIdentifier(alias) + QLatin1Char('.') +
                    m_schema.dialect->quoteIdentifier(column),
                table.text.contains(column), !nullable && table.notNull.contains(column)};
        };
        const auto joinField = [&](int j, const QString &column) {
            const JoinDefinition &join = m_report.joins.at(j);
            return field(join.alias, column, m_schema.joinColumns.at(j), !join.inner);
        };
        if (alias.isEmpty() || alias.compare(m_schema.master, Qt::CaseInsensitive) == 0) {
            if (const auto c = findColumn(m_schema.masterColumns.names, name))
                return field(kMasterAlias, *c, m_schema.masterColumns, false);
            if (!alias.isEmpty())
                return std::nullopt;
            // A bare name that the master lacks: the first join that has it.
            for (int j = 0; j < m_joinsVisible; ++j) {
                if (const auto c = findColumn(m_schema.joinColumns.at(j).names, name))
                    return joinField(j, *c);
            }
            return std::nullopt;
        }
        for (int j = 0; j < m_joinsVisible; ++j) {
            if (m_report.joins.at(j).alias.compare(alias, Qt::CaseInsensitive) != 0)
                continue;
            if (const auto c = findColumn(m_schema.joinColumns.at(j).names, name))
                return joinField(j, *c);
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    const ReportDefinition &m_report;
    const ReportSchema &m_schema;
    int m_joinsVisible;
};

QString describe(const QString &what, const orv::expr::CompileError &error)
{
    if (error.position > 0)
        return QStringLiteral("%1, position %2: %3")
            .arg(what)
            .arg(error.position)
            .arg(error.message);
    return QStringLiteral("%1: %2").arg(what, error.message);
}

// Builds the query of one report a clause at a time. Each step returns false with the
// result's error set; the binds of each clause are kept apart and joined in the order their
// clauses appear in the SQL.
class QueryAssembler
{
public:
    QueryAssembler(const ReportDefinition &report, const ReportSchema &schema,
                   const ParameterLookup &parameters, QueryResult &result)
        : m_report(report), m_schema(schema), m_parameters(parameters), m_result(result),
          m_dialect(*schema.dialect), m_all(report, schema, int(report.joins.size()))
    {
    }

    bool checkAliases()
    {
        for (int j = 0; j < int(m_report.joins.size()); ++j) {
            const QString &alias = m_report.joins.at(j).alias;
            if (alias.compare(kMasterAlias, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("The join alias %1 is reserved").arg(alias),
                            ReportPlace::Part::Join, j);
        }
        return true;
    }

    // The report's columns, or every column of the master table when it names none.
    bool selectColumns()
    {
        m_result.columns = m_report.columns;
        if (m_result.columns.isEmpty()) {
            for (const QString &c : m_schema.masterColumns.names) {
                ColumnDefinition column;
                column.field = c;
                m_result.columns << column;
            }
        }
        for (int c = 0; c < int(m_result.columns.size()); ++c) {
            const ColumnDefinition &column = m_result.columns.at(c);
            const expr::CompileResult compiled =
                expr::compileExpression(column.field, m_all, m_parameters, m_dialect);
            if (!compiled.ok)
                return fail(describe(QStringLiteral("Column %1").arg(column.field), compiled.error),
                            ReportPlace::Part::Column, c);
            m_select << compiled.compiled.sql;
            m_selectBinds << compiled.compiled.binds;
            m_result.computedTypes << computedType(compiled.compiled.type);
        }
        return true;
    }

    // FROM the master and its joins; an ON clause sees the joins before it and its own.
    bool joinTables()
    {
        m_from = quoteTableName(m_schema.master) + QStringLiteral(" AS ") +
                 m_dialect.quoteIdentifier(kMasterAlias);
        for (int j = 0; j < int(m_report.joins.size()); ++j) {
            const JoinDefinition &join = m_report.joins.at(j);
            const Resolver visible(m_report, m_schema, j + 1);
            const expr::CompileResult on =
                expr::compileFilter(join.on, visible, m_parameters, m_dialect);
            if (!on.ok)
                return fail(describe(QStringLiteral("Join %1").arg(join.alias), on.error),
                            ReportPlace::Part::Join, j);
            if (on.compiled.sql.isEmpty())
                return fail(QStringLiteral("Join %1 has no condition").arg(join.alias),
                            ReportPlace::Part::Join, j);
            m_from +=
                (join.inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
                quoteTableName(m_schema.joinTables.at(j)) + QStringLiteral(" AS ") +
                m_dialect.quoteIdentifier(join.alias) + QStringLiteral(" ON (") + on.compiled.sql +
                QLatin1Char(')');
            m_fromBinds << on.compiled.binds;
        }
        return true;
    }

    bool filterRows(const QStringList &filters)
    {
        for (const QString &filter : filters) {
            const expr::CompileResult compiled =
                expr::compileFilter(filter, m_all, m_parameters, m_dialect);
            if (!compiled.ok)
                return fail(describe(QStringLiteral("Filter"), compiled.error),
                            ReportPlace::Part::Filter, 0);
            if (compiled.compiled.sql.isEmpty())
                continue;
            m_where << u'(' + compiled.compiled.sql + QLatin1Char(')');
            m_whereBinds << compiled.compiled.binds;
        }
        return true;
    }

    // Groups: their values after the columns, and the rows sorted by them first; then the
    // report's own sort.
    bool orderRows(const QVariant *outermostGroup)
    {
        m_result.groups = m_report.groups;
        for (int g = 0; g < int(m_report.groups.size()); ++g) {
            QString sql;
            QVariantList binds;
            bool text = false;
            if (!orderEntry(m_report.groups.at(g).field, QStringLiteral("Group %1"), &sql, &binds,
                            &text)) {
                m_result.place = {ReportPlace::Part::Group, g};
                return false;
            }
            m_select << sql;
            m_selectBinds << binds;
            if (outermostGroup && g == 0)
                keepGroup(sql, binds, text, *outermostGroup);
        }
        for (int s = 0; s < int(m_report.sort.size()); ++s) {
            if (!orderEntry(m_report.sort.at(s), QStringLiteral("Sort %1"), nullptr, nullptr)) {
                m_result.place = {ReportPlace::Part::Sort, s};
                return false;
            }
        }
        return true;
    }

    void finish()
    {
        m_result.sql = QStringLiteral("SELECT ") + m_select.join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM ") + m_from;
        if (!m_where.isEmpty())
            m_result.sql += QStringLiteral(" WHERE ") + m_where.join(QStringLiteral(" AND "));
        if (!m_order.isEmpty())
            m_result.sql += QStringLiteral(" ORDER BY ") + m_order.join(QStringLiteral(", "));
        m_result.binds = m_selectBinds + m_fromBinds + m_whereBinds + m_orderBinds;
        m_result.ok = true;
    }

private:
    bool fail(const QString &error, ReportPlace::Part part = ReportPlace::Part::None,
              int index = -1)
    {
        m_result.error = error;
        m_result.place = {part, index};
        return false;
    }

    QString quoteTableName(const QString &table) const
    {
        QStringList parts;
        for (const QString &part : table.split(u'.'))
            parts << m_dialect.quoteIdentifier(part);
        return parts.join(u'.');
    }

    // The rows of one group value. Texts compare as they sort, by code point, so that a
    // server whose collation ignores letter case does not put a row in two groups' files.
    void keepGroup(const QString &sql, const QVariantList &binds, bool text, const QVariant &value)
    {
        if (value.isNull()) {
            m_where << u'(' + sql + QStringLiteral(" IS NULL)");
            m_whereBinds << binds;
            return;
        }
        // The collation on the left decides the comparison; the placeholder stays bare so
        // that the server takes its type from the other side.
        const QString key =
            text ? m_dialect.pattern(data::Fn::TextOrder).replace(QStringLiteral("%1"), sql) : sql;
        m_where << u'(' + key + QStringLiteral(" = ?)");
        m_whereBinds << binds << value;
    }

    // One ORDER BY entry: a field or an expression, optionally followed by ASC or DESC.
    // select, when given, receives the entry's value for the SELECT list, and isText
    // whether it is a text.
    bool orderEntry(const QString &entry, const QString &what, QString *select, QVariantList *binds,
                    bool *isText = nullptr)
    {
        const SortTerm term = splitSortTerm(entry);
        const QString &text = term.text;
        const QString &direction = term.direction;
        const expr::CompileResult compiled =
            expr::compileExpression(text, m_all, m_parameters, m_dialect);
        if (!compiled.ok)
            return fail(describe(what.arg(text), compiled.error));
        // Texts sort by code point on every source, as SQLite sorts them.
        QString key = compiled.compiled.sql;
        if (compiled.compiled.text)
            key = m_dialect.pattern(data::Fn::TextOrder).replace(QStringLiteral("%1"), key);
        // Where nulls sort matters only for a key that may be null; a source may sort a
        // NOT NULL key by its index only without the clause.
        m_order << key + direction +
                       (compiled.compiled.neverNull
                            ? QString()
                            : m_dialect.nullsOrder(direction.compare(QStringLiteral(" DESC"),
                                                                     Qt::CaseInsensitive) == 0));
        m_orderBinds << compiled.compiled.binds;
        if (select) {
            *select = compiled.compiled.sql;
            *binds = compiled.compiled.binds;
        }
        if (isText)
            *isText = compiled.compiled.text;
        return true;
    }

    const ReportDefinition &m_report;
    const ReportSchema &m_schema;
    const ParameterLookup &m_parameters;
    QueryResult &m_result;
    const data::SqlDialect &m_dialect;
    const Resolver m_all;
    QStringList m_select;
    QVariantList m_selectBinds;
    QString m_from;
    QVariantList m_fromBinds;
    QStringList m_where;
    QVariantList m_whereBinds;
    QStringList m_order;
    QVariantList m_orderBinds;
};

} // namespace

SortTerm splitSortTerm(const QString &term)
{
    SortTerm split;
    split.text = term.trimmed();
    split.offset = int(term.indexOf(split.text));
    for (const QString &word : {QStringLiteral(" DESC"), QStringLiteral(" ASC")}) {
        if (split.text.endsWith(word, Qt::CaseInsensitive)) {
            split.direction = word;
            split.text.chop(word.size());
            split.text = split.text.trimmed();
            break;
        }
    }
    return split;
}

expr::FieldResolver reportFields(const ReportDefinition &report, const ReportSchema &schema)
{
    struct Held
    {
        ReportDefinition report;
        ReportSchema schema;
    };
    const auto held = std::make_shared<const Held>(Held{report, schema});
    return [held](const QString &alias, const QString &name) {
        return Resolver(held->report, held->schema, int(held->report.joins.size()))(alias, name);
    };
}

SchemaResult readSchema(Connection &connection, const QString &master,
                        const QStringList &joinTables)
{
    SchemaResult result;
    result.schema.dialect = &connection.dialect();
    result.schema.master = connection.catalogName(master);
    QString error;
    const TableColumns *masterColumns = connection.tableColumns(master, &error);
    if (!masterColumns) {
        result.error = QStringLiteral("Table %1 cannot be read: %2").arg(master, error);
        result.place = {ReportPlace::Part::Master, -1};
        return result;
    }
    result.schema.masterColumns = *masterColumns;
    for (int j = 0; j < int(joinTables.size()); ++j) {
        const QString &table = joinTables.at(j);
        const TableColumns *columns = connection.tableColumns(table, &error);
        if (!columns) {
            result.error = QStringLiteral("Table %1 cannot be read: %2").arg(table, error);
            result.place = {ReportPlace::Part::Join, j};
            return result;
        }
        result.schema.joinTables << connection.catalogName(table);
        result.schema.joinColumns << *columns;
    }
    result.ok = true;
    return result;
}

QueryResult buildQuery(const ReportDefinition &report, const ReportSchema &schema,
                       const QStringList &filters, const ParameterLookup &parameters,
                       const QVariant *outermostGroup)
{
    QueryResult result;
    QueryAssembler assembler(report, schema, parameters, result);
    if (assembler.checkAliases() && assembler.selectColumns() && assembler.joinTables() &&
        assembler.filterRows(filters) && assembler.orderRows(outermostGroup))
        assembler.finish();
    return result;
}

} // namespace orv::engine
