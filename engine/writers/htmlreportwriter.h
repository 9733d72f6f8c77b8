#pragma once

#include "reportrtfwriter.h"
#include "writeroutput.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::writers {

// The formatted report as one self-contained HTML page (UTF-8): the title as a heading,
// the header lines under it, then one table with the column headings, the group headers,
// the rows (banded when asked), each group's subtotals and the report's totals. A small
// stylesheet is embedded, with print rules (headings repeated on each printed page, no
// row cut in two); no script and nothing loaded from elsewhere. Every text is escaped.
//
// It takes the calls of ReportRtfWriter in the same order. The page is one: only the
// first page's header lines and headings are written, later pages go on in the same table.
class HtmlReportWriter final
{
public:
    HtmlReportWriter();
    ~HtmlReportWriter();
    Q_DISABLE_COPY_MOVE(HtmlReportWriter)

    bool begin(const QString &targetPath, const QString &title, bool banding = false);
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

    // text with &, <, >, " and ' as references and control characters as blanks.
    static QByteArray escape(const QString &text);

private:
    bool fail(const QString &message) { return m_output.fail(message); }
    bool tableRow(const QList<ReportCell> &cells, const char *rowClass, int mergeFrom = 0,
                  int mergeTo = 0);

    WriterOutput m_output;
    QString m_title;
    int m_columns = 0; // 0 until the headings are written
    int m_band = 0;
    bool m_banding = false;
    bool m_headerWritten = false;
};

} // namespace orv::writers
