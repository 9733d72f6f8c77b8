#pragma once

#include "writeroutput.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::writers {

enum class CellAlign { Left, Center, Right };

// A column of the formatted report: its caption, display width in characters (0: from
// the caption) and the alignment of its cells. Columns wider in sum than the page are
// narrowed in proportion.
struct ReportColumn
{
    QString heading;
    int width = 0;
    CellAlign align = CellAlign::Left;
};

// One cell of a report row or of the totals row, already formatted by the layout.
struct ReportCell
{
    QString text;
    CellAlign align = CellAlign::Left;
};

// A group's totals row with its label: the label, indented by the group's level, takes the
// first empty cell, and that cell spans the empty cells after it (cells mergeFrom up to,
// not including, mergeTo). With no empty cell the row has no label and nothing merged.
struct LabelledRow
{
    QList<ReportCell> cells;
    int mergeFrom = 0;
    int mergeTo = 0;
};
LabelledRow labelGroupTotals(int level, const QString &label, const QList<ReportCell> &cells);

// The formatted report as an RTF document, written page by page as the layout paginates:
//
//   begin(path, title)
//   for each page the layout emits:
//       beginPage(number, headerLines)   the title (bold) then headerLines, one per paragraph
//       headings(columns)                table header row; sets the column widths of the page
//       row(cells) ...                   one table row per report line
//       groupHeader(level, text)         a bold row across the table where a group starts
//       groupTotals(level, label, cells) a group's totals: bold, a thin rule above; the
//                                        label fills the first run of empty cells
//       totals(cells)                    (last page) a bold row with a rule above it
//       endPage()
//   finish()
//
// Pages are separated by a page break (none after the last). The layout decides which
// pages to emit (page range), so page numbers may start above 1. The file is written to a
// temporary file beside the target and renamed into place by finish(); abort(), a failed
// call or destruction without finish() removes it.
class ReportRtfWriter final
{
public:
    ReportRtfWriter();
    ~ReportRtfWriter();
    Q_DISABLE_COPY_MOVE(ReportRtfWriter)

    bool begin(const QString &targetPath, const QString &title);
    bool beginPage(int pageNumber, const QStringList &headerLines);
    bool headings(const QList<ReportColumn> &columns);
    bool row(const QList<ReportCell> &cells);
    bool totals(const QList<ReportCell> &cells);
    bool groupHeader(int level, const QString &text);
    bool groupTotals(int level, const QString &label, const QList<ReportCell> &cells);
    bool endPage();
    bool finish();
    void abort();
    QString errorString() const { return m_output.errorString(); }

private:
    bool fail(const QString &message) { return m_output.fail(message); }
    enum class RowKind { Body, Header, Totals, GroupTotals };
    bool writeTableRow(const QList<ReportCell> &cells, RowKind kind, int mergeFrom = 0,
                       int mergeTo = 0);
    QByteArray rowDefinition(RowKind kind, int mergeFrom, int mergeTo) const;

    WriterOutput m_output;
    QString m_title;
    QList<int> m_cellRightEdges; // twips, from the left margin
    int m_pagesWritten = 0;
};

} // namespace orv::writers
