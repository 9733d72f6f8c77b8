#pragma once

#include "datasource.h"
#include "library/newreport.h"

namespace orv::engine::designer {

// The catalog of an open data source, as the runtime's table chooser reads it.
class ConnectionCatalog final : public Catalog
{
public:
    explicit ConnectionCatalog(Connection &connection) : m_connection(connection) {}

    std::optional<QStringList> tables(QString *error) override
    {
        return m_connection.tables(error);
    }
    std::optional<QStringList> columns(const QString &table, QString *error) override
    {
        const TableColumns *columns = m_connection.tableColumns(table, error);
        return columns ? std::optional<QStringList>(columns->names) : std::nullopt;
    }

private:
    Connection &m_connection;
};

} // namespace orv::engine::designer
