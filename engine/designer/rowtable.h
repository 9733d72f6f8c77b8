#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTableWidget;

namespace orv::engine::designer {

// An editable table of the report's rows (joins, columns, groups, sort terms, parameters):
// each cell a text, a check box or a choice; rows added, removed and reordered with the
// buttons or by dragging their number. Values come and go as texts: a check box is "1" or
// "", a choice its text. The fault of a row is shown under the table and on the row.
class RowTable final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Text, Check, Choice };
    struct Column
    {
        Column(QString title, Kind kind = Kind::Text, QStringList choices = {})
            : title(std::move(title)), kind(kind), choices(std::move(choices))
        {
        }
        QString title;
        Kind kind;
        QStringList choices;
    };

    RowTable(const QString &objectName, QList<Column> columns, QWidget *parent = nullptr);

    // Shows rows without emitting changed().
    void setRows(const QList<QStringList> &rows);
    // In the order shown.
    QList<QStringList> rows() const;
    void appendRow(const QStringList &values);
    int currentRow() const;
    void setCell(int row, int column, const QString &value);
    // message empty: no fault; row -1: a fault of the whole table.
    void setFault(int row, const QString &message);
    QTableWidget *table() const { return m_table; }
    // Where a caller adds buttons of its own, beside Add and Remove.
    QHBoxLayout *buttonRow() const { return m_buttons; }
    // Rows made by Add hold these values.
    void setNewRow(const QStringList &values) { m_newRow = values; }

Q_SIGNALS:
    void changed();
    void currentRowChanged(int row);

private:
    void putRow(int row, const QStringList &values);
    QString value(int row, int column) const;
    void moveCurrent(int by);
    void rowMoved(int oldVisual, int newVisual);

    QList<Column> m_columns;
    QTableWidget *m_table = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QLabel *m_fault = nullptr;
    QStringList m_newRow;
    bool m_loading = false;
};

} // namespace orv::engine::designer
