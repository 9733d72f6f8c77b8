/*
 * Edits a list of rows of texts shown in a QTableWidget, with Add, Remove, Up and Down buttons and
 * a fault label under the table. Every change to the number or order of rows reads rows() in shown
 * order, edits that list, writes it all back with setRows, then emits changed() once. setRows
 * resets the header's moved sections, so afterwards a row's table index equals its shown position;
 * a drag breaks that only until rowMoved rewrites the table. Typed cell edits emit changed()
 * directly, except while setRows fills the table.
 */
#include "rowtable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::engine::designer {

namespace {
// Background of each item in the row that setFault marks; the other rows get the default brush
// back.
const QColor kFaultBackground(255, 224, 224);
}

RowTable::RowTable(const QString &objectName, QList<Column> columns, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns))
{
    setObjectName(objectName);
    m_table = new QTableWidget(0, int(m_columns.size()), this);
    m_table->setObjectName(objectName + QStringLiteral("Table"));
    QStringList titles;
    for (const Column &c : m_columns)
        titles.append(c.title);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are reordered by dragging their number.
    m_table->verticalHeader()->setSectionsMovable(true);
    m_table->verticalHeader()->setToolTip(tr("Drag a row's number to move it"));

    auto *add = new QPushButton(tr("Add"), this);
    add->setObjectName(objectName + QStringLiteral("Add"));
    auto *remove = new QPushButton(tr("Remove"), this);
    auto *up = new QPushButton(tr("Up"), this);
    auto *down = new QPushButton(tr("Down"), this);
    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(add);
    m_buttons->addWidget(remove);
    m_buttons->addWidget(up);
    m_buttons->addWidget(down);
    m_buttons->addStretch();

    m_fault = new QLabel(this);
    m_fault->setObjectName(objectName + QStringLiteral("Fault"));
    m_fault->setStyleSheet(QStringLiteral("color: #b00020"));
    m_fault->setWordWrap(true);
    m_fault->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_fault);
    layout->addLayout(m_buttons);

    // m_newRow is empty until setNewRow is called; putRow pads missing values with empty texts, so
    // an empty new row has empty texts, unchecked boxes and each choice's first entry.
    connect(add, &QPushButton::clicked, this, [this] { appendRow(m_newRow); });
    // Removes the row at the shown position of the current cell; with no current cell nothing
    // happens and changed() is not emitted.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        if (row < 0)
            return;
        QList<QStringList> all = rows();
        all.removeAt(row);
        setRows(all);
        Q_EMIT changed();
    });
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    // itemChanged also fires while setRows creates items; m_loading keeps those from counting as
    // edits.
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            Q_EMIT changed();
    });
    // Passes the table's row index, which setRows keeps equal to the shown position.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row) { Q_EMIT currentRowChanged(row); });
    // Fires when a drag drops a row number at a new place; rowMoved then rewrites the table in
    // that order.
    connect(m_table->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) { rowMoved(oldVisual, newVisual); });
}

void RowTable::putRow(int row, const QStringList &values)
{
    // values.value(c) gives an empty text for a missing column, so a short list fills the rest
    // with defaults.
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns[c];
        const QString v = values.value(c);
        if (column.kind == Kind::Choice) {
            auto *box = new QComboBox(m_table);
            box->addItems(column.choices);
            // A value not among the choices selects the first: choices {"Asc","Desc"} with value
            // "Up" give indexOf -1, raised to index 0, "Asc".
            box->setCurrentIndex(std::max(0, int(column.choices.indexOf(v))));
            connect(box, &QComboBox::currentIndexChanged, this, [this] {
                if (!m_loading)
                    Q_EMIT changed();
            });
            m_table->setCellWidget(row, c, box);
            continue;
        }
        auto *item = new QTableWidgetItem;
        if (column.kind == Kind::Check) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // Any non-empty text checks the box, "0" included; the item has no editable flag, so
            // only its check state can change.
            item->setCheckState(v.isEmpty() ? Qt::Unchecked : Qt::Checked);
        } else {
            item->setText(v);
        }
        m_table->setItem(row, c, item);
    }
}

void RowTable::setRows(const QList<QStringList> &rows)
{
    m_loading = true;
    // Remembered as a table index and restored below only if the new row count still contains it.
    const int current = m_table->currentRow();
    // Keeps the header's signals during the reset away from rowMoved, which would otherwise
    // rewrite the table again.
    const QSignalBlocker block(m_table->verticalHeader());
    // The header's moved sections are undone: the rows are put in their new order instead.
    m_table->verticalHeader()->reset();
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        putRow(r, rows[r]);
    m_table->resizeColumnsToContents();
    if (current >= 0 && current < rows.size())
        m_table->setCurrentCell(current, 0);
    m_loading = false;
}

// row is a table index, not a shown position; a choice cell reads its combo box's text, or empty
// if there is no widget.
QString RowTable::value(int row, int column) const
{
    if (m_columns[column].kind == Kind::Choice) {
        const auto *box = qobject_cast<QComboBox *>(m_table->cellWidget(row, column));
        return box ? box->currentText() : QString();
    }
    const QTableWidgetItem *item = m_table->item(row, column);
    if (!item)
        return {};
    if (m_columns[column].kind == Kind::Check)
        return item->checkState() == Qt::Checked ? QStringLiteral("1") : QString();
    return item->text();
}

QList<QStringList> RowTable::rows() const
{
    QList<QStringList> all;
    const QHeaderView *header = m_table->verticalHeader();
    // Walks shown positions and maps each to its table index, so the list follows a drag not yet
    // rewritten: after row A of A,B,C is dragged to the bottom, logicalIndex gives 1,2,0 and the
    // result is B,C,A.
    for (int visual = 0; visual < m_table->rowCount(); ++visual) {
        const int row = header->logicalIndex(visual);
        QStringList values;
        for (int c = 0; c < m_columns.size(); ++c)
            values.append(value(row, c));
        all.append(values);
    }
    return all;
}

void RowTable::appendRow(const QStringList &values)
{
    QList<QStringList> all = rows();
    all.append(values);
    setRows(all);
    // The new row is last after setRows, so its first cell becomes current, replacing the row
    // setRows restored.
    m_table->setCurrentCell(int(all.size()) - 1, 0);
    Q_EMIT changed();
}

int RowTable::currentRow() const
{
    const int row = m_table->currentRow();
    // Maps the table index to the shown position, which rows() and the callers use; -1 when no
    // cell is current.
    return row < 0 ? -1 : m_table->verticalHeader()->visualIndex(row);
}

void RowTable::setCell(int row, int column, const QString &value)
{
    QList<QStringList> all = rows();
    // row is a shown position; one outside the rows changes nothing and emits nothing.
    if (row < 0 || row >= all.size())
        return;
    all[row][column] = value;
    setRows(all);
    m_table->setCurrentCell(row, column);
    Q_EMIT changed();
}

void RowTable::moveCurrent(int by)
{
    const int row = currentRow();
    QList<QStringList> all = rows();
    // by is -1 for Up and 1 for Down; a move past either end is ignored: with three rows and the
    // last current, Down gives 3, which is not below 3, so nothing happens.
    if (row < 0 || row + by < 0 || row + by >= all.size())
        return;
    all.move(row, row + by);
    setRows(all);
    // Keeps the moved row current, at column 0.
    m_table->setCurrentCell(row + by, 0);
    Q_EMIT changed();
}

void RowTable::rowMoved(int oldVisual, int newVisual)
{
    Q_UNUSED(oldVisual)
    const QList<QStringList> all = rows(); // in the order the drag left
    // Rewriting resets the header, so table indexes again match shown positions.
    setRows(all);
    m_table->setCurrentCell(newVisual, 0);
    Q_EMIT changed();
}

void RowTable::setFault(int row, const QString &message)
{
    m_fault->setText(message);
    m_fault->setVisible(!message.isEmpty());
    // Blocked so that changing backgrounds does not fire itemChanged, which would emit changed().
    const QSignalBlocker block(m_table);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        // row is compared as a table index, which matches the shown position after setRows; choice
        // cells have no item and are never tinted.
        const bool marked = !message.isEmpty() && r == row;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (QTableWidgetItem *item = m_table->item(r, c))
                item->setBackground(marked ? QBrush(kFaultBackground) : QBrush());
        }
    }
}

} // namespace orv::engine::designer
