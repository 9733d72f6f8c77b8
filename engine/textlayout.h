#pragma once

#include "library/reportdefinition.h"

#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

namespace orv {
class OutputFile;
}

namespace orv::engine {

struct LayoutColumn
{
    QString heading;
    int width = 10;
    Total total = Total::None;
    // Where the heading stands, from the column's alignment or its type; Auto: not known,
    // the painted pages then follow the first row's values.
    Align headingAlign = Align::Auto;
    // The decimal point of the column's numbers as they are shown ('.' or ','); null: not
    // known, the painted pages then tell it from the texts.
    QChar decimalPoint = QChar();
};

// One formatted cell; align is Left, Center or Right (never Auto), numeric says that a
// value too wide for its column is shown as #### rather than cut.
struct Cell
{
    QString text;
    Align align = Align::Left;
    bool numeric = false;
};

// Receives the pages the paginator decides to emit (those within the page range).
class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual void beginPage(int number, const QString &title, const QStringList &headerLines) = 0;
    // True for a sink that needs the whole report (the number of its pages, the first page
    // to size its columns): it then also gets the pages outside the page range, each
    // opened by beginPageOutsideRange instead of beginPage, and the run reads every row.
    virtual bool seesEveryPage() const { return false; }
    virtual void beginPageOutsideRange(int number) { Q_UNUSED(number) }
    virtual void headings(const QList<LayoutColumn> &columns) = 0;
    virtual void row(const QList<Cell> &cells) = 0;
    // A group starts (level 0 is the outermost group); text is its header, already filled in.
    virtual void groupHeader(int level, const QString &text)
    {
        Q_UNUSED(level)
        Q_UNUSED(text)
    }
    // A group ends: label names it ("Total Texas"), cells hold its subtotals under their columns.
    virtual void groupTotals(int level, const QString &label, const QList<Cell> &cells)
    {
        Q_UNUSED(level)
        Q_UNUSED(label)
        Q_UNUSED(cells)
    }
    virtual void totals(const QList<Cell> &cells) = 0;
    virtual void endPage() = 0;
};

// Cuts the report into pages of a fixed number of lines: each page starts with the title
// and page number, the header lines (the run date), a blank line, the column headings and
// a rule; the totals (a rule and one line) end the last page, or open a page of their own
// when they do not fit. A group header takes one line and never stands last on a page:
// the headers that start together move to the next page with the group's first row. A
// page that opens inside a group repeats the headers of the groups that go on, marked
// "(continued)". A group's totals take two lines, as the report's totals do. Only the
// pages from beginPage to endPage reach the sink (0 or a negative number: unbounded),
// unless the sink sees every page.
class Paginator final
{
public:
    Paginator(QList<LayoutColumn> columns, QString title, QStringList headerLines, int linesPerPage,
              int beginPage, int endPage, PageSink &sink);

    void addRow(const QList<Cell> &cells);
    // newPage: the group starts on a page of its own (unless the page holds nothing yet).
    // together: the headers that start here, this one and the inner ones after it; they
    // stay on one page with the first row.
    void groupHeader(int level, const QString &text, bool newPage, int together = 1);
    void groupTotals(int level, const QString &label, const QList<Cell> &cells);
    // False once nothing more can reach the sink (the end page is full).
    bool wantsMoreRows() const;
    // True once page has no room left for a line (or a later page has begun).
    bool pageComplete(int page) const
    {
        return m_page > page || (m_page == page && m_open && m_used >= m_bodyLines);
    }
    // Ends the report; totals may be empty (no totals line).
    void finish(const QList<Cell> &totals);

    int pagesEmitted() const { return m_emitted; }
    // Every page the report has, emitted or not.
    int pagesMade() const { return m_page; }
    static constexpr int kHeaderLinesBeyondExtra = 4; // title, blank, headings, rule

private:
    bool emits(int page) const;
    bool sends(int page) const { return m_everyPage || emits(page); }
    // Opens a page when the current one cannot take lines more lines; the first depth open
    // groups go on across the break.
    void makeRoom(int lines, qsizetype depth);
    // Opens the next page, with the headers of the first depth open groups repeated as far
    // as they leave room for needed lines.
    void breakPage(qsizetype depth, int needed);
    // True while the page holds nothing but repeated headers.
    bool pageIsFresh() const { return m_open && m_used == m_repeated; }
    void openPage();
    void closePage();

    QList<LayoutColumn> m_columns;
    QString m_title;
    QStringList m_headerLines;
    PageSink &m_sink;
    int m_bodyLines = 1;
    int m_begin = 1;
    int m_end = 0;
    int m_page = 0;
    int m_used = 0;
    int m_repeated = 0; // lines of this page taken by repeated headers
    bool m_open = false;
    bool m_everyPage = false;
    int m_emitted = 0;
    QStringList m_openHeaders; // of the groups open now, outermost first
};

// cells with label in the first empty cell (none: the label is left out).
QList<Cell> withLabel(const QList<Cell> &cells, const QString &label);

// Plain text pages, a form feed between pages, lines ending in LF.
class TextPageWriter final : public PageSink
{
public:
    TextPageWriter(OutputFile &out, const QList<LayoutColumn> &columns);

    void beginPage(int number, const QString &title, const QStringList &headerLines) override;
    void headings(const QList<LayoutColumn> &columns) override;
    void row(const QList<Cell> &cells) override;
    void groupHeader(int level, const QString &text) override;
    void groupTotals(int level, const QString &label, const QList<Cell> &cells) override;
    void totals(const QList<Cell> &cells) override;
    void endPage() override {}

    // text fitted into width characters
    static QString fit(const QString &text, int width, Align align, bool numeric);

private:
    void line(const QString &text);
    // A rule under the columns with totals, then the totals line with its label.
    void totalsBlock(QChar ruleChar, QList<Cell> cells);

    OutputFile &m_out;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_bytes;
    QString m_row;
    QList<LayoutColumn> m_columns;
    int m_lineWidth = 0;
    bool m_first = true;
};

} // namespace orv::engine
