#pragma once

#include "painttarget.h"
#include "querybuilder.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace orv::engine {

class Connection;

// Makes the target of a painted destination; nullptr with *status set when it cannot.
using PaintTargetMaker = std::function<std::unique_ptr<paint::PaintTarget>(
    const paint::PaintRequest &request, paint::PaintStatus *status)>;

struct RunRequest
{
    // 'T' text pages, 'C' delimited text, 'X' DBF, 'M' merge document, 'W' worksheet,
    // 'R' RTF report, ' ' PDF file, 'P' printer, 'D' preview. Never '?': the caller asks.
    char destination = 'T';
    QString outputFile; // every destination but 'P' and 'D'
    QString printer;    // 'P': device name; empty: the default printer; "?": the print dialog
    int copies = 1;     // 'P'
    int beginPage = 0;  // paginated destinations only
    int endPage = 0;
    QString title; // parameters already inserted
    QDate runDate;
    int linesPerPage = 60;
    QString subtitle;    // parameters already inserted; empty: none
    PageDefinition page; // the painted page: paper, orientation, margins, banding
    QString locale;      // of the formats; empty: the C locale
    // Told the pages emitted so far, now and then (paginated destinations).
    std::function<void(int pages)> pagesDone;
    // Called once the report is complete, before it is delivered (the preview opens after).
    std::function<void()> beforeDelivery;
    // Set: a check. The run stops once its statement is prepared (nothing is fetched,
    // written, printed or shown; the destination may be '?' here, nothing is asked), and
    // *checkNeeds receives what only a person or a printer can give the run (a window for
    // the preview, a printer queue), empty when it needs neither.
    QString *checkNeeds = nullptr;
    // Set: the target of the painted destinations (' ', 'P', 'D') instead of the module's.
    PaintTargetMaker makePaintTarget;
    // The report cut after the end page (the designer's preview of its first page): rows
    // are read only until that page is complete or the sink's status turns not ok, even
    // for a sink that sees every page and for totals that would need every row; the totals
    // of later pages are not shown, and a sink that says it had enough is no failure.
    bool cutAfterEndPage = false;
};

// Called every so many rows; returning false cancels the run.
using ProgressCallback = std::function<bool(qint64 rows)>;

struct RunResult
{
    bool ok = false;
    char code = 0; // 'C' cancelled, 'R' could not complete, 'D' the data source failed
    QString message;
    int pages = 0;
    qint64 rows = 0;
};

// Runs the query and streams its rows to the destination's writer: memory does not grow
// with the number of rows.
RunResult runQuery(Connection &connection, const QueryResult &query, const RunRequest &request,
                   const ProgressCallback &progress);

} // namespace orv::engine
