#include "querybuilder.h"

#include "datasource.h"

#include <expression.h>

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

} // namespace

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
        return result;
    }
    result.schema.masterColumns = *masterColumns;
    for (const QString &table : joinTables) {
        const TableColumns *columns = connection.tableColumns(table, &error);
        if (!columns) {
            result.error = QStringLiteral("Table %1 cannot be read: %2").arg(table, error);
            return result;
        }
        result.schema.joinTables << connection.catalogName(table);
        result.schema.joinColumns << *columns;
    }
    result.ok = true;
    return result;
}

QueryResult buildQuery(const ReportDefinition &report, const ReportSchema &schema,
                       const QStringList &filters, const ParameterLookup &parameters)
{
    using namespace orv::expr;
    QueryResult result;
    const data::SqlDialect &dialect = *schema.dialect;
    const auto quoteIdentifier = [&dialect](const QString &name) {
        return dialect.quoteIdentifier(name);
    };
    const auto quoteTableName = [&dialect](const QString &table) {
        QStringList parts;
        for (const QString &part : table.split(u'.'))
            parts << dialect.quoteIdentifier(part);
        return parts.join(u'.');
    };
    for (const JoinDefinition &join : report.joins) {
        if (join.alias.compare(kMasterAlias, Qt::CaseInsensitive) == 0) {
            result.error = QStringLiteral("The join alias %1 is reserved").arg(join.alias);
            return result;
        }
    }
    const int joinCount = int(report.joins.size());
    const Resolver all(report, schema, joinCount);

    // SELECT list
    result.columns = report.columns;
    if (result.columns.isEmpty()) {
        for (const QString &c : schema.masterColumns.names) {
            ColumnDefinition column;
            column.field = c;
            result.columns << column;
        }
    }
    QStringList select;
    QVariantList selectBinds;
    for (const ColumnDefinition &column : std::as_const(result.columns)) {
        const CompileResult compiled = compileExpression(column.field, all, parameters, dialect);
        if (!compiled.ok) {
            result.error = describe(QStringLiteral("Column %1").arg(column.field), compiled.error);
            return result;
        }
        select << compiled.compiled.sql;
        selectBinds << compiled.compiled.binds;
        result.computedTypes << computedType(compiled.compiled.type);
    }

    // FROM and joins
    QString from =
        quoteTableName(schema.master) + QStringLiteral(" AS ") + quoteIdentifier(kMasterAlias);
    QVariantList fromBinds;
    for (int j = 0; j < joinCount; ++j) {
        const JoinDefinition &join = report.joins.at(j);
        const Resolver visible(report, schema, j + 1);
        const CompileResult on = compileFilter(join.on, visible, parameters, dialect);
        if (!on.ok) {
            result.error = describe(QStringLiteral("Join %1").arg(join.alias), on.error);
            return result;
        }
        if (on.compiled.sql.isEmpty()) {
            result.error = QStringLiteral("Join %1 has no condition").arg(join.alias);
            return result;
        }
        from += (join.inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
                quoteTableName(schema.joinTables.at(j)) + QStringLiteral(" AS ") +
                quoteIdentifier(join.alias) + QStringLiteral(" ON (") + on.compiled.sql +
                QLatin1Char(')');
        fromBinds << on.compiled.binds;
    }

    // WHERE
    QStringList where;
    QVariantList whereBinds;
    for (const QString &filter : filters) {
        const CompileResult compiled = compileFilter(filter, all, parameters, dialect);
        if (!compiled.ok) {
            result.error = describe(QStringLiteral("Filter"), compiled.error);
            return result;
        }
        if (compiled.compiled.sql.isEmpty())
            continue;
        where << u'(' + compiled.compiled.sql + QLatin1Char(')');
        whereBinds << compiled.compiled.binds;
    }

    // ORDER BY: each entry a field or an expression, optionally followed by ASC or DESC.
    QStringList order;
    QVariantList orderBinds;
    const auto orderEntry = [&](const QString &entry, const QString &what, QString *select,
                                QVariantList *binds) {
        QString text = entry.trimmed();
        QString direction;
        for (const QString &word : {QStringLiteral(" DESC"), QStringLiteral(" ASC")}) {
            if (text.endsWith(word, Qt::CaseInsensitive)) {
                direction = word;
                text.chop(word.size());
                text = text.trimmed();
                break;
            }
        }
        const CompileResult compiled = compileExpression(text, all, parameters, dialect);
        if (!compiled.ok) {
            result.error = describe(what.arg(text), compiled.error);
            return false;
        }
        // Texts sort by code point on every source, as SQLite sorts them.
        QString key = compiled.compiled.sql;
        if (compiled.compiled.text)
            key = dialect.pattern(data::Fn::TextOrder).replace(QStringLiteral("%1"), key);
        // Where nulls sort matters only for a key that may be null; a source may sort a
        // NOT NULL key by its index only without the clause.
        order << key + direction +
                     (compiled.compiled.neverNull
                          ? QString()
                          : dialect.nullsOrder(direction.compare(QStringLiteral(" DESC"),
                                                                 Qt::CaseInsensitive) == 0));
        orderBinds << compiled.compiled.binds;
        if (select) {
            *select = compiled.compiled.sql;
            *binds = compiled.compiled.binds;
        }
        return true;
    };
    // Groups: their values after the columns, and the rows sorted by them first.
    result.groups = report.groups;
    for (const GroupDefinition &group : report.groups) {
        QString sql;
        QVariantList binds;
        if (!orderEntry(group.field, QStringLiteral("Group %1"), &sql, &binds))
            return result;
        select << sql;
        selectBinds << binds;
    }
    for (const QString &entry : report.sort) {
        if (!orderEntry(entry, QStringLiteral("Sort %1"), nullptr, nullptr))
            return result;
    }

    result.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM ") + from;
    if (!where.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!order.isEmpty())
        result.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    result.binds = selectBinds + fromBinds + whereBinds + orderBinds;
    result.ok = true;
    return result;
}

} // namespace orv::engine
