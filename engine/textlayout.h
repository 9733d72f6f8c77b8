#pragma once

#include "reportdefinition.h"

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
// when they do not fit. A group header takes one line and never stands last on a page
// (it moves to the next with the group's first row); a group's totals take two lines, as
// the report's totals do. Only the pages from beginPage to endPage reach the sink (0 or a
// negative number: unbounded).
class Paginator final
{
public:
    Paginator(QList<LayoutColumn> columns, QString title, QStringList headerLines, int linesPerPage,
              int beginPage, int endPage, PageSink &sink);

    void addRow(const QList<Cell> &cells);
    // newPage: the group starts on a page of its own (unless the page holds nothing yet).
    void groupHeader(int level, const QString &text, bool newPage);
    void groupTotals(int level, const QString &label, const QList<Cell> &cells);
    // False once nothing more can reach the sink (the end page is full).
    bool wantsMoreRows() const;
    // Ends the report; totals may be empty (no totals line).
    void finish(const QList<Cell> &totals);

    int pagesEmitted() const { return m_emitted; }
    // Every page the report has, emitted or not.
    int pagesMade() const { return m_page; }
    static constexpr int kHeaderLinesBeyondExtra = 4; // title, blank, headings, rule

private:
    bool emits(int page) const;
    // Opens a page when the current one cannot take lines more lines.
    void makeRoom(int lines);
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
    bool m_open = false;
    int m_emitted = 0;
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
