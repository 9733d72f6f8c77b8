#pragma once

#include "datawriter.h"
#include "writeroutput.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace orv::writers {

// An Excel workbook (.xlsx), written row by row in the library's constant-memory mode, so
// that memory stays flat whatever the number of rows.
//
// Each sheet starts with a bold, frozen header row (the column names) under an autofilter;
// column widths follow the report's. Numbers are numbers, logicals booleans, dates and
// date-times Excel serial dates shown in the column's format (Column::format as an Excel
// number format; a date before 1900, which Excel cannot show, is written as ISO text),
// everything else text. A grouped report ends each group with a bold row of its subtotals,
// and its rows are outlined by group level (rows of a group one level below its subtotal).
//
// A sheet holds at most rowLimit rows with its header; the rows past them go on in a new
// sheet with the header repeated. The library builds the workbook in a temporary file
// beside the target, which finish() renames into place: a failed or cancelled run leaves
// an old target as it was.
class WorkbookWriter final : public DataWriter
{
public:
    static constexpr qint64 kSheetRows = 1048576;

    explicit WorkbookWriter(qint64 rowLimit = kSheetRows, int groupLevels = 0);
    ~WorkbookWriter() override;
    Q_DISABLE_COPY_MOVE(WorkbookWriter)

    bool begin(const QString &targetPath, const QList<Column> &columns) override;
    bool writeRow(const QVariantList &values) override;
    // A group of the given level (0 outermost) ends: label in the first column without a
    // total, values the subtotals (null where a column has none).
    bool groupTotals(int level, const QString &label, const QVariantList &values);
    // The report's grand totals, bold, at outline level 0.
    bool totals(const QString &label, const QVariantList &values);
    bool finish() override;
    void abort() override;
    QString errorString() const override { return m_output.errorString(); }

    int sheetCount() const { return m_sheets; }

private:
    bool fail(const QString &message);
    bool startSheet();
    void closeSheet();
    bool putRow(const QVariantList &values, int outlineLevel, bool bold, const QString &label);
    int putCell(int column, const QVariant &value, bool bold); // the library's status
    bool check(int status);

    qint64 m_rowLimit;
    int m_groupLevels;
    QList<Column> m_columns;
    QList<lxw_format *> m_plain, m_bold;
    lxw_format *m_header = nullptr;
    lxw_format *m_boldText = nullptr;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QByteArray m_tmpDir;
    WriterOutput m_output;
    qint64 m_row = 0; // the next row of the sheet
    int m_sheets = 0;
};

} // namespace orv::writers
