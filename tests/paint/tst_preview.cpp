// The preview ("D") and the print dialog of printer "?", driven offscreen under a
// QApplication: the modal windows are found from a zero-time timer and worked like a user.
#include "painttesthelpers.h"
#include "previewdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace orv;
using namespace orv::test;

namespace {

// Hands the next modal widget to act (which must close it).
void onNextModal(std::function<void(QWidget *)> act, int triesLeft = 500)
{
    // A zero-time timer fires once control reaches an event loop, including the nested loop a
    // modal dialog's exec runs, so act runs while the dialog is up and its caller is blocked.
    QTimer::singleShot(0, qApp, [act = std::move(act), triesLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // act runs inside the modal's event loop; unless act closes the modal, exec never
            // returns and the test hangs.
            act(modal);
            return;
        }
        // With no modal yet, the call re-arms itself for up to 500 more tries; after that act is
        // dropped without being called, and the caller's own check must notice.
        if (triesLeft > 0)
            onNextModal(std::move(act), triesLeft - 1);
    });
}

void click(QWidget *parent, const char *name)
{
    auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
    // A QVERIFY2 here returns only from this helper: the failure is still recorded, but the
    // calling lambda goes on.
    QVERIFY2(b, name);
    // The enabled check comes first because clicking a disabled button does nothing, which would
    // let a wrong state pass unnoticed.
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

QString pageLabel(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("lblPage"))->text();
}

} // namespace

class PreviewTest final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Paints the shape into the preview destination and lets act work the dialog; returns finish's
    // status, or a failure with code ? when no modal ever came up.
    paint::PaintStatus preview(const ReportShape &shape,
                               std::function<void(paint::PreviewDialog *)> act)
    {
        // No outputFile is set because the preview writes no file; beginPage and endPage stay out
        // of the request, since paintReport's Paginator applies the range.
        paint::PaintRequest req;
        req.destination = 'D';
        req.columns = shape.columns;
        req.linesPerPage = shape.linesPerPage;
        req.documentName = shape.title;
        paint::PaintStatus status;
        auto target = paint::makePaintTarget(req, &status);
        if (!target)
            return status;
        paintReport(*target, shape);
        bool acted = false;
        // The callback is queued before finish, because finish is where the preview opens and
        // blocks.
        onNextModal([&](QWidget *w) {
            acted = true;
            auto *dialog = qobject_cast<paint::PreviewDialog *>(w);
            // Any other modal is closed so that finish can return; acted is still set, though no
            // check has run.
            if (!dialog) {
                w->close();
                return;
            }
            act(dialog);
            // A dialog that act left open is rejected, so finish returns instead of waiting
            // forever.
            if (dialog->isVisible())
                dialog->reject();
        });
        status = target->finish();
        if (!acted)
            return paint::PaintStatus::failure('?', QStringLiteral("the preview never opened"));
        return status;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void navigatesZoomsAndCloses()
    {
        ReportShape shape; // five pages
        const paint::PaintStatus status = preview(shape, [](paint::PreviewDialog *d) {
            // currentPage is zero-based while the label counts from one: index 1 is "Page 2" and
            // index 4 is "Page 5 of 5".
            QCOMPARE(d->pageCount(), 5);
            QCOMPARE(pageLabel(d), QStringLiteral("Page 1 of 5"));
            // Previous is disabled on the first page, and Next on the last.
            QVERIFY(!d->findChild<QAbstractButton *>(QStringLiteral("cmdPrevious"))->isEnabled());
            click(d, "cmdNext");
            QCOMPARE(d->currentPage(), 1);
            click(d, "cmdLast");
            QCOMPARE(pageLabel(d), QStringLiteral("Page 5 of 5"));
            QVERIFY(!d->findChild<QAbstractButton *>(QStringLiteral("cmdNext"))->isEnabled());
            click(d, "cmdPrevious");
            QCOMPARE(d->currentPage(), 3);
            click(d, "cmdFirst");
            QCOMPARE(d->currentPage(), 0);
            // End, PageUp and Home move the same way as Last, Previous and First: to 4, to 3 and
            // to 0.
            QTest::keyClick(d, Qt::Key_End);
            QCOMPARE(d->currentPage(), 4);
            QTest::keyClick(d, Qt::Key_PageUp);
            QCOMPARE(d->currentPage(), 3);
            QTest::keyClick(d, Qt::Key_Home);
            QCOMPARE(d->currentPage(), 0);

            auto *view = d->findChild<QWidget *>(QStringLiteral("pageView"));
            const QSize before = view->size();
            // Zooming in grows the page view widget itself, and the scroll area shows more of it.
            click(d, "cmdZoomIn");
            QVERIFY(d->zoom() > 1.0);
            QVERIFY(view->width() > before.width());
            click(d, "cmdZoomOut");
            click(d, "cmdZoomOut");
            QVERIFY(d->zoom() < 1.0);
            // Shrinking the window first gives Fit Page a smaller area to fit into; the view must
            // then be no taller than the scroll area.
            d->resize(400, 400);
            click(d, "cmdFitPage");
            auto *scroll = d->findChild<QWidget *>(QStringLiteral("scrollArea"));
            QVERIFY(view->height() <= scroll->height());

            // The page is drawn: dark text on the white paper.
            const QImage image = view->grab().toImage();
            // This counts pixels darker than mid-grey; more than 50 means text or rules were
            // drawn, not just white paper.
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            QVERIFY2(dark > 50, qPrintable(QString::number(dark)));

            // Print opens the print dialog over the preview; cancelling it prints nothing and
            // leaves the preview open.
            bool sawPrintDialog = false;
            // Queued before Print is clicked, because the click runs the print dialog's exec and
            // returns only after this callback rejects it.
            onNextModal([&](QWidget *w) {
                sawPrintDialog = qobject_cast<QPrintDialog *>(w) != nullptr;
                static_cast<QDialog *>(w)->reject();
            });
            click(d, "cmdPrint");
            QVERIFY(sawPrintDialog);
            QVERIFY(d->isVisible());
            click(d, "cmdClose");
        });
        QVERIFY2(status.ok, qPrintable(status.message));
    }

    // The screen here (800x600 offscreen) is smaller than the 900x1000 the window once asked
    // for: it opens inside the screen's free space, over the active window and centred on it,
    // with every tool bar button in view.
    void opensInsideTheScreenOverTheActiveWindow()
    {
        QWidget host;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The checks below rely on a screen too small for 900 by 1000; on a larger screen the slot
        // fails here instead of passing for the wrong reason.
        QVERIFY2(screen.width() < 900 || screen.height() < 1000, "the screen is large here");
        // The host is half the screen and centred on it, so a preview centred on the host can fit
        // inside the screen.
        host.resize(screen.size() / 2);
        host.move(screen.center() - host.rect().center());
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));

        const paint::PaintStatus status = preview(ReportShape(), [&](paint::PreviewDialog *d) {
            // preview passes no parent, so the dialog must pick the active window, host, as its
            // parent.
            QCOMPARE(d->parentWidget(), &host);
            QVERIFY2(screen.contains(d->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(d->frameGeometry().x())
                                    .arg(d->frameGeometry().y())
                                    .arg(d->frameGeometry().width())
                                    .arg(d->frameGeometry().height())));
            // With 800x600 free, this caps the preview at 720x540; the next check sets 480x360 as
            // the floor.
            QVERIFY(d->width() <= screen.width() * 9 / 10);
            QVERIFY(d->height() <= screen.height() * 9 / 10);
            QVERIFY(d->width() >= 480 && d->height() >= 360);
            const QPoint offCentre = d->frameGeometry().center() - host.frameGeometry().center();
            // A Manhattan distance of at most 2 allows for rounding when odd sizes are halved.
            QVERIFY(offCentre.manhattanLength() <= 2);
            for (const char *name :
                 {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdZoomIn", "cmdZoomOut",
                  "cmdFitWidth", "cmdFitPage", "cmdPrint", "cmdClose"}) {
                // The buttons are looked up by object name; a missing or hidden one fails with its
                // name in the message.
                auto *button = d->findChild<QToolButton *>(QString::fromLatin1(name));
                QVERIFY2(button && button->isVisible(), name);
            }
            QVERIFY(d->findChild<QLabel *>(QStringLiteral("lblZoom"))->isVisible());
            // The dots say that a dialog follows.
            QCOMPARE(d->findChild<QToolButton *>(QStringLiteral("cmdPrint"))->text(),
                     QStringLiteral("Print..."));
        });
        QVERIFY2(status.ok, qPrintable(status.message));
    }

    void fitsWidthOrPageAndShowsTheZoom()
    {
        const paint::PaintStatus status = preview(ReportShape(), [](paint::PreviewDialog *d) {
            using Fit = paint::PreviewDialog::Fit;
            auto *view = d->findChild<QWidget *>(QStringLiteral("pageView"));
            auto *scroll = d->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
            auto *zoomLabel = d->findChild<QLabel *>(QStringLiteral("lblZoom"));
            auto percent = [d] { return QStringLiteral("%1%").arg(qRound(d->zoom() * 100)); };
            QCOMPARE(zoomLabel->text(), QStringLiteral("100%"));

            // The keys reach the preview through the scroll area, which has the focus and
            // would otherwise scroll with them.
            QTest::keyClick(scroll, Qt::Key_Plus);
            // Plus steps from 100% to 125%, and two Minus steps go 125 → 100 → 80, so the zoom
            // steps are not equal increments.
            QCOMPARE(zoomLabel->text(), QStringLiteral("125%"));
            QTest::keyClick(scroll, Qt::Key_Minus);
            QTest::keyClick(scroll, Qt::Key_Minus);
            QCOMPARE(zoomLabel->text(), QStringLiteral("80%"));
            // PageDown moves one page, to index 1, and leaves the zoom unchanged.
            QTest::keyClick(scroll, Qt::Key_PageDown);
            QCOMPARE(d->currentPage(), 1);
            click(d, "cmdZoomIn");
            // From 80%, one zoom in goes back to 100%, the inverse of the Minus step.
            QCOMPARE(zoomLabel->text(), QStringLiteral("100%"));

            // Fit page: the whole page in view, as large as it goes, no scroll bars.
            auto wholePageShown = [&] {
                const QSize port = scroll->viewport()->size();
                // The view must fit the viewport in both directions and fill one of them to within
                // 10 pixels, so the page is as large as it can be.
                return view->width() <= port.width() && view->height() <= port.height() &&
                       (port.width() - view->width() <= 10 ||
                        port.height() - view->height() <= 10) &&
                       !scroll->horizontalScrollBar()->isVisible() &&
                       !scroll->verticalScrollBar()->isVisible();
            };
            click(d, "cmdFitPage");
            QCOMPARE(d->fit(), Fit::Page);
            // QTRY_VERIFY waits, because the scroll area settles its size and bars only after
            // pending events run.
            QTRY_VERIFY(wholePageShown());
            QCOMPARE(zoomLabel->text(), percent());
            // It stays fitted as the window changes size.
            const QString before = zoomLabel->text();
            // After the resize the fit recomputes the zoom, so the label must differ from before
            // and still match zoom().
            d->resize(d->width() * 2 / 3, d->height() * 2 / 3);
            QTRY_VERIFY(wholePageShown());
            QVERIFY(zoomLabel->text() != before);
            QCOMPARE(zoomLabel->text(), percent());

            // Fit width: the page's width in view, scrolled up and down only.
            click(d, "cmdFitWidth");
            QCOMPARE(d->fit(), Fit::Width);
            // The scroll area shows its bars from a queued call.
            QTRY_VERIFY(scroll->verticalScrollBar()->isVisible()); // a portrait page
            const int room = scroll->viewport()->width();
            // The page width must fill the viewport width to within 10 pixels without exceeding
            // it.
            QVERIFY2(view->width() <= room && room - view->width() <= 10,
                     qPrintable(QStringLiteral("%1 in %2").arg(view->width()).arg(room)));
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            QCOMPARE(zoomLabel->text(), percent());

            // A zoom of the user's ends the fit; Alt and the marked letter fit again.
            QTest::keyClick(scroll, Qt::Key_Minus);
            // A manual zoom step clears the fit mode, and the label still follows zoom().
            QCOMPARE(d->fit(), Fit::None);
            QCOMPARE(zoomLabel->text(), percent());
            QTest::keyClick(d, Qt::Key_F, Qt::AltModifier);
            QCOMPARE(d->fit(), Fit::Page);
            QTest::keyClick(d, Qt::Key_W, Qt::AltModifier);
            QCOMPARE(d->fit(), Fit::Width);
        });
        QVERIFY2(status.ok, qPrintable(status.message));
    }

    void printsFromThePreview()
    {
        if (!havePoppler())
            QSKIP("pdftotext is needed to read the printed pages");
        const QString file = m_dir.filePath(QStringLiteral("from-preview.pdf"));
        ReportShape shape;
        // Only pages 2 and 3 are painted, so the preview holds two pages.
        shape.beginPage = 2;
        shape.endPage = 3;
        const paint::PaintStatus status = preview(shape, [&](paint::PreviewDialog *d) {
            QCOMPARE(d->pageCount(), 2);
            // A PDF-format QPrinter receives the pages instead of a real printer, so pdftotext can
            // read them back.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            QVERIFY(d->printTo(printer));
            // accept closes the dialog so finish returns; preview then has nothing left to reject.
            d->accept();
        });
        QVERIFY2(status.ok, qPrintable(status.message));
        QCOMPARE(pdfPages(file), 2);
        // This split keeps the empty piece after the last form feed, but only the first two
        // entries are read.
        const QStringList pages = pdfText(file).split(u'\f');
        QVERIFY(pages.at(0).contains(QStringLiteral("Page 2")));
        QVERIFY(pages.at(0).contains(QStringLiteral("R00026")));
        QVERIFY(pages.at(1).contains(QStringLiteral("Page 3")));
    }

    void emptyRangeShowsNoPages()
    {
        ReportShape shape;
        // Page 40 is past the report's five pages, so the Paginator emits none and the preview
        // must open with nothing to show.
        shape.beginPage = 40;
        const paint::PaintStatus status = preview(shape, [](paint::PreviewDialog *d) {
            QCOMPARE(d->pageCount(), 0);
            QCOMPARE(pageLabel(d), QStringLiteral("No pages"));
            d->findChild<QWidget *>(QStringLiteral("pageView"))->grab(); // paints without a page
        });
        QVERIFY2(status.ok, qPrintable(status.message));
    }

    void printDialogCancelFailsWithC()
    {
        // With no printer installed, the 'P' request fails before any dialog, so the cancel path
        // cannot be tested.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("no printer installed: the print dialog is not reached");
        paint::PaintRequest req;
        req.destination = 'P';
        req.printer = QStringLiteral("?");
        req.columns = reportColumns();
        bool sawDialog = false;
        // Queued before makePaintTarget, because with printer "?" the print dialog opens inside
        // that call.
        onNextModal([&](QWidget *w) {
            sawDialog = qobject_cast<QPrintDialog *>(w) != nullptr;
            static_cast<QDialog *>(w)->reject();
        });
        paint::PaintStatus status;
        // Cancelling the dialog yields no target and code C.
        QVERIFY(!paint::makePaintTarget(req, &status));
        QVERIFY(sawDialog);
        QCOMPARE(status.code, 'C');
    }
};

// QTEST_MAIN builds a QApplication when the widgets module is linked, and the preview and print
// dialogs need it.
QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
