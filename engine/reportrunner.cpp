#include "reportrunner.h"

#include "datasource.h"
#include "datawriter.h"
#include "destinations.h"
#include "guimodule.h"
#include "htmlreportwriter.h"
#include "layout/columnlayout.h"
#include "layout/groupbreaks.h"
#include "outputfile.h"
#include "painttarget.h"
#include "reportrtfwriter.h"
#include "rowloop.h"
#include "rtdialogs.h"
#include "textlayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace orv::engine {
namespace {

// Rows between two calls of the progress callback. It looks at the clock and lets events
// through only every 50 ms or so, so the calls are cheap; they are frequent so that slow
// rows (a remote source, wide formatted rows) still keep the program's windows answering.
constexpr qint64 kProgressEvery = 32;

QString unshowable(const ColumnDefinition &column)
{
    return QStringLiteral("Column %1 holds binary data, which a report cannot show")
        .arg(column.dataName());
}

RunResult cancelledAfter(qint64 rows)
{
    return {false, 'C', QStringLiteral("Cancelled after %1 rows").arg(rows), 0, rows};
}

// Why the current row cannot be shown, or empty: a value of binary data, in a group (when
// the groups are read) or in a column.
QString binaryValueIn(RowCursor &cursor, const QueryResult &query, bool groups)
{
    const int columns = int(query.columns.size());
    for (int g = 0; groups && g < int(query.groups.size()); ++g) {
        if (cursor.type(columns + g) == ValueType::Blob)
            return QStringLiteral("Group %1 holds binary data, which a report cannot show")
                .arg(query.groups.at(g).field);
    }
    for (int c = 0; c < columns; ++c) {
        if (cursor.type(c) == ValueType::Blob)
            return unshowable(query.columns.at(c));
    }
    return {};
}

} // namespace

RunResult forEachRow(RowCursor &cursor, const QueryResult &query, const ProgressCallback &progress,
                     RowReceiver &receiver)
{
    // A connection that breaks is the data source's failure (code D), not the report's.
    const auto cursorFailed = [&cursor](qint64 rows) -> RunResult {
        return {false, cursor.connectionLost() ? 'D' : 'R', cursor.error(), 0, rows};
    };
    bool more = receiver.wantsMoreRows() && cursor.next();
    if (!more && !cursor.error().isEmpty())
        return cursorFailed(0);
    if (const QString error = receiver.start(cursor, more); !error.isEmpty())
        return {false, 'R', error, 0, 0};
    qint64 rows = 0;
    for (; more; more = receiver.wantsMoreRows() && cursor.next()) {
        QString error = binaryValueIn(cursor, query, receiver.readsGroups());
        if (error.isEmpty())
            error = receiver.take(cursor);
        if (!error.isEmpty())
            return {false, 'R', error, 0, rows};
        if (++rows % kProgressEvery == 0) {
            if (const QString stop = receiver.checkpoint(); !stop.isEmpty())
                return {false, 'R', stop, 0, rows};
            if (progress && !progress(rows))
                return cancelledAfter(rows);
        }
    }
    if (!cursor.error().isEmpty())
        return cursorFailed(rows);
    return {true, 0, {}, 0, rows};
}

QLocale localeOf(const RunRequest &request)
{
    return request.locale.isEmpty() ? QLocale::c() : QLocale(request.locale);
}

namespace {

QList<LayoutColumn> layoutFor(const QueryResult &query)
{
    QList<LayoutColumn> layout;
    for (const ColumnDefinition &c : query.columns) {
        LayoutColumn l;
        l.heading = c.displayHeading();
        l.width = c.width > 0 ? c.width
                              : int(std::clamp<qsizetype>(l.heading.size(), 10, kMaxColumnWidth));
        l.total = c.total;
        layout << l;
    }
    return layout;
}

// The rows as cells of the pages: formatted, with the groups' breaks and totals.
// sinkError tells, when not empty, that the sink cannot go on (a file that cannot be
// written): the run stops with it.
class PageRows final : public RowReceiver
{
public:
    PageRows(const QueryResult &query, const QList<ValueFormat> &formats, Paginator &pages,
             GroupBreaks &groups, const RunRequest &request,
             const std::function<QString()> &sinkError)
        : m_query(query), m_formats(formats), m_pages(pages), m_groups(groups), m_request(request),
          m_sinkError(sinkError), m_cells(query.columns.size()), m_keys(query.groups.size())
    {
    }

    // Totals need every row; without them the run stops once the last wanted page is full.
    bool wantsMoreRows() const override
    {
        if (m_request.cutAfterEndPage && m_request.endPage > 0 &&
            (m_pages.pageComplete(m_request.endPage) || !m_sinkError().isEmpty())) {
            m_cut = true;
            return false;
        }
        return m_groups.hasTotals() || m_pages.wantsMoreRows();
    }
    // The rows stopped at the end page of a cut report (RunRequest::cutAfterEndPage).
    bool cut() const { return m_cut; }
    bool readsGroups() const override { return true; }

    QString take(RowCursor &cursor) override
    {
        const int columns = int(m_query.columns.size());
        const int groupCount = int(m_query.groups.size());
        for (int g = 0; g < groupCount; ++g) {
            const int c = columns + g;
            GroupKey &key = m_keys[g];
            key.type = cursor.type(c);
            const auto text = cursor.text(c);
            key.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
            key.number = key.type == ValueType::Integer || key.type == ValueType::Real
                             ? cursor.number(c)
                             : 0;
        }
        if (groupCount)
            m_groups.startRow(m_keys);
        for (int c = 0; c < columns; ++c)
            takeCell(cursor, c);
        m_pages.addRow(m_cells);
        return {};
    }

    QString checkpoint() override
    {
        if (QString error = m_sinkError(); !error.isEmpty())
            return error;
        if (m_request.pagesDone)
            m_request.pagesDone(m_pages.pagesEmitted());
        return {};
    }

private:
    void takeCell(RowCursor &cursor, int c)
    {
        const ValueType type = cursor.type(c);
        Cell &cell = m_cells[c];
        const ColumnDefinition &def = m_query.columns.at(c);
        const auto text = cursor.text(c);
        cell.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        cell.numeric = type == ValueType::Integer || type == ValueType::Real;
        const double number = cell.numeric ? cursor.number(c) : 0;
        m_groups.add(c, type, number, cell.text);
        const ValueFormat &format = m_formats.at(c);
        if (!format.isPlain()) {
            cell.text = format.format(type, cell.text, number);
            cell.numeric = format.showsNumber(type);
        }
        // A line break or form feed inside a value would break the page.
        for (QChar &ch : cell.text) {
            if (ch.unicode() < 0x20)
                ch = u' ';
        }
        cell.align =
            def.align != Align::Auto ? def.align : (cell.numeric ? Align::Right : Align::Left);
    }

    const QueryResult &m_query;
    const QList<ValueFormat> &m_formats;
    Paginator &m_pages;
    GroupBreaks &m_groups;
    const RunRequest &m_request;
    const std::function<QString()> &m_sinkError;
    QList<Cell> m_cells;
    QList<GroupKey> m_keys;
    mutable bool m_cut = false;
};

// Cuts the rows into pages for the sink. sinkError tells, when not empty, that the sink
// cannot go on (a file that cannot be written): the run stops with it.
RunResult paginate(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress, const QList<LayoutColumn> &layout,
                   PageSink &sink, const std::function<QString()> &sinkError)
{
    const QLocale locale = localeOf(request);
    QList<ValueFormat> formats;
    for (const ColumnDefinition &c : query.columns)
        formats << ValueFormat(c.format, c.emptyText, locale);
    Paginator pages(layout, request.title,
                    (request.subtitle.isEmpty() ? QStringList() : QStringList{request.subtitle})
                        << QStringLiteral("Run date: ") + request.runDate.toString(Qt::ISODate),
                    request.linesPerPage, request.beginPage, request.endPage, sink);
    GroupBreaks groups(groupLevels(query.groups, query.columns, formats), query.columns, formats,
                       pages);
    PageRows receiver(query, formats, pages, groups, request, sinkError);
    const RunResult walked = forEachRow(cursor, query, progress, receiver);
    if (!walked.ok)
        return walked;
    const qint64 rows = walked.rows;
    if (receiver.cut()) {
        pages.finish({}); // the page ends where the rows stopped, without totals
        return {true, 0, {}, pages.pagesEmitted(), rows};
    }
    groups.finish();
    if (const QString error = sinkError(); !error.isEmpty())
        return {false, 'R', error, 0, rows};
    // A start page past the last one would leave a file without a page in place of the
    // output: the run fails before anything is put in place.
    if (pages.pagesEmitted() == 0 && pages.pagesMade() > 0)
        return {false, 'R',
                QStringLiteral("The start page %1 is past the report's last page (%2); nothing "
                               "was written")
                    .arg(request.beginPage)
                    .arg(pages.pagesMade()),
                0, rows};
    if (request.pagesDone)
        request.pagesDone(pages.pagesEmitted());
    return {true, 0, {}, pages.pagesEmitted(), rows};
}

RunResult writeText(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                    const ProgressCallback &progress)
{
    OutputFile out(OutputFile::reportWording());
    if (!out.open(request.outputFile))
        return {false, 'R', out.errorString(), 0, 0};
    const QList<LayoutColumn> layout = layoutFor(query);
    TextPageWriter writer(out, layout);
    RunResult result = paginate(cursor, query, request, progress, layout, writer,
                                [&out] { return out.failed() ? out.errorString() : QString(); });
    if (result.ok && !out.commit())
        return {false, 'R', out.errorString(), 0, result.rows};
    return result;
}

writers::CellAlign rtfAlign(Align align)
{
    switch (align) {
    case Align::Center:
        return writers::CellAlign::Center;
    case Align::Right:
        return writers::CellAlign::Right;
    default:
        return writers::CellAlign::Left;
    }
}

// The formatted report's pages into the RTF or the HTML writer. The first failure is
// kept; the writer refuses every call after it.
template <class Writer> class ReportPageSink final : public PageSink
{
public:
    ReportPageSink(Writer &writer, QList<writers::ReportColumn> columns)
        : m_writer(writer), m_columns(std::move(columns))
    {
    }

    void beginPage(int number, const QString &, const QStringList &headerLines) override
    {
        // The writer sets the title itself; the RTF's page number is a header line of ours.
        if constexpr (std::is_same_v<Writer, writers::ReportRtfWriter>)
            check(m_writer.beginPage(number, QStringList{QStringLiteral("Page %1").arg(number)} +
                                                 headerLines));
        else
            check(m_writer.beginPage(number, headerLines));
    }
    void headings(const QList<LayoutColumn> &) override { check(m_writer.headings(m_columns)); }
    void row(const QList<Cell> &cells) override { check(m_writer.row(convert(cells))); }
    void totals(const QList<Cell> &cells) override { check(m_writer.totals(convert(cells))); }
    void groupHeader(int level, const QString &text) override
    {
        check(m_writer.groupHeader(level, text));
    }
    void groupTotals(int level, const QString &label, const QList<Cell> &cells) override
    {
        check(m_writer.groupTotals(level, label, convert(cells)));
    }
    void endPage() override { check(m_writer.endPage()); }

    QString error() const { return m_error; }

private:
    void check(bool ok)
    {
        if (!ok && m_error.isEmpty())
            m_error = m_writer.errorString();
    }
    QList<writers::ReportCell> convert(const QList<Cell> &cells)
    {
        m_cells.resize(cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i)
            m_cells[i] = {cells.at(i).text, rtfAlign(cells.at(i).align)};
        return m_cells;
    }

    Writer &m_writer;
    QList<writers::ReportColumn> m_columns;
    QList<writers::ReportCell> m_cells;
    QString m_error;
};

// The formatted report as RTF pages or, one page long, as HTML.
template <class Writer>
RunResult writeReport(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                      const ProgressCallback &progress)
{
    constexpr bool kHtml = std::is_same_v<Writer, writers::HtmlReportWriter>;
    QList<LayoutColumn> layout = layoutFor(query);
    settleColumns(layout, query, cursor, localeOf(request));
    QList<writers::ReportColumn> columns;
    for (const LayoutColumn &c : std::as_const(layout))
        columns << writers::ReportColumn{c.heading, c.width, rtfAlign(c.headingAlign)};
    Writer writer;
    bool begun = false;
    if constexpr (kHtml)
        begun = writer.begin(request.outputFile, request.title, request.page.banding);
    else
        begun = writer.begin(request.outputFile, request.title);
    if (!begun)
        return {false, 'R', writer.errorString(), 0, 0};
    // An HTML page is one page, whatever the report's page length or range.
    RunRequest onePage = request;
    if constexpr (kHtml) {
        onePage.linesPerPage = 1 << 30;
        onePage.beginPage = 0;
        onePage.endPage = 0;
    }
    ReportPageSink<Writer> sink(writer, columns);
    RunResult result =
        paginate(cursor, query, onePage, progress, layout, sink, [&sink] { return sink.error(); });
    if (!result.ok) {
        writer.abort();
        return result;
    }
    if (!writer.finish())
        return {false, 'R', writer.errorString(), 0, result.rows};
    return result;
}

RunResult writePainted(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                       const ProgressCallback &progress)
{
    QList<LayoutColumn> layout = layoutFor(query);
    settleColumns(layout, query, cursor, localeOf(request));
    if (request.destination == 'D' && !request.makePaintTarget && !rtdialogs::widgetsAvailable())
        return {false, 'C', rtdialogs::unavailableMessage(QStringLiteral("The preview")), 0, 0};
    paint::PaintRequest paintRequest;
    paintRequest.destination = request.destination;
    paintRequest.outputFile = request.outputFile;
    paintRequest.printer = request.printer;
    paintRequest.copies = request.copies;
    paintRequest.columns = layout;
    paintRequest.linesPerPage = request.linesPerPage;
    paintRequest.documentName = request.title;
    paintRequest.page = request.page;
    for (const ColumnDefinition &c : query.columns)
        paintRequest.givenWidths << c.width;
    paint::PaintStatus status;
    std::unique_ptr<paint::PaintTarget> target =
        request.makePaintTarget ? request.makePaintTarget(paintRequest, &status)
                                : gui::makePaintTarget(paintRequest, &status);
    if (!target)
        return {false, status.code ? status.code : 'R', status.message, 0, 0};
    PageSink &sink = *target;
    RunResult result = paginate(cursor, query, request, progress, layout, sink, [&target] {
        const paint::PaintStatus s = target->status();
        return s.ok ? QString() : s.message;
    });
    if (!result.ok) {
        target->abort();
        return result;
    }
    // PDF and printer: the pages are painted now that their number is known. A cut
    // report's target may have said it had enough: that is no failure.
    status = target->render([&] { return !progress || progress(result.rows); });
    if (request.cutAfterEndPage)
        status = {};
    if (!status.ok) {
        target->abort();
        return {false, status.code ? status.code : 'R', status.message, 0, result.rows};
    }
    if (request.beforeDelivery)
        request.beforeDelivery();
    status = target->finish();
    if (!status.ok && !request.cutAfterEndPage)
        return {false, status.code ? status.code : 'R', status.message, 0, result.rows};
    return result;
}

} // namespace

writers::ColumnType dataColumnType(DeclaredType declared, ValueType first)
{
    switch (declared) {
    case DeclaredType::Integer:
    case DeclaredType::Real:
        return writers::ColumnType::Number;
    case DeclaredType::Date:
        return writers::ColumnType::Date;
    case DeclaredType::Logical:
        return writers::ColumnType::Logical;
    case DeclaredType::Text:
    case DeclaredType::DateTime:
        return writers::ColumnType::Text;
    case DeclaredType::Unknown:
        break;
    }
    return first == ValueType::Integer || first == ValueType::Real ? writers::ColumnType::Number
                                                                   : writers::ColumnType::Text;
}

writers::Column dataColumn(const QueryResult &query, RowCursor &cursor, int column, bool hasRow)
{
    const ColumnDefinition &def = query.columns.at(column);
    writers::Column out;
    out.name = def.dataName();
    out.heading = def.displayHeading();
    out.width = def.width;
    out.type =
        dataColumnType(cursor.declaredType(column), hasRow ? cursor.type(column) : ValueType::Null);
    return out;
}

QVariant dataValue(RowCursor &cursor, int column, ValueType type, writers::ColumnType columnType)
{
    switch (type) {
    case ValueType::Null:
    case ValueType::Blob:
        return {};
    case ValueType::Integer: {
        const auto text = cursor.text(column);
        qint64 value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return cursor.number(column);
        if (columnType == writers::ColumnType::Logical)
            return value != 0;
        return value;
    }
    case ValueType::Real:
        if (columnType == writers::ColumnType::Logical)
            return cursor.number(column) != 0;
        return cursor.number(column);
    case ValueType::Text: {
        const auto text = cursor.text(column);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    }
    return {};
}

namespace {

// The rows of a data destination (delimited text, DBF, merge document, worksheet) into
// its writer: every row, no pages. The first row settles the type of a column that the
// data source does not declare.
class DataRows final : public RowReceiver
{
public:
    DataRows(writers::DataWriter &writer, const QueryResult &query, const QString &outputFile)
        : m_writer(writer), m_query(query), m_outputFile(outputFile),
          m_asText(writer.takesSourceText())
    {
        if (m_asText)
            m_texts.resize(size_t(query.columns.size()));
        else
            m_values.resize(query.columns.size());
    }

    QString start(RowCursor &cursor, bool hasRow) override
    {
        for (qsizetype c = 0; c < m_query.columns.size(); ++c)
            m_columns << dataColumn(m_query, cursor, int(c), hasRow);
        return m_writer.begin(m_outputFile, m_columns) ? QString() : m_writer.errorString();
    }

    QString take(RowCursor &cursor) override
    {
        bool written = false;
        if (m_asText) {
            // The cursor's own bytes, borrowed until its next row: nothing is copied here.
            for (size_t c = 0; c < m_texts.size(); ++c) {
                const bool isNull = cursor.type(int(c)) == ValueType::Null;
                m_texts[c] = {isNull ? std::string_view() : cursor.text(int(c)), isNull};
            }
            written = m_writer.writeSourceRow(m_texts);
        } else {
            for (int c = 0; c < int(m_values.size()); ++c)
                m_values[c] = dataValue(cursor, c, cursor.type(c), m_columns.at(c).type);
            written = m_writer.writeRow(m_values);
        }
        return written ? QString() : m_writer.errorString();
    }

private:
    writers::DataWriter &m_writer;
    const QueryResult &m_query;
    const QString &m_outputFile;
    const bool m_asText;
    QList<writers::Column> m_columns;
    QVariantList m_values;
    std::vector<writers::SourceText> m_texts;
};

RunResult writeData(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                    const ProgressCallback &progress)
{
    std::unique_ptr<writers::DataWriter> writer = writers::makeRowWriter(request.destination);
    if (!writer)
        return {false, 'R',
                QStringLiteral("No writer for destination \"%1\"")
                    .arg(QLatin1Char(request.destination)),
                0, 0};
    DataRows receiver(*writer, query, request.outputFile);
    const RunResult result = forEachRow(cursor, query, progress, receiver);
    if (!result.ok) {
        writer->abort();
        return result;
    }
    if (!writer->finish())
        return {false, 'R', writer->errorString(), 0, result.rows};
    return result;
}

} // namespace

namespace {

QString unexpectedColumns()
{
    return QStringLiteral("The query returned an unexpected set of columns");
}

// The run stopped once its statement is prepared; of the destination only what the run
// would need before its first page: a window for the preview, a printer queue (looked up
// as the run does it, but no job is started).
RunResult checkWith(Connection &connection, const QueryResult &query, const RunRequest &request)
{
    QString error;
    const std::optional<int> columns = connection.prepare(query.sql, query.binds, &error);
    if (!columns)
        return {false, 'R', error, 0, 0};
    if (*columns != query.valuesPerRow())
        return {false, 'R', unexpectedColumns(), 0, 0};
    QString &needs = *request.checkNeeds;
    if (request.destination == 'D' && !request.makePaintTarget && !rtdialogs::widgetsAvailable()) {
        needs = rtdialogs::unavailableMessage(QStringLiteral("The preview"));
    } else if (request.destination == 'P') {
        paint::PaintRequest printer;
        printer.destination = 'P';
        printer.printer = request.printer;
        printer.copies = request.copies;
        printer.columns = layoutFor(query);
        printer.linesPerPage = request.linesPerPage;
        printer.documentName = request.title;
        paint::PaintStatus status;
        if (auto target = gui::makePaintTarget(printer, &status))
            target->abort();
        else
            needs = status.message;
    }
    return {true, 0, {}, 0, 0};
}

RunResult runWith(Connection &connection, const QueryResult &query, const RunRequest &request,
                  const ProgressCallback &progress)
{
    if (request.checkNeeds)
        return checkWith(connection, query, request);
    QString error;
    auto cursor = connection.execute(query.sql, query.binds, &error);
    if (!cursor)
        return {false, 'R', error, 0, 0};
    if (cursor->columnCount() != query.valuesPerRow())
        return {false, 'R', unexpectedColumns(), 0, 0};
    switch (writerFor(request.destination, request.outputFile.toStdString())) {
    case DestinationWriter::TextPages:
        return writeText(*cursor, query, request, progress);
    case DestinationWriter::DelimitedText:
    case DestinationWriter::Dbf:
    case DestinationWriter::MergeDocument:
    case DestinationWriter::Worksheet:
        return writeData(*cursor, query, request, progress);
    case DestinationWriter::Workbook:
        return writeWorkbook(*cursor, query, request, progress);
    case DestinationWriter::RtfReport:
        return writeReport<writers::ReportRtfWriter>(*cursor, query, request, progress);
    case DestinationWriter::HtmlReport:
        return writeReport<writers::HtmlReportWriter>(*cursor, query, request, progress);
    case DestinationWriter::Painter:
        return writePainted(*cursor, query, request, progress);
    case DestinationWriter::Asked:
        break;
    }
    return {
        false, 'R',
        QStringLiteral("Unknown destination \"%1\"").arg(QString(QLatin1Char(request.destination))),
        0, 0};
}

} // namespace

RunResult runQuery(Connection &connection, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress)
{
    // '?' only reaches here in a check: the file is asked with the destination.
    if (writesOutputFile(request.destination) && request.outputFile.trimmed().isEmpty())
        return {false, 'R', QStringLiteral("No output file was given"), 0, 0};
    // A cancel seen while the database works (sorting before the first row, say) ends the
    // statement; the run then reports the cancel, not the interrupted statement.
    bool cancelled = false;
    qint64 rowsSeen = 0;
    const ProgressCallback tick = [&](qint64 rows) {
        rowsSeen = std::max(rowsSeen, rows);
        cancelled = cancelled || (progress && !progress(rowsSeen));
        return !cancelled;
    };
    connection.setBusyCallback([&] { return tick(-1); });
    RunResult result = runWith(connection, query, request, tick);
    connection.setBusyCallback({});
    if (cancelled && !result.ok)
        return cancelledAfter(rowsSeen);
    return result;
}

} // namespace orv::engine
