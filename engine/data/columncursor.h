#pragma once

// What the cursors of every server share: their columns' names and types, known before the
// first row, and numbers read from the text of a value.
#include "datasource.h"

#include <string>
#include <string_view>
#include <vector>

namespace orv::engine {

struct CursorColumn
{
    QString name;
    ValueType kind = ValueType::Text;
    DeclaredType declared = DeclaredType::Unknown;
    bool neverNull = false; // declared NOT NULL
};

// A column as the source declares it; binary: it holds bytes (a blob), whatever its name.
CursorColumn cursorColumn(QString name, DeclaredType declared, bool binary = false);

// The number a value's text spells (0 when it spells none).
double numberOfText(std::string_view text);

class ColumnCursor : public RowCursor
{
public:
    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns[size_t(column)].name; }
    DeclaredType declaredType(int column) const override
    {
        return m_columns[size_t(column)].declared;
    }
    bool neverNull(int column) const override { return m_columns[size_t(column)].neverNull; }
    double number(int column) override { return numberOfText(text(column)); }

protected:
    // Sets the columns, with room for the text of each value of a row.
    void setColumns(std::vector<CursorColumn> columns)
    {
        m_columns = std::move(columns);
        m_texts.resize(m_columns.size());
    }
    ValueType kind(int column) const { return m_columns[size_t(column)].kind; }
    // Where a value of the current row turned into text is kept until the next row.
    std::string &textOf(int column) { return m_texts[size_t(column)]; }

private:
    std::vector<CursorColumn> m_columns;
    std::vector<std::string> m_texts;
};

} // namespace orv::engine
