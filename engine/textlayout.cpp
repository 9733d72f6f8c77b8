/*
 * Lays a report out as pages of a fixed number of lines and writes them as plain text. Paginator
 * keeps the page count and the lines used. Rows, group headers and group totals each first make
 * room, breaking the page and repeating the open groups' headers when needed. They then count
 * their lines and reach the PageSink only for pages in range, or for every page when the sink asks
 * for that. finish must come last: it makes a page if none exists, places the report totals and
 * closes the page. TextPageWriter is one such sink; it fits each cell to its column width and
 * writes each line as UTF-8.
 */
#include "textlayout.h"

#include "outputfile.h"

#include <algorithm>

namespace orv::engine {

Paginator::Paginator(QList<LayoutColumn> columns, QString title, QStringList headerLines,
                     int linesPerPage, int beginPage, int endPage, PageSink &sink)
    : m_columns(std::move(columns)), m_title(std::move(title)),
      m_headerLines(std::move(headerLines)), m_sink(sink), m_everyPage(sink.seesEveryPage())
{
    // For example, 60 lines per page and one header line give 4 + 1 = 5 header lines, leaving 55
    // body lines.
    const int header = kHeaderLinesBeyondExtra + int(m_headerLines.size());
    // A page holds at least the header, the totals (2 lines) and one row.
    m_bodyLines = std::max(linesPerPage - header, 2);
    // A page range bound of 0 or below means open: the begin becomes page 1, and an end of 0 makes
    // emits accept every later page.
    m_begin = beginPage > 0 ? beginPage : 1;
    m_end = endPage > 0 ? endPage : 0;
}

bool Paginator::emits(int page) const
{
    return page >= m_begin && (m_end == 0 || page <= m_end);
}

// m_page counts every page made, while m_emitted counts only those in the range; a sink that sees
// every page gets beginPageOutsideRange for the others, plus headings either way.
void Paginator::openPage()
{
    ++m_page;
    m_used = 0;
    m_repeated = 0;
    m_open = true;
    if (emits(m_page)) {
        ++m_emitted;
        m_sink.beginPage(m_page, m_title, m_headerLines);
    } else if (m_everyPage) {
        m_sink.beginPageOutsideRange(m_page);
    }
    if (sends(m_page))
        m_sink.headings(m_columns);
}

void Paginator::closePage()
{
    if (m_open && sends(m_page))
        m_sink.endPage();
    m_open = false;
}

void Paginator::breakPage(qsizetype depth, int needed)
{
    closePage();
    openPage();
    // Repeated headers only take the lines left over after the needed ones. With 55 body lines, 3
    // needed and 2 open groups, both repeat. With 2 body lines and 2 needed, none repeat.
    const qsizetype room = std::max(0, m_bodyLines - needed);
    const qsizetype count = std::min({depth, m_openHeaders.size(), room});
    static const QString continued = QStringLiteral(" (continued)");
    for (qsizetype level = 0; level < count; ++level) {
        // Repeated headers count as used lines and also in m_repeated, so pageIsFresh can tell a
        // page that holds nothing else.
        ++m_used;
        ++m_repeated;
        if (sends(m_page))
            m_sink.groupHeader(int(level), m_openHeaders.at(level) + continued);
    }
}

void Paginator::addRow(const QList<Cell> &cells)
{
    // A row repeats every open group's header on the new page and keeps room for itself.
    if (!m_open || m_used >= m_bodyLines)
        breakPage(m_openHeaders.size(), 1);
    ++m_used;
    if (sends(m_page))
        m_sink.row(cells);
}

void Paginator::makeRoom(int lines, qsizetype depth)
{
    // More lines than a page holds never fit: a page of repeated headers only takes them.
    if (!m_open || (m_used + lines > m_bodyLines && !pageIsFresh()))
        breakPage(depth, lines);
}

void Paginator::groupHeader(int level, const QString &text, bool newPage, int together)
{
    // The groups from this level inward have ended.
    m_openHeaders.resize(std::min<qsizetype>(level, m_openHeaders.size()));
    // The headers that start together plus the first row: together 2 needs 3 lines, never more
    // than a page's body.
    const int lines = std::min(std::max(together, 1) + 1, m_bodyLines);
    // A page that holds only repeated headers is not broken again for a group that asks for a new
    // page.
    if (newPage && m_open && !pageIsFresh())
        breakPage(level, lines);
    else
        makeRoom(lines, level);
    ++m_used;
    if (sends(m_page))
        m_sink.groupHeader(level, text);
    // Pads with empty texts when an outer level has no header, so this text sits at index level.
    m_openHeaders.resize(level, QString());
    m_openHeaders.append(text);
}

void Paginator::groupTotals(int level, const QString &label, const QList<Cell> &cells)
{
    // The totals line names its group: only the groups around it are repeated.
    makeRoom(2, level);
    m_used += 2;
    if (sends(m_page))
        m_sink.groupTotals(level, label, cells);
    m_openHeaders.resize(std::min<qsizetype>(level, m_openHeaders.size()));
}

bool Paginator::wantsMoreRows() const
{
    if (m_everyPage)
        return true;
    // With end page 3, the rows stop being wanted once page 3 has all 55 body lines used, or a
    // page after it has begun.
    return !(m_end > 0 && (m_page > m_end || (m_page == m_end && m_used >= m_bodyLines)));
}

void Paginator::finish(const QList<Cell> &totals)
{
    // No group is open at the end, so a page broken for the totals repeats no header.
    m_openHeaders.clear();
    if (!m_open)
        openPage(); // a report without rows still has its page
    if (!totals.isEmpty()) {
        if (m_used + 2 > m_bodyLines)
            breakPage(0, 2);
        m_used += 2;
        if (sends(m_page))
            m_sink.totals(totals);
    }
    closePage();
}

TextPageWriter::TextPageWriter(OutputFile &out, const QList<LayoutColumn> &columns)
    : m_out(out), m_columns(columns)
{
    // Columns are joined by one space: widths 10, 8 and 6 give a line width of 10 + 1 + 8 + 1 + 6
    // = 26.
    for (const LayoutColumn &c : columns)
        m_lineWidth += c.width + (m_lineWidth ? 1 : 0);
}

// Appends text fitted into width characters.
static void appendFitted(QString &out, const QString &text, int width, Align align, bool numeric)
{
    const qsizetype length = text.size();
    if (length > width) {
        // A number that does not fit becomes all '#' so that no digits are lost unseen; text is
        // cut and padded back to the width.
        if (numeric) {
            out.resize(out.size() + width, u'#');
            return;
        }
        qsizetype cut = width;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut; // never split a character
        out.append(QStringView(text).left(cut));
        out.resize(out.size() + (width - cut), u' ');
        return;
    }
    const qsizetype pad = width - length;
    // Centered text puts the odd blank after: width 7 and 4 characters give pad 3, one blank
    // before and two after.
    const qsizetype before = align == Align::Right ? pad : align == Align::Center ? pad / 2 : 0;
    out.resize(out.size() + before, u' ');
    out.append(text);
    out.resize(out.size() + (pad - before), u' ');
}

QString TextPageWriter::fit(const QString &text, int width, Align align, bool numeric)
{
    QString out;
    appendFitted(out, text, width, align, numeric);
    return out;
}

void TextPageWriter::line(const QString &text)
{
    // Trailing blanks carry nothing on a text page.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    // UTF-8 straight into a reused buffer (at most 3 bytes per UTF-16 unit).
    m_bytes.resize(end * 3 + 1);
    char *last = m_encoder.appendToBuffer(m_bytes.data(), QStringView(text).left(end));
    *last++ = '\n';
    m_out.write(m_bytes.constData(), qsizetype(last - m_bytes.constData()));
}

void TextPageWriter::beginPage(int number, const QString &title, const QStringList &headerLines)
{
    // A form feed goes before every page but the first.
    if (!m_first)
        m_out.write('\f');
    m_first = false;
    const QString page = QStringLiteral("Page ") + QString::number(number);
    // The width keeps at least two blanks between the title and the page number. For example, a
    // 20-character title and "Page 12" give max(26, 29) = 29, so 2 blanks.
    const int width = std::max<int>(m_lineWidth, int(title.size() + 2 + page.size()));
    line(title + QString(width - title.size() - page.size(), u' ') + page);
    for (const QString &h : headerLines)
        line(h);
    line({});
}

void TextPageWriter::headings(const QList<LayoutColumn> &columns)
{
    QStringList parts, rules;
    for (const LayoutColumn &c : columns) {
        parts << fit(c.heading, c.width, Align::Left, false);
        rules << QString(c.width, u'-');
    }
    line(parts.join(u' '));
    line(rules.join(u' '));
}

void TextPageWriter::row(const QList<Cell> &cells)
{
    m_row.clear(); // reused: one line per row adds up over a million rows
    // Cells beyond the columns are dropped; fewer cells leave the line short.
    for (qsizetype i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        if (i)
            m_row += u' ';
        const Cell &c = cells.at(i);
        appendFitted(m_row, c.text, m_columns.at(i).width, c.align, c.numeric);
    }
    line(m_row);
}

QList<Cell> withLabel(const QList<Cell> &cells, const QString &label)
{
    QList<Cell> out = cells;
    for (Cell &c : out) {
        // Only the first empty cell takes the label, left-aligned; with no empty cell the cells
        // are returned unchanged.
        if (c.text.isEmpty()) {
            c = Cell{label, Align::Left, false};
            break;
        }
    }
    return out;
}

void TextPageWriter::totalsBlock(QChar ruleChar, QList<Cell> cells)
{
    const qsizetype count = std::min(cells.size(), m_columns.size());
    // The label is the text in a column without a total of its own; it runs on over the
    // empty cells after it. When that room is too small it stands on the rule line instead,
    // left of the rules, so that it is never cut.
    QString ruleLabel;
    // The label is the first text in a column without a total; its room grows over the empty cells
    // that follow it.
    for (qsizetype i = 0; i < count; ++i) {
        if (m_columns.at(i).total != Total::None || cells.at(i).text.isEmpty())
            continue;
        int room = m_columns.at(i).width;
        for (qsizetype j = i + 1; j < count && cells.at(j).text.isEmpty(); ++j)
            room += 1 + m_columns.at(j).width;
        if (cells.at(i).text.size() > room) {
            ruleLabel = cells.at(i).text;
            cells[i].text.clear();
        }
        break;
    }
    QString rules = ruleLabel;
    int at = 0;
    for (const LayoutColumn &c : std::as_const(m_columns)) {
        const int start = at ? at + 1 : 0;
        at = start + c.width;
        // Columns that start under the moved label and its trailing blank get no rule. For a label
        // of 11 characters and widths 6, 6 and 8, the starts 0 and 7 are skipped and the rule
        // begins at 14.
        if (start < rules.size() + (ruleLabel.isEmpty() ? 0 : 1))
            continue; // under the label
        rules.resize(start, u' ');
        rules += QString(c.width, c.total == Total::None ? u' ' : ruleChar);
    }
    line(rules);

    m_row.clear();
    for (qsizetype i = 0; i < count;) {
        const Cell &c = cells.at(i);
        int width = m_columns.at(i).width;
        qsizetype next = i + 1;
        // Only left-aligned, non-numeric text spreads over the empty cells after it, taking in the
        // separating blanks.
        if (!c.numeric && c.align == Align::Left && !c.text.isEmpty()) {
            while (next < count && cells.at(next).text.isEmpty())
                width += 1 + m_columns.at(next++).width;
        }
        if (i)
            m_row += u' ';
        appendFitted(m_row, c.text, width, c.align, c.numeric);
        i = next;
    }
    line(m_row);
}

void TextPageWriter::groupHeader(int level, const QString &text)
{
    // Each level indents two blanks.
    line(QString(2 * level, u' ') + text);
}

void TextPageWriter::groupTotals(int level, const QString &label, const QList<Cell> &cells)
{
    // The group's label gets the same indent as its header; group totals use '-' rules, while the
    // report totals use '='.
    totalsBlock(u'-', withLabel(cells, QString(2 * level, u' ') + label));
}

void TextPageWriter::totals(const QList<Cell> &cells)
{
    totalsBlock(u'=', cells);
}

} // namespace orv::engine
