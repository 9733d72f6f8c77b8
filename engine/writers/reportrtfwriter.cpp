/*
 * Builds the formatted report as an RTF document through m_output, page by page. begin writes the
 * document start with A4 paper size and margins, beginPage writes the title and header lines with
 * a page break before each page after the first, and headings computes the cell right edges that
 * every later row of the page is laid out against. Rows, totals, group headers and group totals
 * each write a complete table row with its own row definition, and each fails until headings has
 * filled m_cellRightEdges. labelGroupTotals, also used by the HTML writer, picks where a group
 * totals row puts its label and which cells it merges.
 */
#include "reportrtfwriter.h"

#include "rtf.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

// A4 with 2 cm margins, in twips.
constexpr int PaperWidth = 11906;
constexpr int PaperHeight = 16838;
constexpr int Margin = 1134;
// TextWidth is 11906 - 2 * 1134 = 9638 twips, the width that headings fits the columns into.
constexpr int TextWidth = PaperWidth - 2 * Margin;
constexpr int CellGap = 140;

QByteArray alignment(CellAlign align)
{
    switch (align) {
    case CellAlign::Center:
        return "\\qc";
    case CellAlign::Right:
        return "\\qr";
    case CellAlign::Left:
        break;
    }
    return "\\ql";
}

} // namespace

// Finds the first run of empty cells; e.g. texts "A", "", "", "9" give from 1 and to 3, so cell 1
// takes the label and spans cells 1 and 2. With no empty cell the row comes back unchanged with
// mergeFrom and mergeTo 0, so nothing merges.
LabelledRow labelGroupTotals(int level, const QString &label, const QList<ReportCell> &cells)
{
    qsizetype from = 0;
    while (from < cells.size() && !cells.at(from).text.isEmpty())
        ++from;
    if (from == cells.size())
        return {cells};
    qsizetype to = from + 1;
    while (to < cells.size() && cells.at(to).text.isEmpty())
        ++to;
    LabelledRow row{cells, int(from), int(to)};
    // The label is left-aligned and prefixed with two spaces per level, e.g. four spaces at level
    // 2.
    row.cells[from] = {QString(2 * level, u' ') + label, CellAlign::Left};
    return row;
}

ReportRtfWriter::ReportRtfWriter() : m_output(u"The report RTF writer"_s) {}

ReportRtfWriter::~ReportRtfWriter()
{
    abort();
}

bool ReportRtfWriter::begin(const QString &targetPath, const QString &title)
{
    abort();
    m_output.reset();
    m_title = title;
    m_pagesWritten = 0;
    // With the edges cleared, every row call fails until headings has run on a page.
    m_cellRightEdges.clear();
    return m_output.open(targetPath) &&
           m_output.put(rtf::documentStart(title) + "\\paperw" + QByteArray::number(PaperWidth) +
                        "\\paperh" + QByteArray::number(PaperHeight) + "\\margl" +
                        QByteArray::number(Margin) + "\\margr" + QByteArray::number(Margin) +
                        "\\margt" + QByteArray::number(Margin) + "\\margb" +
                        QByteArray::number(Margin) + "\n");
}

bool ReportRtfWriter::beginPage(int pageNumber, const QStringList &headerLines)
{
    Q_UNUSED(pageNumber) // the layout puts the number into headerLines where it wants it
    if (!m_output.beginPage())
        return false;
    QByteArray out;
    // A later page breaks before its title: a \page paragraph of its own after a table is
    // ignored by some readers, and the next page then ran on under the last one.
    out += m_pagesWritten > 0 ? "\\pard\\plain\\pagebb" : "\\pard\\plain";
    out += "\\f0\\fs28\\b " + rtf::escape(m_title) + "\\b0\\par\n";
    for (const QString &line : headerLines)
        out += "\\pard\\plain\\f0\\fs18 " + rtf::escape(line) + "\\par\n";
    // An empty paragraph separates the header lines from the table.
    out += "\\pard\\plain\\f0\\fs18\\par\n";
    return m_output.put(out);
}

bool ReportRtfWriter::headings(const QList<ReportColumn> &columns)
{
    if (!m_output.inPage())
        return fail(u"The report RTF writer has no page open for headings."_s);
    if (columns.isEmpty())
        return fail(u"A report needs at least one column."_s);
    QList<int> widths;
    qint64 total = 0;
    for (const ReportColumn &column : columns) {
        // A width of 0 falls back to the heading's length, and at least one character is kept, so
        // an empty heading still gets a column; each column then adds CellGap twips.
        const int characters =
            qMax(column.width > 0 ? column.width : int(column.heading.size()), 1);
        widths << characters * rtf::TwipsPerCharacter + CellGap;
        total += widths.last();
    }
    // The edges are recomputed on every page, so each page can carry its own column widths.
    m_cellRightEdges.clear();
    qint64 right = 0;
    for (const int width : std::as_const(widths)) {
        // Widths that together exceed TextWidth are each scaled by TextWidth / total in 64-bit
        // arithmetic, e.g. a total of 19276 halves every column; the 200-twip floor can leave the
        // sum slightly above TextWidth.
        right += total > TextWidth ? qMax<qint64>(width * TextWidth / total, 200) : width;
        m_cellRightEdges << int(right);
    }
    QList<ReportCell> cells;
    for (const ReportColumn &column : columns)
        cells << ReportCell{column.heading, column.align};
    return writeTableRow(cells, RowKind::Header);
}

bool ReportRtfWriter::row(const QList<ReportCell> &cells)
{
    return writeTableRow(cells, RowKind::Body);
}

bool ReportRtfWriter::totals(const QList<ReportCell> &cells)
{
    return writeTableRow(cells, RowKind::Totals);
}

bool ReportRtfWriter::groupHeader(int level, const QString &text)
{
    if (!m_output.inPage() || m_cellRightEdges.isEmpty())
        return fail(u"The report RTF writer got a group before the column headings of the page."_s);
    // One cell across the table, indented by the group's level, kept with the next row.
    QByteArray out = "\\trowd\\trgaph70\\trleft0\\trkeep\\cellx" +
                     QByteArray::number(m_cellRightEdges.last()) + '\n';
    out += "\\pard\\plain\\intbl\\keepn\\ql\\li" + QByteArray::number(level * 240) +
           "\\sb60\\f0\\fs20\\b " + rtf::escape(text) + "\\b0\\cell\n\\row\n";
    return m_output.put(out);
}

bool ReportRtfWriter::groupTotals(int level, const QString &label, const QList<ReportCell> &cells)
{
    const LabelledRow row = labelGroupTotals(level, label, cells);
    return writeTableRow(row.cells, RowKind::GroupTotals, row.mergeFrom, row.mergeTo);
}

// Cells from mergeFrom up to (not including) mergeTo are merged into one.
QByteArray ReportRtfWriter::rowDefinition(RowKind kind, int mergeFrom, int mergeTo) const
{
    // Header rows get a rule below each cell, totals rows one above each cell, and group totals a
    // thin rule above only the cells outside the label's merged run.
    QByteArray out = "\\trowd\\trgaph70\\trleft0";
    if (kind == RowKind::Header)
        out += "\\trhdr"; // repeated at the top of a page the table breaks onto
    for (int i = 0; i < int(m_cellRightEdges.size()); ++i) {
        const bool merged = i >= mergeFrom && i < mergeTo;
        if (kind == RowKind::Header)
            out += "\\clbrdrb\\brdrs\\brdrw15";
        if (kind == RowKind::Totals)
            out += "\\clbrdrt\\brdrs\\brdrw15";
        if (kind == RowKind::GroupTotals && !merged)
            out += "\\clbrdrt\\brdrs\\brdrw5";
        // A run of one cell gets no merge keywords; a longer run marks its first cell clmgf and
        // the rest clmrg.
        if (merged && mergeTo - mergeFrom > 1)
            out += i == mergeFrom ? "\\clmgf" : "\\clmrg";
        out += "\\cellx" + QByteArray::number(m_cellRightEdges.at(i));
    }
    return out + '\n';
}

bool ReportRtfWriter::writeTableRow(const QList<ReportCell> &cells, RowKind kind, int mergeFrom,
                                    int mergeTo)
{
    if (!m_output.inPage() || m_cellRightEdges.isEmpty())
        return fail(u"The report RTF writer got a row before the column headings of the page."_s);
    if (cells.size() != m_cellRightEdges.size())
        return fail(u"A report row has %1 cells for %2 columns."_s.arg(cells.size())
                        .arg(m_cellRightEdges.size()));
    QByteArray out = rowDefinition(kind, mergeFrom, mergeTo);
    const bool bold = kind != RowKind::Body;
    // Every cell, merged or not, gets its own paragraph and \cell, so the count matches the row
    // definition; all kinds of row but Body are bold.
    for (const ReportCell &cell : cells) {
        out += "\\pard\\plain\\intbl" + alignment(cell.align) + "\\f0\\fs18";
        out += bold ? "\\b " : " ";
        out += rtf::escape(cell.text);
        out += bold ? "\\b0\\cell\n" : "\\cell\n";
    }
    out += "\\row\n";
    return m_output.put(out);
}

bool ReportRtfWriter::endPage()
{
    if (!m_output.endPage())
        return false;
    // The counter grows only after a successful endPage, so beginPage adds pagebb only once a page
    // has been closed.
    ++m_pagesWritten;
    return true;
}

bool ReportRtfWriter::finish()
{
    // A closing paragraph follows the last table before the document's final brace.
    return m_output.finish("\\pard\\plain\\par\n}\n");
}

void ReportRtfWriter::abort()
{
    m_output.cancel();
}

} // namespace orv::writers
