// The runtime library inside a widget application (offscreen): its own dialogs driven
// through the exported routines, as the program meets them. Each dialog is answered from a
// zero-time timer that finds the active modal window.
#include "ttrptfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using orv::test::readAll;

namespace {

// Hands the next modal window to act; a window act leaves open is cancelled, so a failed
// check cannot hang the test.
void onNextModal(std::function<void(QDialog *)> act, int triesLeft = 500)
{
    // Each attempt is a zero-time timer on qApp that fires once the blocking call under test runs
    // the event loop. If no modal dialog is active yet, the attempt reschedules itself, giving at
    // most 501 attempts in all.
    QTimer::singleShot(0, qApp, [act = std::move(act), triesLeft]() mutable {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            act(dialog);
            // A dialog that act neither accepted nor rejected is rejected here, so a failed check
            // inside act leaves nothing open.
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
        if (triesLeft > 0)
            onNextModal(std::move(act), triesLeft - 1);
    });
}

void cancelNextModal(QString *title = nullptr)
{
    // A cancelling handler, optionally recording the title first.
    onNextModal([title](QDialog *d) {
        if (title)
            *title = d->windowTitle();
        d->reject();
    });
}

// Selects the first exact match. It returns false for a null list or no match; the caller then
// leaves the dialog unaccepted and onNextModal rejects it.
bool selectItem(QListWidget *list, const QString &text)
{
    if (!list)
        return false;
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

// A null list gives an empty list.
QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; list && i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList csvKeys(const QByteArray &csv)
{
    QStringList out;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().isEmpty())
            out << QString::fromUtf8(lines.at(i).split(',').first());
    }
    return out;
}

} // namespace

class TtrptWidgetsTest final : public QObject
{
    Q_OBJECT

private:
    orv::test::Ttrpt api;
    QTemporaryDir dir;
    QString library;
    // Shown and made active in initTestCase. Several tests check that the runtime's windows take
    // it as parent.
    QWidget program; // the program's main window, which the runtime's windows open over

    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(QStringLiteral("reports.toml"));
        api.initRuntimeInstance();
        program.setWindowTitle(QStringLiteral("Orvanta"));
        program.resize(600, 400);
        program.show();
        program.activateWindow();
        // The runtime's windows open over the active window, so the test waits until it is active.
        QVERIFY(QTest::qWaitForWindowActive(&program));
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    void chooseReportWithoutNameAsksForOne()
    {
        QString startLibrary;
        QStringList listed;
        onNextModal([&](QDialog *d) {
            startLibrary = d->findChild<QLineEdit *>(QStringLiteral("txtLibrary"))->text();
            auto *reports = d->findChild<QListWidget *>(QStringLiteral("lstReports"));
            listed = itemTexts(reports);
            if (selectItem(reports, QStringLiteral("Orders")))
                d->accept();
        });
        QString lib, rep;
        // An empty report name opens the chooser. lib and rep receive the library and report that
        // were chosen.
        const int32_t h = api.open(library, QString(), {}, {}, {}, &lib, &rep);
        QCOMPARE(startLibrary, library);
        QVERIFY2(listed.contains(QStringLiteral("Customers")) &&
                     listed.contains(QStringLiteral("Stats")),
                 qPrintable(listed.join(u',')));
        QVERIFY2(h, qPrintable(api.error(0).message));
        QCOMPARE(rep, QStringLiteral("Orders"));
        QCOMPARE(lib, library);
        char table[50];
        // 0 is success here.
        QCOMPARE(api.getMasterTableName(h, table, 50), 0);
        QCOMPARE(QByteArray(table), QByteArray("ORDERS"));
        api.endReport(h);

        // Cancelling the chooser gives no handle, and error(0) holds code C.
        cancelNextModal();
        QCOMPARE(api.open(library, QString()), 0);
        QCOMPARE(api.error(0).code, QByteArray("C"));
    }

    // The program opens an item's report, then asks for another one with an empty name: the
    // chooser starts at the report last opened from that library file, however it is spelled.
    void chooserStartsAtTheReportLastOpenedFromTheLibrary()
    {
        // Opens the chooser with an empty report name and records its current item, or "(none)"
        // when there is none. current is read after open returns, while it is still in scope.
        auto chooserStart = [this](const QString &lib) {
            QString current;
            onNextModal([&](QDialog *d) {
                const auto *item =
                    d->findChild<QListWidget *>(QStringLiteral("lstReports"))->currentItem();
                current = item ? item->text() : QStringLiteral("(none)");
                d->reject();
            });
            api.open(lib, QString());
            return current;
        };
        // "/./" plus the missing ".toml" spell the same file as library differently.
        const QString sameFile = dir.path() + QStringLiteral("/./reports"); // ".toml" added
        // Two reports in turn show the chooser follows the last open, not the first.
        for (const QString &report : {QStringLiteral("Customers"), QStringLiteral("Stats")}) {
            const int32_t h = api.open(library, report);
            QVERIFY(h);
            api.endReport(h);
            QCOMPARE(chooserStart(library), report);
            QCOMPARE(chooserStart(sameFile), report);
        }
        // A library nothing was opened from starts at its first report.
        const QString other = path(QStringLiteral("other.toml"));
        QVERIFY(QFile::copy(library, other));
        // The copy holds the same reports, but since nothing was opened from it, the chooser
        // starts at its first one.
        QCOMPARE(chooserStart(other), QStringLiteral("Customers"));
    }

    void filterAskedAtRunTime()
    {
        const int32_t h = api.open(library, QStringLiteral("Customers"));
        QVERIFY(h);
        // Usage '?' asks for the filter at run time; setFilter supplies the text the dialog starts
        // from.
        api.setFilterUsage(h, '?');
        api.setFilter(h, "CUSTNO > 1");
        QString initial;
        QStringList fields;
        onNextModal([&](QDialog *d) {
            auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("txtFilter"));
            initial = text->toPlainText();
            fields = itemTexts(d->findChild<QListWidget *>(QStringLiteral("lstFields")));
            // The replacing filter selects customers 2 and 4, whose keys the CSV must list.
            text->setPlainText(QStringLiteral("STATE = 'NY' .OR. STATE = 'TX'"));
            d->accept();
        });
        const QString file = path(QStringLiteral("asked.csv"));
        const auto r = api.run(h, 'C', file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(initial, QStringLiteral("CUSTNO > 1")); // the item's text to start from
        QVERIFY(fields.contains(QStringLiteral("STATE")));
        // CSV lines end with CRLF, but the key before the first comma carries no CR.
        QCOMPARE(csvKeys(readAll(file)), (QStringList{QStringLiteral("2"), QStringLiteral("4")}));

        // Cancel: no run, no file, code "C".
        QFile::remove(file);
        cancelNextModal();
        const auto cancelled = api.run(h, 'C', file);
        QCOMPARE(cancelled.ok, 0);
        QCOMPARE(cancelled.code, QByteArray("C"));
        QVERIFY(!QFile::exists(file));
        api.endReport(h);
    }

    void destinationAskedAtRunTime()
    {
        const int32_t h = api.open(library, QStringLiteral("Customers"));
        QVERIFY(h);
        api.setFilterUsage(h, 'E');
        const QString chosen = path(QStringLiteral("chosen.csv"));
        QString offered, title, reportShown, libraryShown;
        QWidget *parent = nullptr;
        onNextModal([&](QDialog *d) {
            auto *box = d->findChild<QComboBox *>(QStringLiteral("cboDestination"));
            auto *file = d->findChild<QLineEdit *>(QStringLiteral("txtRI_OUTFILE"));
            offered = file->text();
            title = d->windowTitle();
            parent = d->parentWidget();
            reportShown = d->findChild<QLabel *>(QStringLiteral("lblReport"))->text();
            libraryShown = d->findChild<QLabel *>(QStringLiteral("lblLibrary"))->toolTip();
            // Text Data File writes CSV to the chosen file, so the item's own item.out is never
            // created.
            box->setCurrentIndex(box->findText(QStringLiteral("Text Data File")));
            file->setText(chosen);
            d->accept();
        });
        const auto r = api.run(h, '?', path(QStringLiteral("item.out")));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(offered, path(QStringLiteral("item.out"))); // the item's file to start from
        // It says which report asks, over the program's window.
        QCOMPARE(title, QStringLiteral("Report Destination - Customers"));
        QCOMPARE(reportShown, QStringLiteral("Customers"));
        QCOMPARE(libraryShown, library);
        QCOMPARE(parent, &program);
        QCOMPARE(csvKeys(readAll(chosen)).size(), 5);
        QVERIFY(!QFile::exists(path(QStringLiteral("item.out"))));
        // The item keeps "?": the next run asks again.
        char dest[2];
        // Two chars hold the letter and its terminator.
        api.getOutputDest(h, dest, 2);
        QCOMPARE(QByteArray(dest), QByteArray("?"));

        cancelNextModal();
        const auto cancelled = api.run(h, '?', path(QStringLiteral("item.out")));
        QCOMPARE(cancelled.code, QByteArray("C"));

        // The file chosen there is checked as the item's own would be: not the database.
        const QString database = path(QStringLiteral("test.sqlite"));
        const QByteArray before = readAll(database);
        // The dialog is given the report's own database as the output file. The run must refuse it
        // with code R and leave the file unchanged.
        onNextModal([&](QDialog *d) {
            auto *box = d->findChild<QComboBox *>(QStringLiteral("cboDestination"));
            box->setCurrentIndex(box->findText(QStringLiteral("Text Data File")));
            d->findChild<QLineEdit *>(QStringLiteral("txtRI_OUTFILE"))->setText(database);
            d->accept();
        });
        const auto refused = api.run(h, '?', path(QStringLiteral("item.out")));
        QCOMPARE(refused.code, QByteArray("R"));
        QVERIFY2(
            refused.message.contains(QStringLiteral("would overwrite the report's data source")),
            qPrintable(refused.message));
        QCOMPARE(readAll(database), before);
        api.endReport(h);
    }

    void dataSourceAndTableChoosers()
    {
        const int32_t h = api.open(library, QStringLiteral("Customers"));
        QVERIFY(h);
        // The data source: a SQLite file typed into the dialog comes back in the buffer.
        onNextModal([&](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("txtFile"))
                ->setText(path(QStringLiteral("test.sqlite")));
            d->accept();
        });
        char ds[50] = {};
        // 1 is returned when the dialog is accepted.
        QCOMPARE(api.chooseDataSource(h, ds, 50), 1);
        QVERIFY2(QByteArray(ds).endsWith("test.sqlite"), ds);
        // Cancel: 0, code "C", the buffer as it was.
        cancelNextModal();
        // Prefilled, to show a cancel leaves the buffer untouched.
        char kept[50] = "kept.sqlite";
        QCOMPARE(api.chooseDataSource(h, kept, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("C"));
        QCOMPARE(QByteArray(kept), QByteArray("kept.sqlite"));

        // The table: the tables of the data source (the report's when none is given).
        QStringList tables;
        onNextModal([&](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lstTables"));
            tables = itemTexts(list);
            if (selectItem(list, QStringLiteral("REGIONS")))
                d->accept();
        });
        // The source is left empty, so the tables come from the report's data source, whose name
        // is then written back into source.
        char table[50] = "CUSTOMERS", source[50] = {}, database[50] = {};
        QCOMPARE(api.chooseTable(h, table, 50, source, 50, database, 50), 1);
        QVERIFY(tables.contains(QStringLiteral("ORDERS")) &&
                tables.contains(QStringLiteral("BIG")));
        QCOMPARE(QByteArray(table), QByteArray("REGIONS"));
        QCOMPARE(QByteArray(source), QByteArray("test.sqlite"));

        cancelNextModal();
        QCOMPARE(api.chooseTable(h, table, 50, source, 50, database, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("C"));

        // A data source that cannot be opened lists nothing: code "D", no dialog.
        char missing[50] = "nosuch.sqlite";
        // No handler is armed here, so the call must fail with D without opening any dialog.
        QCOMPARE(api.chooseTable(h, table, 50, missing, 50, database, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("D"));
        api.endReport(h);
    }

    void progressWindowCancels()
    {
        const int32_t h = api.open(library, QStringLiteral("Big"));
        QVERIFY(h);
        // Turns on the progress window this slot cancels.
        api.setDisplayStatus(h, -1);
        api.setDisplayErrors(h, -1); // a cancel is the user's doing: no message box
        bool seen = false;
        QString rowsShown;
        QWidget *parent = nullptr;
        QTimer poll;
        // The timer runs on every pass of the event loop during run. The window is found among
        // top-level widgets by its title and its cmdCancel button, rather than through
        // onNextModal.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *cancel = w->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
                if (w->isVisible() && cancel &&
                    w->windowTitle() == QStringLiteral("Running Report - Big")) {
                    seen = true;
                    parent = w->parentWidget();
                    rowsShown = w->findChild<QLabel *>(QStringLiteral("lblRows"))->text();
                    cancel->click();
                    poll.stop();
                }
            }
        });
        // Started before run so it is already firing once the report begins.
        poll.start(0);
        const QString file = path(QStringLiteral("big.txt"));
        const auto r = api.run(h, 'T', file);
        poll.stop();
        QVERIFY(seen);
        QCOMPARE(parent, &program);
        QVERIFY(!rowsShown.isEmpty());
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("C"));
        QVERIFY(!QFile::exists(file));
        // The window is gone once the run has returned.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(
                !(w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Running Report"))));
        api.endReport(h);
    }

    void displayErrorsShowsTheRuntimesMessage()
    {
        // The Missing Table report fails at run with code R. With errors displayed, a message box
        // shows the runtime's text, and the handler clicks Ok to close it.
        const int32_t h = api.open(library, QStringLiteral("Missing Table"));
        QVERIFY(h);
        QString shown;
        QString title;
        onNextModal([&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                shown = box->text();
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        api.setDisplayErrors(h, -1);
        const auto r = api.run(h, 'C', path(QStringLiteral("missing.csv")));
        QCOMPARE(r.code, QByteArray("R"));
        QVERIFY2(shown.contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(shown));
        QCOMPARE(title, QStringLiteral("OrvantaS32")); // the caller's title of chooseReport
        api.endReport(h);
    }

    void previewReturnsWhenClosed()
    {
        const int32_t h = api.open(library, QStringLiteral("Orders"));
        QVERIFY(h);
        api.setBeginPage(h, 2);
        api.setEndPage(h, 3);
        // The progress window is on, so the handler can check it has closed before the preview
        // appears.
        api.setDisplayStatus(h, -1);
        QString title;
        QString pageLabel;
        bool progressStillUp = false;
        QWidget *parent = nullptr;
        onNextModal([&](QDialog *d) {
            title = d->windowTitle();
            parent = d->parentWidget();
            // The progress window closes before the preview opens.
            for (QWidget *w : QApplication::topLevelWidgets())
                progressStillUp = progressStillUp ||
                                  (w->isVisible() &&
                                   w->windowTitle().startsWith(QStringLiteral("Running Report")));
            if (auto *label = d->findChild<QLabel *>(QStringLiteral("lblPage")))
                pageLabel = label->text();
            d->accept();
        });
        // D previews, so no file name is needed. run returns only once the preview dialog is
        // closed.
        const auto r = api.run(h, 'D', QString());
        QVERIFY2(r.ok, qPrintable(r.message));
        // Pages 2 to 3 give two pages in the preview.
        QCOMPARE(r.pages, 2);
        QVERIFY2(title.contains(QStringLiteral("Orders over")), qPrintable(title));
        QVERIFY(!progressStillUp);
        QCOMPARE(parent, &program);
        QVERIFY(!pageLabel.isEmpty());
        api.endReport(h);
    }
};

QTEST_MAIN(TtrptWidgetsTest)
#include "tst_ttrptwidgets.moc"
