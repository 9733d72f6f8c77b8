#include "painttarget.h"

#include "pagegeometry.h"
#include "pagespool.h"
#include "previewdialog.h"
#include "reportpainter.h"
#include "rtdialogs.h"
#include "sourcedate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace orv::paint {

using engine::Cell;
using engine::LayoutColumn;

bool guiAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

namespace {

// Pages painted straight onto a paged device (a PDF writer or a printer).
class PagedTarget : public PaintTarget
{
public:
    void beginPage(int number, const QString &title, const QStringList &headerLines) override
    {
        if (!m_status.ok)
            return;
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&device())) {
                m_status = PaintStatus::failure('R', beginFailure());
                return;
            }
        } else if (!device().newPage()) {
            m_status = PaintStatus::failure('R', beginFailure());
            return;
        }
        // A new page may reset the painter; units are set again on each.
        m_painter.resetTransform();
        m_painter.scale(device().logicalDpiX() / kUnitsPerInch,
                        device().logicalDpiY() / kUnitsPerInch);
        ++m_pages;
        m_report->beginPage(m_painter, number, title, headerLines);
    }
    void headings(const QList<LayoutColumn> &) override
    {
        if (m_painter.isActive())
            m_report->headings(m_painter);
    }
    void row(const QList<Cell> &cells) override
    {
        if (m_painter.isActive())
            m_report->row(m_painter, cells);
    }
    void totals(const QList<Cell> &cells) override
    {
        if (m_painter.isActive())
            m_report->totals(m_painter, cells);
    }
    void endPage() override {}

    PaintStatus status() const override { return m_status; }

protected:
    void setGeometry(const PageGeometry &g, const QList<LayoutColumn> &columns)
    {
        m_report = std::make_unique<ReportPainter>(g, columns);
    }
    virtual QPagedPaintDevice &device() = 0;
    virtual QString beginFailure() const = 0;

    QPainter m_painter;
    std::unique_ptr<ReportPainter> m_report;
    PaintStatus m_status;
    bool m_done = false;
};

class PdfTarget final : public PagedTarget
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
        std::unique_ptr<PdfTarget> t(new PdfTarget(path));
        // Written to a temporary file beside the target, renamed into place by finish().
        if (!t->m_file.open(QIODevice::WriteOnly)) {
            *status =
                PaintStatus::failure('R', QStringLiteral("The file \"%1\" cannot be written: %2")
                                              .arg(path, t->m_file.errorString()));
            return nullptr;
        }
        t->m_pin = std::make_unique<writers::PdfDatePin>(&t->m_file);
        t->m_writer = std::make_unique<QPdfWriter>(t->m_pin.get());
        t->m_writer->setTitle(req.documentName);
        t->m_writer->setCreator(QStringLiteral("Orvanta"));
        t->m_writer->setResolution(1200);
        const PageGeometry g =
            PageGeometry::compute(req.columns, req.linesPerPage, QPageSize(defaultPageSize()));
        t->m_writer->setPageLayout(g.layout);
        t->setGeometry(g, req.columns);
        return t;
    }

    ~PdfTarget() override
    {
        if (!m_done)
            abort();
    }

    PaintStatus finish() override
    {
        m_done = true;
        if (!m_status.ok) {
            abort();
            return m_status;
        }
        if (!m_painter.isActive())
            m_painter.begin(m_writer.get()); // no page in the range: one blank page
        m_painter.end();
        m_writer.reset();
        if (!m_pin->flushHeld() || !m_file.commit())
            return PaintStatus::failure('R', QStringLiteral("The file \"%1\" cannot be written: %2")
                                                 .arg(m_path, m_file.errorString()));
        return {};
    }

    void abort() override
    {
        m_done = true;
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        m_file.cancelWriting();
    }

    PaintStatus status() const override
    {
        if (m_status.ok && m_file.error() != QFileDevice::NoError)
            return PaintStatus::failure('R', QStringLiteral("The file \"%1\" cannot be written: %2")
                                                 .arg(m_path, m_file.errorString()));
        return m_status;
    }

    static QPageSize::PageSizeId defaultPageSize()
    {
        // The paper of the default printer when there is one, else A4.
        const QPageSize size = QPrinterInfo::defaultPrinter().defaultPageSize();
        return size.isValid() ? size.id() : QPageSize::A4;
    }

private:
    explicit PdfTarget(const QString &path) : m_path(path), m_file(path) {}
    QPagedPaintDevice &device() override { return *m_writer; }
    QString beginFailure() const override
    {
        return QStringLiteral("The PDF file \"%1\" cannot be written.").arg(m_path);
    }

    QString m_path;
    QSaveFile m_file;
    std::unique_ptr<writers::PdfDatePin> m_pin; // SOURCE_DATE_EPOCH's creation date
    std::unique_ptr<QPdfWriter> m_writer; // after m_file: destroyed before it
};

// Collects each page the sink receives into a RecordedPage.
class RecordingTarget : public PaintTarget
{
public:
    void beginPage(int number, const QString &title, const QStringList &headerLines) override
    {
        m_page = RecordedPage{};
        m_page.number = number;
        m_page.title = title;
        m_page.headerLines = headerLines;
        ++m_pages;
    }
    void headings(const QList<LayoutColumn> &) override { m_page.headings = true; }
    void row(const QList<Cell> &cells) override { m_page.rows << cells; }
    void totals(const QList<Cell> &cells) override
    {
        m_page.hasTotals = true;
        m_page.totals = cells;
    }
    void endPage() override { pageDone(std::move(m_page)); }

protected:
    virtual void pageDone(RecordedPage &&page) = 0;

private:
    RecordedPage m_page;
};

class PrinterTarget final : public RecordingTarget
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
        std::unique_ptr<PrinterTarget> t(new PrinterTarget);
        if (!t->m_spool.open()) {
            *status = PaintStatus::failure(
                'R', QStringLiteral("The pages cannot be kept for printing: %1")
                         .arg(t->m_spool.errorString()));
            return nullptr;
        }
        t->m_printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                     : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        QPrinter &printer = *t->m_printer;
        printer.setCopyCount(std::max(1, req.copies));
        printer.setDocName(req.documentName.isEmpty() ? QStringLiteral("Orvanta report")
                                                      : req.documentName);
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
        const QPageLayout current = printer.pageLayout();
        t->m_geometry = PageGeometry::compute(req.columns, req.linesPerPage, current.pageSize(),
                                              current.minimumMargins());
        t->m_columns = req.columns;
        printer.setPageLayout(t->m_geometry.layout);
        return t;
    }

    PaintStatus finish() override
    {
        if (!m_status.ok)
            return m_status;
        if (m_spool.count() == 0)
            return {}; // no page in the range: nothing is printed
        const QString printerName = m_printer->printerName();
        auto failed = [&] {
            return PaintStatus::failure(
                'R',
                QStringLiteral("The printer \"%1\" did not take the report.").arg(printerName));
        };
        QPainter painter;
        if (!painter.begin(m_printer.get()))
            return failed();
        ReportPainter report(m_geometry, m_columns);
        RecordedPage page;
        for (int i = 0; i < m_spool.count(); ++i) {
            if (!m_spool.read(i, &page) || (i > 0 && !m_printer->newPage())) {
                // What was painted so far goes out; say that the job is incomplete.
                painter.end();
                return PaintStatus::failure(
                    'R', QStringLiteral("The pages kept for printing cannot be read back; the "
                                        "job on \"%1\" is incomplete.")
                             .arg(printerName));
            }
            painter.resetTransform();
            painter.scale(m_printer->logicalDpiX() / kUnitsPerInch,
                          m_printer->logicalDpiY() / kUnitsPerInch);
            paintRecordedPage(painter, report, page);
        }
        // Ending the painter hands the job to the spooler.
        if (!painter.end() || m_printer->printerState() == QPrinter::Error)
            return failed();
        return {};
    }

    // Nothing has reached the spooler yet: dropping the kept pages is all there is to do.
    void abort() override { m_status = PaintStatus::failure('C', QStringLiteral("Aborted.")); }

    PaintStatus status() const override { return m_status; }

protected:
    void pageDone(RecordedPage &&page) override
    {
        if (m_status.ok && !m_spool.append(page))
            m_status = PaintStatus::failure(
                'R', QStringLiteral("The pages cannot be kept for printing: %1")
                         .arg(m_spool.errorString()));
    }

private:
    PrinterTarget() = default;

    PageSpool m_spool;
    std::unique_ptr<QPrinter> m_printer;
    PageGeometry m_geometry;
    QList<LayoutColumn> m_columns;
    PaintStatus m_status;
};

// Keeps the pages as they come; the preview draws them when the report is complete.
class PreviewTarget final : public RecordingTarget
{
public:
    static std::unique_ptr<PaintTarget> create(const PaintRequest &req, PaintStatus *status)
    {
        std::unique_ptr<PreviewTarget> t(new PreviewTarget(req));
        if (!t->m_spool->open()) {
            *status = PaintStatus::failure(
                'R', QStringLiteral("The pages cannot be kept for the preview: %1")
                         .arg(t->m_spool->errorString()));
            return nullptr;
        }
        return t;
    }

    PaintStatus finish() override
    {
        if (!m_status.ok)
            return m_status;
        if (!rtdialogs::widgetsAvailable())
            return PaintStatus::failure(
                'C', rtdialogs::unavailableMessage(QStringLiteral("The preview")));
        // Over the program's window, on the heap: that window may take the dialog down with it.
        const QPointer<PreviewDialog> dialog = new PreviewDialog(
            m_geometry, m_columns, std::move(m_spool), m_title, rtdialogs::hostWindow());
        dialog->exec();
        delete dialog.data();
        return {};
    }

    void abort() override { m_status = PaintStatus::failure('C', QStringLiteral("Aborted.")); }

    PaintStatus status() const override { return m_status; }

protected:
    void pageDone(RecordedPage &&page) override
    {
        if (m_status.ok && !m_spool->append(page))
            m_status = PaintStatus::failure(
                'R', QStringLiteral("The pages cannot be kept for the preview: %1")
                         .arg(m_spool->errorString()));
    }

private:
    explicit PreviewTarget(const PaintRequest &req)
        : m_columns(req.columns), m_title(req.documentName), m_spool(std::make_unique<PageSpool>())
    {
        m_geometry = PageGeometry::compute(req.columns, req.linesPerPage,
                                           QPageSize(PdfTarget::defaultPageSize()));
    }

    PageGeometry m_geometry;
    QList<LayoutColumn> m_columns;
    QString m_title;
    std::unique_ptr<PageSpool> m_spool;
    PaintStatus m_status;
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
