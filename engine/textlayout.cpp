#include "textlayout.h"

#include "outputfile.h"

namespace orv::engine {

Paginator::Paginator(QList<LayoutColumn> columns, QString title, QStringList headerLines,
                     int linesPerPage, int beginPage, int endPage, PageSink &sink)
    : m_columns(std::move(columns)), m_title(std::move(title)),
      m_headerLines(std::move(headerLines)), m_sink(sink)
{
    const int header = kHeaderLinesBeyondExtra + int(m_headerLines.size());
    // A page holds at least the header, the totals (2 lines) and one row.
    m_bodyLines = std::max(linesPerPage - header, 2);
    m_begin = beginPage > 0 ? beginPage : 1;
    m_end = endPage > 0 ? endPage : 0;
}

bool Paginator::emits(int page) const
{
    return page >= m_begin && (m_end == 0 || page <= m_end);
}

void Paginator::openPage()
{
    ++m_page;
    m_used = 0;
    m_open = true;
    if (emits(m_page)) {
        ++m_emitted;
        m_sink.beginPage(m_page, m_title, m_headerLines);
        m_sink.headings(m_columns);
    }
}

void Paginator::closePage()
{
    if (m_open && emits(m_page))
        m_sink.endPage();
    m_open = false;
}

void Paginator::addRow(const QList<Cell> &cells)
{
    if (!m_open || m_used >= m_bodyLines) {
        closePage();
        openPage();
    }
    ++m_used;
    if (emits(m_page))
        m_sink.row(cells);
}

bool Paginator::wantsMoreRows() const
{
    return !(m_end > 0 && (m_page > m_end || (m_page == m_end && m_used >= m_bodyLines)));
}

void Paginator::finish(const QList<Cell> &totals)
{
    if (!m_open)
        openPage(); // a report without rows still has its page
    if (!totals.isEmpty()) {
        if (m_used + 2 > m_bodyLines) {
            closePage();
            openPage();
        }
        m_used += 2;
        if (emits(m_page))
            m_sink.totals(totals);
    }
    closePage();
}

TextPageWriter::TextPageWriter(OutputFile &out, const QList<LayoutColumn> &columns)
    : m_out(out), m_columns(columns)
{
    for (const LayoutColumn &c : columns)
        m_lineWidth += c.width + (m_lineWidth ? 1 : 0);
}

QString TextPageWriter::fit(const QString &text, int width, Align align, bool numeric)
{
    qsizetype length = text.size();
    if (length > width) {
        if (numeric)
            return QString(width, u'#');
        qsizetype cut = width;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut; // never split a character
        return text.left(cut) + QString(width - cut, u' ');
    }
    const qsizetype pad = width - length;
    switch (align) {
    case Align::Right:
        return QString(pad, u' ') + text;
    case Align::Center:
        return QString(pad / 2, u' ') + text + QString(pad - pad / 2, u' ');
    default:
        return text + QString(pad, u' ');
    }
}

void TextPageWriter::line(const QString &text)
{
    // Trailing blanks carry nothing on a text page.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    const QByteArray bytes = QStringView(text).left(end).toUtf8();
    m_out.append(std::string_view(bytes.constData(), size_t(bytes.size())));
    m_out.append('\n');
}

void TextPageWriter::beginPage(int number, const QString &title, const QStringList &headerLines)
{
    if (!m_first)
        m_out.append('\f');
    m_first = false;
    const QString page = QStringLiteral("Page ") + QString::number(number);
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
    QString text;
    text.reserve(m_lineWidth + 1);
    for (qsizetype i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        if (i)
            text += u' ';
        const Cell &c = cells.at(i);
        text += fit(c.text, m_columns.at(i).width, c.align, c.numeric);
    }
    line(text);
}

void TextPageWriter::totals(const QList<Cell> &cells)
{
    QStringList rules;
    for (const LayoutColumn &c : std::as_const(m_columns))
        rules << QString(c.width, c.total == Total::None ? u' ' : u'=');
    line(rules.join(u' '));
    row(cells);
}

} // namespace orv::engine
