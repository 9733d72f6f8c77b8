#include "painttarget.h"

#include "messagefit.h"
#include "outputfile.h"
#include "pagegeometry.h"
#include "pagespool.h"
#include "previewdialog.h"
#include "reportpainter.h"
#include "rtdialogs.h"
#include "sourcedate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace orv::paint {

using engine::Cell;
using engine::LayoutColumn;

bool guiAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

namespace {

QPageSize requestedPaper(const PaintRequest &req)
{
    return PageGeometry::paper(req.page.paper);
}

// Collects each page of the page range into a RecordedPage, kept in a spool file: the pages
// are painted once the report is complete, when the number of pages is known and the first
// page of the whole report, in the range or not, has sized the columns.
class SpoolingTarget : public PaintTarget
{
public:
    bool seesEveryPage() const override { return true; }
    void beginPageOutsideRange(int number) override
    {
        m_page = RecordedPage{};
        m_page.number = number;
        m_inRange = false;
    }
    void beginPage(int number, const QString &title, const QStringList &headerLines) override
    {
        m_page = RecordedPage{};
        m_page.number = number;
        m_page.title = title;
        m_page.headerLines = headerLines;
        m_inRange = true;
        ++m_pages;
    }
    void headings(const QList<LayoutColumn> &) override { m_page.headings = true; }
    void row(const QList<Cell> &cells) override
    {
        m_page.lines.append(PageLine{PageLine::Row, 0, {}, cells});
    }
    void groupHeader(int level, const QString &text) override
    {
        m_page.lines.append(PageLine{PageLine::GroupHeader, qint8(level), text, {}});
    }
    void groupTotals(int level, const QString &label, const QList<Cell> &cells) override
    {
        m_page.lines.append(PageLine{PageLine::GroupTotals, qint8(level), label, cells});
    }
    void totals(const QList<Cell> &cells) override
    {
        m_page.hasTotals = true;
        m_page.totals = cells;
    }
    void endPage() override
    {
        if (!m_sized) {
            m_sizingPage = m_page;
            m_sized = true;
        }
        if (m_inRange && m_status.ok && !m_spool->append(m_page))
            m_status = PaintStatus::failure('R', spoolFailure(m_spool->errorString()));
        m_lastNumber = m_page.number;
        m_page = RecordedPage{};
    }

    PaintStatus status() const override { return m_status; }

protected:
    explicit SpoolingTarget(const PaintRequest &req) : m_request(req) {}

    // Why the pages cannot be kept, with the spool file's error.
    virtual QString spoolFailure(const QString &error) const = 0;

    bool openSpool(PaintStatus *status)
    {
        if (m_spool->open())
            return true;
        *status = PaintStatus::failure('R', spoolFailure(m_spool->errorString()));
        return false;
    }

    // The page's layout from the report's first page (or an empty one), its columns
    // measured at the size they are drawn.
    PageGeometry geometry(const QPageSize &paper, const QMarginsF &minimumMargins = {})
    {
        PageInput in;
        in.columns = m_request.columns;
        in.givenWidths = m_request.givenWidths;
        in.linesPerPage = m_request.linesPerPage;
        in.pageSize = paper;
        in.minimumMargins = minimumMargins;
        in.page = m_request.page;
        in.naturalWidths = naturalWidths(m_request.columns, m_sizingPage);
        in.measure = [this](int pixels) {
            return drawnTexts(m_request.columns, m_sizingPage, pixels);
        };
        return PageGeometry::compute(in);
    }

    // m of "Page n of m": the whole report is paginated, whatever the page range.
    int pageCount() const { return m_lastNumber; }

    // Paints every spooled page onto a paged device; false when a page cannot be read back
    // or the device refuses a new page.
    bool paintAll(QPainter &painter, QPagedPaintDevice &device, const PageGeometry &g,
                  const std::function<bool()> &keepGoing)
    {
        ReportPainter report(g, m_request.columns);
        const int count = pageCount();
        RecordedPage page;
        for (int i = 0; i < m_spool->count(); ++i) {
            if (keepGoing && !keepGoing()) {
                m_status = PaintStatus::failure(
                    'C',
                    QStringLiteral("Cancelled after %1 of %2 pages").arg(i).arg(m_spool->count()));
                return false;
            }
            if (!m_spool->read(i, &page) || (i > 0 && !device.newPage()))
                return false;
            // A new page may reset the painter; units are set again on each.
            painter.resetTransform();
            painter.scale(device.logicalDpiX() / kUnitsPerInch,
                          device.logicalDpiY() / kUnitsPerInch);
            paintRecordedPage(painter, report, page, count);
        }
        return true;
    }

    PaintRequest m_request;
    std::unique_ptr<PageSpool> m_spool = std::make_unique<PageSpool>();
    PaintStatus m_status;
    int m_lastNumber = 0;

private:
    RecordedPage m_page;
    RecordedPage m_sizingPage;
    bool m_sized = false;
    bool m_inRange = true;
};

class PdfTarget final : public SpoolingTarget
{
public:
    static std::unique_ptr<PaintTarget> create(const PaintRequest &req, PaintStatus *status)
    {
        const QString path = req.outputFile.trimmed();
        if (path.isEmpty()) {
            *status =
                PaintStatus::failure('R', QStringLiteral("No output file was given for the PDF."));
            return nullptr;
        }
        std::unique_ptr<PdfTarget> t(new PdfTarget(req, path));
        // Written to a temporary file beside the target, renamed into place by finish().
        if (!t->m_file.open(path)) {
            *status = PaintStatus::failure('R', t->m_file.errorString());
            return nullptr;
        }
        if (!t->openSpool(status))
            return nullptr;
        return t;
    }

    ~PdfTarget() override
    {
        if (!m_done)
            abort();
    }

    PaintStatus render(const std::function<bool()> &keepGoing = {}) override
    {
        if (m_rendered || !m_status.ok)
            return status();
        m_rendered = true;
        // The pin sets SOURCE_DATE_EPOCH's creation date as the writer streams. The writer
        // also keeps its fonts in a hash and writes them in its order, which follows the
        // process's random hash seed; with SOURCE_DATE_EPOCH, hashes made from here on (the
        // writer's among them) use a fixed seed, so each run orders the fonts alike.
        writers::PdfDatePin pin(m_file.device());
        if (writers::sourceDateEpoch())
            QHashSeed::setDeterministicGlobalSeed();
        QPdfWriter writer(&pin);
        writer.setTitle(m_request.documentName);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setResolution(1200);
        const PageGeometry g = geometry(requestedPaper(m_request));
        writer.setPageLayout(g.layout);
        QPainter painter;
        // No page in the range: one blank page.
        if (!painter.begin(&writer) || !paintAll(painter, writer, g, keepGoing)) {
            if (painter.isActive())
                painter.end();
            if (m_status.ok)
                m_status = writeFailure(writeReason());
            return m_status;
        }
        painter.end();
        if (!pin.flushHeld())
            m_status = writeFailure(writeReason());
        return status();
    }

    PaintStatus finish() override
    {
        const PaintStatus rendered = render();
        m_done = true;
        if (!rendered.ok) {
            abort();
            return rendered;
        }
        if (!m_file.commit())
            return PaintStatus::failure('R', m_file.errorString());
        return {};
    }

    void abort() override
    {
        m_done = true;
        m_file.cancel();
    }

    PaintStatus status() const override
    {
        if (m_status.ok && !m_file.deviceFailure().isEmpty())
            return writeFailure(writeReason());
        return m_status;
    }

protected:
    QString spoolFailure(const QString &error) const override
    {
        return QStringLiteral("The pages of \"%1\" cannot be kept: %2").arg(m_path, error);
    }

private:
    PdfTarget(const PaintRequest &req, const QString &path)
        : SpoolingTarget(req), m_path(path), m_file(pdfWording())
    {
    }

    // What the helper says of the file; a folder or a missing folder is told by the
    // system's reason, as the guard has refused them before a run gets here.
    static const OutputFile::Wording &pdfWording()
    {
        static const QString cannot = QStringLiteral("The file \"%1\" cannot be written: ");
        static const OutputFile::Wording wording{
            {}, {}, {}, cannot, cannot, cannot, engine::kRunMessageBytes};
        return wording;
    }

    // The reason of a failed write, when the file has one (a full disk); empty when the
    // painter failed for reasons of its own.
    QString writeReason() const { return m_file.deviceFailure(); }

    // The path shortened in the middle, so that the reason survives the cut of the run's
    // message buffer.
    PaintStatus writeFailure(const QString &reason) const
    {
        return PaintStatus::failure(
            'R',
            engine::fitPaths(reason.isEmpty()
                                 ? QStringLiteral("The PDF file \"%1\" cannot be written.")
                                 : QStringLiteral("The file \"%1\" cannot be written: ") + reason,
                             {m_path}, engine::kRunMessageBytes));
    }

    QString m_path;
    OutputFile m_file;
    bool m_done = false;
    bool m_rendered = false;
};

class PrinterTarget final : public SpoolingTarget
{
public:
    static std::unique_ptr<PaintTarget> create(const PaintRequest &req, PaintStatus *status)
    {
        QString name = req.printer.trimmed();
        const bool ask = name == QLatin1String("?");
        if (ask)
            name.clear(); // without a window: the default printer
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            *status = PaintStatus::failure('R', QStringLiteral("No printer is installed."));
            return nullptr;
        }
        const QPrinterInfo info =
            name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
        if (info.isNull() && !(ask && rtdialogs::widgetsAvailable())) {
            *status = PaintStatus::failure(
                'R', name.isEmpty()
                         ? QStringLiteral("No default printer is set; name a printer.")
                         : QStringLiteral("The printer \"%1\" is not installed.").arg(name));
            return nullptr;
        }
        std::unique_ptr<PrinterTarget> t(new PrinterTarget(req));
        if (!t->openSpool(status))
            return nullptr;
        t->m_printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                     : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        QPrinter &printer = *t->m_printer;
        printer.setCopyCount(std::max(1, req.copies));
        printer.setDocName(req.documentName.isEmpty() ? QStringLiteral("Orvanta report")
                                                      : req.documentName);
        // The report's paper when it names one; else what the printer has loaded.
        if (!req.page.paper.isEmpty())
            printer.setPageSize(requestedPaper(req));
        if (ask && rtdialogs::widgetsAvailable()) {
            // Over the program's window, on the heap: that window may take the dialog down
            // with it.
            const QPointer<QPrintDialog> dialog =
                new QPrintDialog(&printer, rtdialogs::hostWindow());
            // The page range is the report's own (set on the item), not asked here.
            dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
            const int answer = dialog->exec();
            delete dialog.data();
            if (answer != QDialog::Accepted) {
                *status = PaintStatus::failure('C', QStringLiteral("Printing was cancelled."));
                return nullptr;
            }
        }
        return t;
    }

    PaintStatus finish() override { return render(); }

    // Printing is delivering: the job goes to the spooler as the painter ends.
    PaintStatus render(const std::function<bool()> &keepGoing = {}) override
    {
        if (m_rendered || !m_status.ok)
            return m_status;
        m_rendered = true;
        if (m_spool->count() == 0)
            return {}; // no page in the range: nothing is printed
        const QString printerName = m_printer->printerName();
        const QPageLayout current = m_printer->pageLayout();
        const PageGeometry g = geometry(current.pageSize(), current.minimumMargins());
        m_printer->setPageLayout(g.layout);
        QPainter painter;
        if (!painter.begin(m_printer.get()))
            return failed(printerName);
        if (!paintAll(painter, *m_printer, g, keepGoing)) {
            if (!m_status.ok) { // cancelled: the job is dropped
                m_printer->abort();
                painter.end();
                return m_status;
            }
            // What was painted so far goes out; say that the job is incomplete.
            painter.end();
            return PaintStatus::failure(
                'R', QStringLiteral("The pages kept for printing cannot be read back; the "
                                    "job on \"%1\" is incomplete.")
                         .arg(printerName));
        }
        // Ending the painter hands the job to the spooler.
        if (!painter.end() || m_printer->printerState() == QPrinter::Error)
            return failed(printerName);
        return {};
    }

    // Nothing has reached the spooler yet: dropping the kept pages is all there is to do.
    void abort() override { m_status = PaintStatus::failure('C', QStringLiteral("Aborted.")); }

protected:
    QString spoolFailure(const QString &error) const override
    {
        return QStringLiteral("The pages cannot be kept for printing: %1").arg(error);
    }

private:
    explicit PrinterTarget(const PaintRequest &req) : SpoolingTarget(req) {}

    static PaintStatus failed(const QString &printerName)
    {
        return PaintStatus::failure(
            'R', QStringLiteral("The printer \"%1\" did not take the report.").arg(printerName));
    }

    std::unique_ptr<QPrinter> m_printer;
    bool m_rendered = false;
};

// Keeps the pages as they come; the preview draws them when the report is complete.
class PreviewTarget final : public SpoolingTarget
{
public:
    static std::unique_ptr<PaintTarget> create(const PaintRequest &req, PaintStatus *status)
    {
        std::unique_ptr<PreviewTarget> t(new PreviewTarget(req));
        if (!t->openSpool(status))
            return nullptr;
        return t;
    }

    PaintStatus finish() override
    {
        if (!m_status.ok)
            return m_status;
        if (!rtdialogs::widgetsAvailable())
            return PaintStatus::failure(
                'C', rtdialogs::unavailableMessage(QStringLiteral("The preview")));
        const PageGeometry g = geometry(requestedPaper(m_request));
        // Over the program's window, on the heap: that window may take the dialog down with it.
        const QPointer<PreviewDialog> dialog =
            new PreviewDialog(g, m_request.columns, std::move(m_spool), pageCount(),
                              m_request.documentName, rtdialogs::hostWindow());
        dialog->exec();
        delete dialog.data();
        return {};
    }

    void abort() override { m_status = PaintStatus::failure('C', QStringLiteral("Aborted.")); }

protected:
    QString spoolFailure(const QString &error) const override
    {
        return QStringLiteral("The pages cannot be kept for the preview: %1").arg(error);
    }

private:
    explicit PreviewTarget(const PaintRequest &req) : SpoolingTarget(req) {}
};

} // namespace

std::unique_ptr<PaintTarget> makePaintTarget(const PaintRequest &request, PaintStatus *status)
{
    PaintStatus ignored;
    if (!status)
        status = &ignored;
    *status = {};
    if (!guiAvailable()) {
        *status = PaintStatus::failure(
            'R', QStringLiteral("Printing, PDF files and the preview need a graphical application "
                                "(QGuiApplication) in this process, and there is none."));
        return nullptr;
    }
    switch (request.destination) {
    case ' ':
        return PdfTarget::create(request, status);
    case 'P':
        return PrinterTarget::create(request, status);
    case 'D':
        if (!rtdialogs::widgetsAvailable()) {
            *status = PaintStatus::failure(
                'C', rtdialogs::unavailableMessage(QStringLiteral("The preview")));
            return nullptr;
        }
        return PreviewTarget::create(request, status);
    default:
        *status = PaintStatus::failure('R', QStringLiteral("\"%1\" is not a printed destination.")
                                                .arg(QLatin1Char(request.destination)));
        return nullptr;
    }
}

} // namespace orv::paint
