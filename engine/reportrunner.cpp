#include "reportrunner.h"

#include "datasource.h"
#include "outputfile.h"
#include "textlayout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orv::engine {
namespace {

constexpr qint64 kProgressEvery = 512;

QString unshowable(const ColumnDefinition &column)
{
    return QStringLiteral("Column %1 holds binary data, which a report cannot show")
        .arg(column.dataName());
}

QString formatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return QString::fromLatin1(text);
}

// The running total of one column.
class Accumulator
{
public:
    explicit Accumulator(Total kind) : m_kind(kind) {}

    void add(RowCursor &cursor, int column, ValueType type)
    {
        if (m_kind == Total::None || type == ValueType::Null)
            return;
        ++m_count;
        if (type == ValueType::Integer || type == ValueType::Real) {
            const double v = cursor.number(column);
            m_integers = m_integers && type == ValueType::Integer;
            m_sum += v;
            if (!m_numbers || v < m_min)
                m_min = v;
            if (!m_numbers || v > m_max)
                m_max = v;
            ++m_numbers;
        } else if (m_kind == Total::Min || m_kind == Total::Max) {
            const auto t = cursor.text(column);
            const QString s = QString::fromUtf8(t.data(), qsizetype(t.size()));
            if (!m_texts || s < m_textMin)
                m_textMin = s;
            if (!m_texts || s > m_textMax)
                m_textMax = s;
            ++m_texts;
        }
    }

    Cell cell() const
    {
        Cell c;
        c.align = Align::Right;
        c.numeric = true;
        switch (m_kind) {
        case Total::None:
            c.numeric = false;
            break;
        case Total::Count:
            c.text = QString::number(m_count);
            break;
        case Total::Sum:
            c.text = integral(m_sum) ? QString::number(qint64(m_sum)) : formatNumber(m_sum);
            break;
        case Total::Avg:
            if (m_numbers)
                c.text = QString::number(m_sum / double(m_numbers), 'f', 2);
            break;
        case Total::Min:
        case Total::Max:
            if (m_numbers) {
                const double v = m_kind == Total::Min ? m_min : m_max;
                c.text = integral(v) ? QString::number(qint64(v)) : formatNumber(v);
            } else if (m_texts) {
                c.text = m_kind == Total::Min ? m_textMin : m_textMax;
                c.align = Align::Left;
                c.numeric = false;
            }
            break;
        }
        return c;
    }

private:
    bool integral(double v) const { return m_integers && std::fabs(v) < 9.0e15; }

    Total m_kind;
    qint64 m_count = 0;
    qint64 m_numbers = 0;
    qint64 m_texts = 0;
    double m_sum = 0;
    double m_min = 0;
    double m_max = 0;
    bool m_integers = true;
    QString m_textMin, m_textMax;
};

bool needsQuotes(std::string_view v)
{
    for (const char ch : v) {
        if (ch == ',' || ch == '"' || ch == '\n' || ch == '\r')
            return true;
    }
    return false;
}

void appendCsvField(OutputFile &out, std::string_view v)
{
    if (!needsQuotes(v)) {
        out.append(v);
        return;
    }
    out.append('"');
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '"') {
            out.append(v.substr(start, i - start + 1));
            out.append('"');
            start = i + 1;
        }
    }
    out.append(v.substr(start));
    out.append('"');
}

RunResult cancelledAfter(qint64 rows)
{
    return {false, 'C', QStringLiteral("Cancelled after %1 rows").arg(rows), 0, rows};
}

RunResult writeCsv(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress)
{
    OutputFile out;
    if (!out.open(request.outputFile))
        return {false, 'R', out.errorString(), 0, 0};
    const int columns = cursor.columnCount();
    for (int c = 0; c < columns; ++c) {
        if (c)
            out.append(',');
        const QByteArray name = query.columns.at(c).dataName().toUtf8();
        appendCsvField(out, std::string_view(name.constData(), size_t(name.size())));
    }
    out.append(std::string_view("\r\n"));
    qint64 rows = 0;
    while (cursor.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out.append(',');
            switch (cursor.type(c)) {
            case ValueType::Null:
                break;
            case ValueType::Blob:
                return {false, 'R', unshowable(query.columns.at(c)), 0, rows};
            case ValueType::Integer:
            case ValueType::Real:
                out.append(cursor.text(c));
                break;
            case ValueType::Text:
                appendCsvField(out, cursor.text(c));
                break;
            }
        }
        out.append(std::string_view("\r\n"));
        if (++rows % kProgressEvery == 0 && progress && !progress(rows))
            return cancelledAfter(rows);
    }
    if (!cursor.error().isEmpty())
        return {false, 'R', cursor.error(), 0, rows};
    if (!out.commit())
        return {false, 'R', out.errorString(), 0, rows};
    return {true, 0, {}, 0, rows};
}

RunResult writeText(RowCursor &cursor, const QueryResult &query, const RunRequest &request,
                    const ProgressCallback &progress)
{
    OutputFile out;
    if (!out.open(request.outputFile))
        return {false, 'R', out.errorString(), 0, 0};
    QList<LayoutColumn> layout;
    std::vector<Accumulator> totals;
    bool anyTotal = false;
    for (const ColumnDefinition &c : query.columns) {
        LayoutColumn l;
        l.heading = c.displayHeading();
        l.width = c.width > 0 ? c.width : std::max<int>(int(l.heading.size()), 10);
        l.total = c.total;
        layout << l;
        totals.emplace_back(c.total);
        anyTotal = anyTotal || c.total != Total::None;
    }
    TextPageWriter writer(out, layout);
    Paginator pages(layout, request.title,
                    {QStringLiteral("Run date: ") + request.runDate.toString(Qt::ISODate)},
                    request.linesPerPage, request.beginPage, request.endPage, writer);
    const int columns = cursor.columnCount();
    QList<Cell> cells(columns);
    qint64 rows = 0;
    // Totals need every row; without them the run stops once the last wanted page is full.
    while ((anyTotal || pages.wantsMoreRows()) && cursor.next()) {
        for (int c = 0; c < columns; ++c) {
            const ValueType type = cursor.type(c);
            Cell &cell = cells[c];
            const ColumnDefinition &def = query.columns.at(c);
            if (type == ValueType::Blob)
                return {false, 'R', unshowable(def), 0, rows};
            const auto text = cursor.text(c);
            cell.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
            // A line break or form feed inside a value would break the page.
            for (QChar &ch : cell.text) {
                if (ch.unicode() < 0x20)
                    ch = u' ';
            }
            cell.numeric = type == ValueType::Integer || type == ValueType::Real;
            cell.align = def.align != Align::Auto ? def.align
                                                  : (cell.numeric ? Align::Right : Align::Left);
            totals[size_t(c)].add(cursor, c, type);
        }
        pages.addRow(cells);
        if (++rows % kProgressEvery == 0 && progress && !progress(rows))
            return cancelledAfter(rows);
    }
    if (!cursor.error().isEmpty())
        return {false, 'R', cursor.error(), 0, rows};
    QList<Cell> totalCells;
    if (anyTotal) {
        for (int c = 0; c < columns; ++c) {
            Cell cell = totals[size_t(c)].cell();
            if (query.columns.at(c).align != Align::Auto && query.columns.at(c).total != Total::None)
                cell.align = query.columns.at(c).align;
            totalCells << cell;
        }
        if (!query.columns.isEmpty() && query.columns.first().total == Total::None)
            totalCells[0] = Cell{QStringLiteral("Total"), Align::Left, false};
    }
    pages.finish(totalCells);
    if (!out.commit())
        return {false, 'R', out.errorString(), 0, rows};
    return {true, 0, {}, pages.pagesEmitted(), rows};
}

} // namespace

namespace {

RunResult runWith(Connection &connection, const QueryResult &query, const RunRequest &request,
                  const ProgressCallback &progress)
{
    QString error;
    auto cursor = connection.execute(query.sql, query.binds, &error);
    if (!cursor)
        return {false, 'R', error, 0, 0};
    if (cursor->columnCount() != query.columns.size())
        return {false, 'R', QStringLiteral("The query returned an unexpected set of columns"), 0, 0};
    switch (request.destination) {
    case 'C':
        return writeCsv(*cursor, query, request, progress);
    case 'T':
        return writeText(*cursor, query, request, progress);
    default:
        return {false, 'R',
                QStringLiteral("Destination \"%1\" is not available yet").arg(QString(QLatin1Char(request.destination))),
                0, 0};
    }
}

} // namespace

RunResult runQuery(Connection &connection, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress)
{
    if (request.outputFile.trimmed().isEmpty())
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
