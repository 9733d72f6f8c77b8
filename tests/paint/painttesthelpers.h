#pragma once

// Shared by the printed-destination tests: a small report pushed through the engine's
// Paginator into a target, and the PDF readers of poppler-utils.
#include "painttarget.h"
#include "textlayout.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orv::test {

inline QList<engine::LayoutColumn> reportColumns()
{
    return {{QStringLiteral("Order"), 8, engine::Total::None},
            {QStringLiteral("Customer"), 20, engine::Total::None},
            {QStringLiteral("Amount"), 10, engine::Total::Sum}};
}

inline QList<engine::Cell> reportRow(int i)
{
    return {{QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')), engine::Align::Left, false},
            {QStringLiteral("Customer %1").arg(i), engine::Align::Left, false},
            {QString::number(i * 10), engine::Align::Right, true}};
}

struct ReportShape
{
    int rows = 100;
    int linesPerPage = 30;
    int beginPage = 0;
    int endPage = 0;
    QString title = QStringLiteral("Orders by Customer");
    QList<engine::LayoutColumn> columns = reportColumns();
    QList<int> givenWidths;      // empty: the columns' widths
    engine::PageDefinition page; // paper, orientation, margins, banding
};

// The request that paints the report into the PDF file.
inline paint::PaintRequest pdfRequest(const QString &file, const ReportShape &shape)
{
    paint::PaintRequest req;
    req.destination = ' ';
    req.outputFile = file;
    req.columns = shape.columns;
    req.linesPerPage = shape.linesPerPage;
    req.documentName = shape.title;
    req.page = shape.page;
    req.givenWidths = shape.givenWidths;
    return req;
}

// Pushes the rows, then a totals line, through a Paginator into the sink; the number of
// pages emitted.
inline int paintReport(engine::PageSink &sink, const ReportShape &shape)
{
    engine::Paginator pages(shape.columns, shape.title, {QStringLiteral("Run on 2026-12-13")},
                            shape.linesPerPage, shape.beginPage, shape.endPage, sink);
    qint64 sum = 0;
    for (int i = 1; i <= shape.rows && pages.wantsMoreRows(); ++i) {
        QList<engine::Cell> row = reportRow(i);
        while (row.size() < shape.columns.size())
            row << engine::Cell{QStringLiteral("x"), engine::Align::Left, false};
        pages.addRow(row);
        sum += i * 10;
    }
    QList<engine::Cell> totals(shape.columns.size());
    totals[2] = {QString::number(sum), engine::Align::Right, true};
    pages.finish(totals);
    return pages.pagesEmitted();
}

inline bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF, columns kept in place (-layout), pages separated by form feeds.
inline QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// A field of pdfinfo ("Pages", "Page size", "Title"); empty when missing.
inline QString pdfInfo(const QString &path, const QString &field)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpression re(
        QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline int pdfPages(const QString &path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

} // namespace orv::test
