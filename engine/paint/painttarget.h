#pragma once

// The printed destinations of a report: " " (a PDF file), "P" (a printer) and "D" (the
// preview window). Each is a PageSink for the Paginator that sees every page: it counts
// them ("Page n of m") and sizes its columns from the report's first page, but keeps and
// paints only the pages within the page range; at finish() it delivers the result.
//
// Call sequence (from the report runner):
//
//     orv::paint::PaintRequest req;
//     req.destination = 'P';           // ' ', 'P' or 'D'
//     req.printer = printerName;       // "P": device name, "" default, "?" print dialog
//     req.copies = copies;             // "P" only
//     req.outputFile = outputFile;     // " " only
//     req.columns = columns;           // as given to the Paginator
//     req.linesPerPage = linesPerPage; // as given to the Paginator
//     req.documentName = title;
//     req.page = report.page;          // paper, orientation, margins, banding
//     orv::paint::PaintStatus status;
//     auto target = orv::paint::makePaintTarget(req, &status);
//     if (!target) return fail(status.code, status.message);      // "C" or "R"
//     Paginator pages(columns, title, header, linesPerPage, begin, end, *target);
//     ... pages.addRow(...) while target->status().ok ...; pages.finish(totals);
//     status = target->render(keepGoing); // PDF and printer: the pages painted now
//     status = target->finish();  // "D": returns when the preview window closes
//     if (!status.ok) return fail(status.code, status.message);
//   On a cancelled or failed run call target->abort() (or just destroy the target): no file,
//   no print job, no preview.
//
// The process must run a QGuiApplication (fonts and paint devices need one); a QApplication
// is needed for "D" and for the print dialog of "?". Without a QGuiApplication every
// destination fails with code "R" and a message saying why; "D" without a QApplication
// fails with code "C". Call from the thread that runs the application.

#include "library/reportdefinition.h"
#include "textlayout.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace orv::paint {

struct PaintRequest
{
    char destination = ' ';
    QString outputFile; // " ": the PDF's path (written beside it, then renamed into place)
    QString printer;    // "P": device name; empty: the default printer; "?": the print dialog
    int copies = 1;     // "P": 0 or less means one
    QList<engine::LayoutColumn> columns;
    int linesPerPage = 60;
    QString documentName; // the print job's name and the PDF's title
    // Per column, the width the report gives in characters; 0 sizes the column from the
    // first page's texts. Columns beyond the list take LayoutColumn::width.
    QList<int> givenWidths;
    engine::PageDefinition page; // paper, orientation, margins, banding
};

struct PaintStatus
{
    bool ok = true;
    char code = 0; // "C" cancelled or not possible without a window, "R" could not complete
    QString message;

    static PaintStatus failure(char code, QString message)
    {
        return PaintStatus{false, code, std::move(message)};
    }
};

class PaintTarget : public engine::PageSink
{
public:
    ~PaintTarget() override = default;

    // Paints the pages kept so far onto the PDF file or the printer (the preview paints the
    // page it shows). keepGoing, when given, is asked after each page (let the event loop
    // turn there); false stops with code "C". finish() calls it when it was not called.
    virtual PaintStatus render(const std::function<bool()> &keepGoing = {})
    {
        Q_UNUSED(keepGoing)
        return status();
    }
    // Delivers the output: the PDF renamed into place, the job handed to the spooler, or
    // the preview shown (modal; returns when it closes). Call once.
    virtual PaintStatus finish() = 0;
    // Drops the output; also what destroying an unfinished target does.
    virtual void abort() = 0;
    // Not ok once painting failed (the file cannot be written, ...); the run may stop early.
    virtual PaintStatus status() const { return {}; }

    int pagesPainted() const { return m_pages; }

protected:
    int m_pages = 0;
};

// nullptr with *status set when the destination cannot be served (no printer, no window, a
// file that cannot be created, a cancelled print dialog, no QGuiApplication).
std::unique_ptr<PaintTarget> makePaintTarget(const PaintRequest &request, PaintStatus *status);

// True when the process runs a QGuiApplication (or a QApplication).
bool guiAvailable();

} // namespace orv::paint
