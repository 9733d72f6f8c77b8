/*
 * Writes the formatted report as one HTML page through m_output. begin emits the document head
 * with the escaped title and the embedded stylesheet. The first beginPage adds the title heading
 * and header lines, and the first headings call opens the table and fixes the column count. Rows,
 * totals, group headers and group totals then append table rows that must match that count. Later
 * pages go on in the same table because m_headerWritten and m_columns stay set, and finish closes
 * the table only if it was opened.
 */
#include "htmlreportwriter.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

// tableRow and groupHeader use these row classes: b for banded rows, g for group headers, s for
// group totals and t for report totals; l, c and r carry cell alignment. The print rules repeat
// the thead on each printed page and keep a group header with the row after it.
constexpr char kStyle[] = R"(<style>
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;font-size:10pt;color:#111;margin:2em}
h1{font-size:15pt;margin:0 0 .3em}
p.hd{margin:0;color:#444;font-size:9pt}
table{border-collapse:collapse;margin-top:1em}
th,td{padding:.15em .6em;vertical-align:top}
th{border-bottom:1.5px solid #111;text-align:left}
.l{text-align:left}.c{text-align:center}.r{text-align:right}
tr.b td{background:#eef1f5}
tr.g td{font-weight:bold;padding-top:.6em}
tr.s td{font-weight:bold;border-top:1px solid #777}
tr.t td{font-weight:bold;border-top:1.5px solid #111}
@media print{body{margin:0;font-size:8.5pt}thead{display:table-header-group}
tr{break-inside:avoid}tr.g{break-after:avoid}
tr.b td{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
</style>
)";

// Left breaks out of the switch and shares the l return below with any value the switch does not
// list.
const char *alignClass(CellAlign align)
{
    switch (align) {
    case CellAlign::Center:
        return "c";
    case CellAlign::Right:
        return "r";
    case CellAlign::Left:
        break;
    }
    return "l";
}

} // namespace

HtmlReportWriter::HtmlReportWriter() : m_output(u"The HTML report writer"_s) {}

HtmlReportWriter::~HtmlReportWriter()
{
    abort();
}

QByteArray HtmlReportWriter::escape(const QString &text)
{
    // Qt's escaping covers &, <, > and "; the single quote is ours, so that a value stays
    // safe in an attribute quoted either way. Control characters have no place in HTML.
    QString out = text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
    // Entity text adds no control characters, so each replaced character comes from the input and
    // is swapped one for one, e.g. a tab becomes a blank.
    for (QChar &ch : out) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u' ';
    }
    return out.toUtf8();
}

bool HtmlReportWriter::begin(const QString &targetPath, const QString &title, bool banding)
{
    // Cancelling earlier output lets one writer be reused; the per-run state is then cleared so a
    // new report starts with no table and banding from zero.
    abort();
    m_output.reset();
    m_title = title;
    m_banding = banding;
    m_columns = 0;
    m_band = 0;
    m_headerWritten = false;
    return m_output.open(targetPath) &&
           m_output.put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                        "<title>" +
                        escape(title) + "</title>\n" + kStyle + "</head>\n<body>\n");
}

bool HtmlReportWriter::beginPage(int pageNumber, const QStringList &headerLines)
{
    Q_UNUSED(pageNumber)
    if (!m_output.beginPage())
        return false;
    // Every page still passes through m_output.beginPage, but only the first writes the title
    // heading; header lines of later pages are dropped.
    if (m_headerWritten)
        return true;
    m_headerWritten = true;
    QByteArray out = "<h1>" + escape(m_title) + "</h1>\n";
    for (const QString &line : headerLines)
        out += "<p class=\"hd\">" + escape(line) + "</p>\n";
    return m_output.put(out);
}

bool HtmlReportWriter::headings(const QList<ReportColumn> &columns)
{
    if (!m_output.inPage())
        return fail(u"The HTML report writer has no page open for headings."_s);
    if (columns.isEmpty())
        return fail(u"A report needs at least one column."_s);
    if (m_columns > 0)
        return true; // a later page: the table goes on
    // Later headings calls are ignored, so rows on every page are checked against this first
    // count.
    m_columns = int(columns.size());
    QByteArray out = "<table>\n<thead>\n<tr>";
    for (const ReportColumn &column : columns) {
        // Widths as the report gives them, in characters of the page's font.
        out += "<th class=\"" + QByteArray(alignClass(column.align)) + "\"";
        // Width 0 lets the column size itself; otherwise 0.6 em per character, e.g. width 12 gives
        // min-width:7.2em.
        if (column.width > 0)
            out += " style=\"min-width:" + QByteArray::number(column.width * 0.6, 'f', 1) + "em\"";
        out += ">" + escape(column.heading) + "</th>";
    }
    return m_output.put(out + "</tr>\n</thead>\n<tbody>\n");
}

bool HtmlReportWriter::row(const QList<ReportCell> &cells)
{
    // The post-increment bands every second row since the last group header: m_band 0 gives a
    // plain row, 1 gives class b. m_band counts even with banding off.
    const bool banded = m_banding && (m_band++ % 2) == 1;
    return tableRow(cells, banded ? "b" : nullptr);
}

bool HtmlReportWriter::totals(const QList<ReportCell> &cells)
{
    return tableRow(cells, "t");
}

bool HtmlReportWriter::groupHeader(int level, const QString &text)
{
    if (!m_output.inPage() || m_columns == 0)
        return fail(u"The HTML report writer got a group before the column headings."_s);
    // The first row after each group header is therefore unbanded. The indent is 0.6 em plus 1.2
    // per level, e.g. level 2 gives 3.0em.
    m_band = 0;
    return m_output.put("<tr class=\"g\"><td colspan=\"" + QByteArray::number(m_columns) +
                        "\" style=\"padding-left:" + QByteArray::number(0.6 + 1.2 * level, 'f', 1) +
                        "em\">" + escape(text) + "</td></tr>\n");
}

bool HtmlReportWriter::groupTotals(int level, const QString &label, const QList<ReportCell> &cells)
{
    const LabelledRow row = labelGroupTotals(level, label, cells);
    return tableRow(row.cells, "s", row.mergeFrom, row.mergeTo);
}

// Cells from mergeFrom up to (not including) mergeTo are one cell.
bool HtmlReportWriter::tableRow(const QList<ReportCell> &cells, const char *rowClass, int mergeFrom,
                                int mergeTo)
{
    if (!m_output.inPage() || m_columns == 0)
        return fail(u"The HTML report writer got a row before the column headings."_s);
    if (cells.size() != m_columns)
        return fail(
            u"A report row has %1 cells for %2 columns."_s.arg(cells.size()).arg(m_columns));
    QByteArray out =
        rowClass ? QByteArray("<tr class=\"" + QByteArray(rowClass) + "\">") : QByteArray("<tr>");
    for (int i = 0; i < int(cells.size()); ++i) {
        // Cells strictly between mergeFrom and mergeTo are dropped and mergeFrom gets a colspan of
        // the run's length; e.g. 1 and 4 write cell 1 with colspan 3 and skip cells 2 and 3. The
        // defaults 0 and 0, or a run of one cell, skip nothing and add no colspan.
        if (i > mergeFrom && i < mergeTo)
            continue;
        const ReportCell &cell = cells.at(i);
        out += "<td class=\"" + QByteArray(alignClass(cell.align)) + "\"";
        if (i == mergeFrom && mergeTo - mergeFrom > 1)
            out += " colspan=\"" + QByteArray::number(mergeTo - mergeFrom) + "\"";
        out += ">" + escape(cell.text) + "</td>";
    }
    return m_output.put(out + "</tr>\n");
}

bool HtmlReportWriter::endPage()
{
    return m_output.endPage();
}

bool HtmlReportWriter::finish()
{
    // The table tags are closed only if headings opened them, so a report that never wrote
    // headings ends without stray closing tags.
    return m_output.finish(m_columns > 0 ? "</tbody>\n</table>\n</body>\n</html>\n"
                                         : "</body>\n</html>\n");
}

void HtmlReportWriter::abort()
{
    // begin and the destructor also run this, so an unfinished run is always cancelled.
    m_output.cancel();
}

} // namespace orv::writers
