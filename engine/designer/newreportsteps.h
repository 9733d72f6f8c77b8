#pragma once

// The "new report" assistant without its window: the answers of each step, what the host
// says of them, and where a fault belongs. The assistant's pages only show what this class
// holds and hand it what the user typed or picked.

#include "designerhost.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace orv::engine::designer {

class NewReportSteps final
{
public:
    enum class Step { DataSource, Table, Fields, Groups, Totals, Title };
    static constexpr int kStepCount = int(Step::Title) + 1;

    explicit NewReportSteps(Host &host);

    Step step() const { return m_step; }
    // Why the last move or finish failed, shown on the step it belongs to; empty when none.
    QString error() const { return m_error; }

    // Data source: a SQLite file, an ODBC DSN or a server URI, and the login the catalog
    // is read with. The login lives here only; it is never part of the report.
    void setDataSource(const QString &text);
    QString dataSource() const { return m_dataSource; }
    void setLogin(const Login &login);
    const Login &login() const { return m_login; }

    // Table: one of the data source's tables, read when the data source step is left.
    const QStringList &tables() const { return m_tables; }
    void setTable(const QString &table);
    QString table() const { return m_table; }

    // Fields: the table's columns, read when the table step is left; all of them are chosen
    // at first, in the table's order.
    const QStringList &columns() const { return m_columns; }
    const QStringList &fields() const { return m_fields; }
    void setFields(const QStringList &fields);
    void moveField(int from, int to);

    // Group: one column of the table; empty for none.
    void setGroup(const QString &field);
    QString group() const { return m_group; }

    // Totals: one per chosen field at most; Total::None takes a field's total away.
    void setTotal(const QString &field, Total total);
    Total totalOf(const QString &field) const;
    const QList<std::pair<QString, Total>> &totals() const { return m_totals; }

    // Title and report name; the name must be new in the host's library. An empty title
    // stands for the name.
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    // The table's name, made unique in the library ("Orders", "Orders 2", ...).
    QString suggestedName() const;

    // Checks the current step (asking the host where it must) and moves to the next; false
    // with error() set when the step cannot be left.
    bool next();
    void back();
    // On the last step: the host's report of the answers. On a failure, error() says why and
    // step() is the step the fault belongs to.
    std::optional<ReportDefinition> finish();

private:
    QString checkStep(Step step) const;
    bool fail(Step step, const QString &error);
    void dropAnswersAfter(Step step);
    // The step that made the host refuse the report, found by asking the host again.
    Step stepOfHostFault() const;

    Host &m_host;
    Step m_step = Step::DataSource;
    QString m_error;
    QString m_dataSource;
    Login m_login;
    QStringList m_tables;
    QString m_table;
    QStringList m_columns;
    QStringList m_fields;
    QString m_group;
    QList<std::pair<QString, Total>> m_totals;
    QString m_title;
    QString m_name;
};

} // namespace orv::engine::designer
