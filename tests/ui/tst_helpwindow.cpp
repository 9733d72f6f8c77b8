// The help window over the manual built by this tree: full-text search finds the one page
// that holds a word, Contents shows the first page, Search focuses its box, a missing manual
// shows nothing, and the main window's Help menu and the Open dialog's Help button reach it.
#include "appsettings.h"
#include "frmorvanta.h"
#include "helpdialogs.h"
#include "helpwindow.h"
#include "modalhelper.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <QAction>
#include <QFileDialog>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

namespace {

const QString kManual = QStringLiteral(ORVANTA_MANUAL_QCH);

QUrl page(const QString &name)
{
    return QUrl(u"qthelp://org.orvanta.manual/doc/"_s + name);
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void search_data();
    void search();
    void contentsShowsTheFirstPage();
    void searchFocusesItsBox();
    void picturesAndStylesheetLoad_data();
    void picturesAndStylesheetLoad();
    void missingManualShowsNothing();
    void menuAndOpenDialogReachTheWindow();

private:
    QTemporaryDir m_cache;
};

void TestHelpWindow::initTestCase()
{
    QVERIFY2(QFile::exists(kManual), qPrintable(kManual));
    QVERIFY(m_cache.isValid());
    // The program's own wiring finds the manual through this variable.
    qputenv("ORVANTA_MANUAL", kManual.toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

void TestHelpWindow::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("page"); // the only page holding them
    QTest::newRow("cron's table") << u"crontab"_s << u"running-from-cron.html"_s;
    QTest::newRow("a menu command") << u"Duplicate"_s << u"main-window.html"_s;
    QTest::newRow("an output format") << u"dBASE"_s << u"destinations.html"_s;
    // The page made from report-libraries.md at build time.
    QTest::newRow("the libraries page") << u"SOURCE_DATE_EPOCH"_s << u"report-libraries.html"_s;
}

void TestHelpWindow::search()
{
    QFETCH(QString, words);
    QFETCH(QString, page);
    HelpWindow help(kManual, m_cache.path());
    QVERIFY(help.hasManual());
    QSignalSpy finished(&help, &HelpWindow::searchFinished);
    help.showSearch();
    help.search(words);
    QVERIFY(finished.wait(20000));
    QCOMPARE(help.searchHits(), QList<QUrl>{::page(page)});
    // A hit opens its page.
    auto *results = help.findChild<QListWidget *>(u"lstSearchResults"_s);
    QVERIFY(results && results->count() == 1);
    Q_EMIT results->itemActivated(results->item(0));
    QCOMPARE(help.currentPage(), ::page(page));
}

void TestHelpWindow::contentsShowsTheFirstPage()
{
    HelpWindow help(kManual, m_cache.path());
    help.showContents();
    QVERIFY(help.isVisible());
    QCOMPARE(help.currentPage(), page(u"index.html"_s));
    QCOMPARE(help.findChild<QTabWidget *>(u"tabHelp"_s)->currentIndex(), 0);
    QHelpContentModel *contents = help.engine()->contentModel();
    QTRY_VERIFY_WITH_TIMEOUT(contents->rowCount() == 1, 10000);
    QCOMPARE(contents->data(contents->index(0, 0), Qt::DisplayRole).toString(),
             u"Orvanta user manual"_s);
    QVERIFY(contents->rowCount(contents->index(0, 0)) >= 10);
}

void TestHelpWindow::searchFocusesItsBox()
{
    HelpWindow help(kManual, m_cache.path());
    help.showSearch();
    QVERIFY(QTest::qWaitForWindowActive(&help));
    QCOMPARE(QApplication::focusWidget(), help.findChild<QLineEdit *>(u"txtSearch"_s));
}

void TestHelpWindow::picturesAndStylesheetLoad_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("resource");
    QTest::newRow("a dialog's picture")
        << u"file-settings.html"_s << int(QTextDocument::ImageResource)
        << u"images/file-settings.png"_s;
    QTest::newRow("the main window's picture")
        << u"main-window.html"_s << int(QTextDocument::ImageResource)
        << u"images/main-window.png"_s;
    QTest::newRow("the stylesheet")
        << u"index.html"_s << int(QTextDocument::StyleSheetResource) << u"style.css"_s;
}

// Pages name their pictures and stylesheet relative to themselves; they come out of the
// compressed manual like the pages.
void TestHelpWindow::picturesAndStylesheetLoad()
{
    QFETCH(QString, page);
    QFETCH(int, type);
    QFETCH(QString, resource);
    HelpWindow help(kManual, m_cache.path());
    help.showPage(page);
    auto *browser = help.findChild<QTextBrowser *>(u"helpBrowser"_s);
    QVERIFY(browser);
    const QVariant data = browser->loadResource(type, QUrl(resource));
    QVERIFY(data.toByteArray().size() > 100);
}

void TestHelpWindow::missingManualShowsNothing()
{
    HelpWindow help(m_cache.filePath(u"no-such.qch"_s), m_cache.path());
    QVERIFY(!help.hasManual());
    help.showContents();
    help.showSearch();
    help.showPage(u"index.html"_s);
    QVERIFY(!help.isVisible());
}

void TestHelpWindow::menuAndOpenDialogReachTheWindow()
{
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    RegisterHelpDialogs(window, settings, set, prompter, access);
    window.show();

    window.findChild<QAction *>(u"mnuHelpContents"_s)->trigger();
    auto *help = window.findChild<HelpWindow *>();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->windowModality(), Qt::NonModal);
    QCOMPARE(help->currentPage(), page(u"index.html"_s));
    help->close();

    // The Open dialog's Help button: the window comes above the modal dialog and takes input.
    bool helped = false;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        auto *button = modal->findChild<QPushButton *>(u"cmdHelp"_s);
        if (dialog && button) {
            button->click();
            helped = help->isVisible() && help->windowModality() == Qt::ApplicationModal &&
                     help->currentPage() == page(u"opening-sets.html"_s);
            help->close();
        }
        modal->close();
    });
    window.findChild<QAction *>(u"mnuFileOpen"_s)->trigger();
    QVERIFY(helped);

    // Help -> Search afterwards: an ordinary window again, beside the main window.
    window.findChild<QAction *>(u"mnuHelpSearch"_s)->trigger();
    QCOMPARE(help->windowModality(), Qt::NonModal);
    QVERIFY(help->isVisible());
    // The program's closing checks passed: help goes with it.
    Q_EMIT window.closeAccepted();
    QVERIFY(!help->isVisible());
    set.setView(nullptr);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
