// The help window over the manual built by this tree: full-text search finds the one page
// that holds a word, Contents shows the first page, Search focuses its box, a missing manual
// shows nothing, and the main window's Help menu and the Open dialog's Help button reach it.
#include "appsettings.h"
#include "frmorvanta.h"
#include "helpcache.h"
#include "helpdialogs.h"
#include "helptopics.h"
#include "helpwindow.h"
#include "modalhelper.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <sys/stat.h>
#include <unistd.h>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

namespace {

// Path of the manual's compressed help file, set by the build through ORVANTA_MANUAL_QCH.
// initTestCase stops the whole run when it is absent, so no later test fails for that reason
// alone.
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
    void plantedLinkIsNeverFollowed_data();
    void plantedLinkIsNeverFollowed();
    void cacheFolderIsPrivate();
    void cacheThatCannotBeMadeFallsBack();
    void helpThatCannotOpenSaysWhy();
    void f1OpensThePageOfTheActiveDialog_data();
    void f1OpensThePageOfTheActiveDialog();
    void windowFitsTheScreen();

private:
    // One cache folder shared by the tests that only read the manual, so a collection and search
    // index made by one HelpWindow can be found again by the next. It is removed together with the
    // test object.
    QTemporaryDir m_cache;
};

void TestHelpWindow::initTestCase()
{
    QVERIFY2(QFile::exists(kManual), qPrintable(kManual));
    QVERIFY(m_cache.isValid());
    // The program's own wiring finds the manual through this variable.
    qputenv("ORVANTA_MANUAL", kManual.toUtf8());
    // Test mode points QStandardPaths at test locations, so helpThatCannotOpenSaysWhy can block
    // the cache location without touching the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestHelpWindow::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("page"); // the only page holding them
    // Each word must occur on exactly one page, because the test compares the hit list with a
    // one-element list.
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
    // A fresh window per row, over the shared cache.
    HelpWindow help(kManual, m_cache.path());
    QVERIFY(help.hasManual());
    QSignalSpy finished(&help, &HelpWindow::searchFinished);
    help.showSearch();
    help.search(words);
    // Allows up to 20 seconds for searchFinished; QSignalSpy::wait returns false on timeout and
    // the row fails.
    QVERIFY(finished.wait(20000));
    QCOMPARE(help.searchHits(), QList<QUrl>{::page(page)});
    // A hit opens its page.
    auto *results = help.findChild<QListWidget *>(u"lstSearchResults"_s);
    QVERIFY(results && results->count() == 1);
    // Emitting itemActivated by hand acts as the user picking the hit; the window must answer that
    // signal by showing the page.
    Q_EMIT results->itemActivated(results->item(0));
    QCOMPARE(help.currentPage(), ::page(page));
}

void TestHelpWindow::contentsShowsTheFirstPage()
{
    HelpWindow help(kManual, m_cache.path());
    help.showContents();
    QVERIFY(help.isVisible());
    QCOMPARE(help.currentPage(), page(u"index.html"_s));
    // After showContents the Contents tab, index 0 of tabHelp, must be current.
    QCOMPARE(help.findChild<QTabWidget *>(u"tabHelp"_s)->currentIndex(), 0);
    QHelpContentModel *contents = help.engine()->contentModel();
    // The content model fills in asynchronously, hence the retry for up to 10 seconds. One root
    // row carries the manual's title, with at least ten pages below it.
    QTRY_VERIFY_WITH_TIMEOUT(contents->rowCount() == 1, 10000);
    QCOMPARE(contents->data(contents->index(0, 0), Qt::DisplayRole).toString(),
             u"Orvanta user manual"_s);
    QVERIFY(contents->rowCount(contents->index(0, 0)) >= 10);
}

void TestHelpWindow::searchFocusesItsBox()
{
    HelpWindow help(kManual, m_cache.path());
    help.showSearch();
    // Keyboard focus only settles once the window is active, so the check waits for that first.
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
    // The page is shown first because its pictures and stylesheet are named relative to it.
    help.showPage(page);
    auto *browser = help.findChild<QTextBrowser *>(u"helpBrowser"_s);
    QVERIFY(browser);
    // More than 100 bytes shows that real file content came back, not an empty answer.
    const QVariant data = browser->loadResource(type, QUrl(resource));
    QVERIFY(data.toByteArray().size() > 100);
}

void TestHelpWindow::missingManualShowsNothing()
{
    // A manual path that does not exist: hasManual is false, and none of the three show calls may
    // make the window visible.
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
    // Uses the same wiring the program uses; the HelpWindow is then found as a child of the main
    // window.
    registerHelpDialogs(window, settings, set, prompter, access);
    window.show();

    window.findChild<QAction *>(u"mnuHelpContents"_s)->trigger();
    auto *help = window.findChild<HelpWindow *>();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->windowModality(), Qt::NonModal);
    QCOMPARE(help->currentPage(), page(u"index.html"_s));
    help->close();

    // The Open dialog's Help button: the window comes above the modal dialog and takes input.
    bool helped = false;
    // Runs when the Open action's modal dialog appears. It clicks that dialog's Help button and
    // records whether help came up application-modal on the opening-sets page. It then closes
    // both, so the action's trigger returns.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        auto *button = modal->findChild<QPushButton *>(u"cmdHelp"_s);
        if (dialog && button) {
            button->click();
            helped = help->isVisible() && help->windowModality() == Qt::ApplicationModal &&
                     help->currentPage() == page(u"opening-sets.html"_s);
            help->close();
        }
        // The modal is closed in every case, even when it is not the expected file dialog, so
        // trigger returns and the test fails on helped instead of hanging.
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
    // Emitting closeAccepted acts as the main window's closing checks passing; the help window
    // must hide with it.
    QVERIFY(!help->isVisible());
    // The window is destroyed before the set, in reverse order of declaration, so the set's view
    // is cleared first.
    set.setView(nullptr);
}

namespace {

// SHA-256 of a file's bytes, or an empty array when it cannot be opened. Comparing before and
// after proves the victim was not written through the link.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The stamp the window gives the manual's folder in the cache.
QString stampOf(const QString &manual)
{
    // Modification time in seconds and size, both in hex, joined by '-'. For example, 4096 seconds
    // and 255 bytes give "1000-ff". The planted links put this stamp in place of '@' to land in
    // the very help-<stamp> folder the window uses.
    const QFileInfo info(manual);
    return QString::number(info.lastModified().toSecsSinceEpoch(), 16) + u'-' +
           QString::number(info.size(), 16);
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    // lstat, not stat, so a link's own mode is read rather than its target's. Only the permission
    // bits (07777) are kept, and an unreadable path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

void TestHelpWindow::plantedLinkIsNeverFollowed_data()
{
    QTest::addColumn<QString>("link");    // made a link to the victim, under the cache folder
    QTest::addColumn<bool>("folderLink"); // the victim is a folder
    // Each row names a path under the cache folder that is made into a link to the victim, with
    // '@' replaced by stampOf(kManual). An empty link makes the cache folder itself the link.
    QTest::newRow("the collection") << u"help-@/orvanta.qhc"_s << false;
    QTest::newRow("the search index") << u"help-@/.orvanta/fts"_s << false;
    QTest::newRow("the index folder") << u"help-@/.orvanta"_s << true;
    QTest::newRow("the help folder") << u"help-@"_s << true;
    QTest::newRow("the cache folder") << QString() << true;
}

// Planted links lead the help engine's SQLite writes into another file: every one is
// refused, the help still opens (from a private temporary folder), and the other file or
// folder is left byte for byte as it was.
void TestHelpWindow::plantedLinkIsNeverFollowed()
{
    QFETCH(QString, link);
    QFETCH(bool, folderLink);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = root.filePath(u"cache"_s);
    const QString victim = root.filePath(folderLink ? u"victim"_s : u"victim.sqlite"_s);
    if (folderLink) {
        QVERIFY(QDir().mkpath(victim));
    } else {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3\0 not really, and must stay so");
    }
    const QString planted =
        link.isEmpty() ? cache : cache + u'/' + QString(link).replace(u'@', stampOf(kManual));
    // The link's parent folders are made first, since QFile::link does not create them.
    QVERIFY(QDir().mkpath(QFileInfo(planted).absolutePath()));
    QVERIFY(QFile::link(victim, planted));
    // Folder victims are checked by emptiness instead, so no digest is taken for them.
    const QByteArray before = folderLink ? QByteArray() : digest(victim);

    {
        // The window lives in its own scope so that everything it writes, including on
        // destruction, has happened before the victim is examined.
        HelpWindow help(kManual, cache);
        QVERIFY2(help.hasManual(), qPrintable(help.failure()));
        QSignalSpy finished(&help, &HelpWindow::searchFinished);
        help.search(u"crontab"_s);
        QVERIFY(finished.wait(20000));
        QCOMPARE(help.searchHits().size(), 1);
    }
    // The link must still be a link: it was neither replaced nor removed.
    QVERIFY(QFileInfo(planted).isSymLink());
    // A folder victim must stay empty, hidden entries included; nothing was created through the
    // link.
    if (folderLink)
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    else
        QCOMPARE(digest(victim), before);

    // A second HelpCache with the same folder and stamp meets the same link. It must fall back to
    // a temporary folder, say in refusal that a link was found, and keep that folder at mode 0700.
    const HelpCache refused(cache, stampOf(kManual));
    QVERIFY(refused.isTemporary());
    QVERIFY2(refused.refusal().contains(u"is a link"_s), qPrintable(refused.refusal()));
    QCOMPARE(modeOf(refused.folder()), mode_t(0700));
}

void TestHelpWindow::cacheFolderIsPrivate()
{
    QTemporaryDir root;
    const QString cache = root.filePath(u"cache"_s);
    {
        // The help folder is named help-<stamp> inside the cache; both it and the cache folder
        // itself must be 0700.
        HelpCache made(cache, u"1-2"_s);
        QVERIFY(made.ok() && !made.isTemporary());
        QCOMPARE(made.folder(), cache + u"/help-1-2"_s);
        QCOMPARE(modeOf(cache), mode_t(0700));
        QCOMPARE(modeOf(made.folder()), mode_t(0700));
    }
    // A folder of ours that an older version left open to others is closed, not refused.
    QVERIFY(::chmod(QFile::encodeName(cache + u"/help-1-2"_s).constData(), 0755) == 0);
    // The folder was opened to 0755 just above; the next HelpCache must tighten it back to 0700
    // and still use it.
    const HelpCache again(cache, u"1-2"_s);
    QVERIFY(!again.isTemporary());
    QCOMPARE(modeOf(again.folder()), mode_t(0700));
    // A second name for the collection (a hard link) is refused like a link.
    QFile victim(root.filePath(u"victim.sqlite"_s));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.close();
    // A hard link gives the collection a second name that lstat does not report as a link. The
    // cache must still refuse it, by its own "hard link" reason.
    QVERIFY(::link(QFile::encodeName(victim.fileName()).constData(),
                   QFile::encodeName(again.folder() + u"/orvanta.qhc"_s).constData()) == 0);
    const HelpCache linked(cache, u"1-2"_s);
    QVERIFY(linked.isTemporary());
    QVERIFY2(linked.refusal().contains(u"hard link"_s), qPrintable(linked.refusal()));
}

void TestHelpWindow::cacheThatCannotBeMadeFallsBack()
{
    // Under a plain file no folder can be made.
    QTemporaryDir root;
    // A plain file where a folder should be makes every path below it impossible to create.
    QFile file(root.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    HelpWindow help(kManual, root.filePath(u"file/cache"_s));
    QVERIFY2(help.hasManual(), qPrintable(help.failure()));
    // The fallback is silent: help opens, and failure stays empty.
    QVERIFY(help.failure().isEmpty());
    help.showContents();
    QVERIFY(help.isVisible());
    QCOMPARE(help.currentPage(), page(u"index.html"_s));
}

void TestHelpWindow::helpThatCannotOpenSaysWhy()
{
    QTemporaryDir root;
    QFile file(root.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // TMPDIR is pointed under the plain file as well, so the temporary-folder fallback fails too.
    // The scope guard restores the old value, or unsets it when there was none, on every exit,
    // failed checks included.
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", root.filePath(u"file/tmp"_s).toUtf8());
    auto restore = qScopeGuard([&tmp] {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    registerHelpDialogs(window, settings, set, prompter, access);
    // The cache location of the test mode, made unusable: a plain file where the folder
    // goes.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Whatever an earlier run left at the cache location is cleared before the blocking file is
    // created there.
    QDir(cache).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
    QFile blocker(cache);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Removes the blocking file on exit, so later tests and runs in test mode find the location
    // free.
    auto unblock = qScopeGuard([&cache] { QFile::remove(cache); });

    window.findChild<QAction *>(u"mnuHelpContents"_s)->trigger();
    auto *help = window.findChild<HelpWindow *>();
    QVERIFY(help && !help->isVisible());
    // When help cannot open at all, the window stays hidden and exactly one prompt says why,
    // naming the blocked cache path.
    QCOMPARE(prompter.prompts.size(), 1);
    QVERIFY2(prompter.prompts.at(0).text.startsWith(u"Help cannot open: "_s),
             qPrintable(prompter.prompts.at(0).text));
    QVERIFY(prompter.prompts.at(0).text.contains(cache));
    set.setView(nullptr);
}

void TestHelpWindow::f1OpensThePageOfTheActiveDialog_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    QTest::newRow("main window") << u"frmOrvanta"_s << u"main-window.html"_s;
    QTest::newRow("query settings") << u"frmQuery"_s << u"query-settings.html"_s;
    QTest::newRow("data source") << u"frmDataSource"_s << u"data-source.html"_s;
    QTest::newRow("destination") << u"frmDestination"_s << u"destination.html"_s;
    QTest::newRow("page settings") << u"frmPageSettings"_s << u"page-settings.html"_s;
    QTest::newRow("parameters") << u"frmParameters"_s << u"parameters.html"_s;
    QTest::newRow("copy parameters") << u"frmCopyParameters"_s << u"parameters.html"_s;
    QTest::newRow("master table") << u"frmMasterInfo"_s << u"master-table.html"_s;
    QTest::newRow("joins") << u"frmJoins"_s << u"joins.html"_s;
    QTest::newRow("a join") << u"frmJoinEdit"_s << u"joins.html"_s;
    QTest::newRow("instructions") << u"frmInstructions"_s << u"instructions.html"_s;
    QTest::newRow("timer") << u"frmTimer"_s << u"timer.html"_s;
    QTest::newRow("file settings") << u"frmFileSettings"_s << u"file-settings.html"_s;
    QTest::newRow("log window") << u"frmLogView"_s << u"run-log.html"_s;
    QTest::newRow("unknown") << u"frmSomething"_s << QString();
}

// Every page F1 can open is in the manual, and F1 in a modal dialog opens that dialog's.
void TestHelpWindow::f1OpensThePageOfTheActiveDialog()
{
    QFETCH(QString, window);
    QFETCH(QString, page);
    // An unknown window name maps to an empty page, and that row ends here.
    QCOMPARE(helpPageForWindow(window), page);
    if (page.isEmpty())
        return;
    HelpWindow help(kManual, m_cache.path());
    // fileData being non-empty proves the mapped page really exists in the manual.
    QVERIFY(!help.engine()->fileData(::page(page)).isEmpty());

    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta main(set, settings, prompter, access);
    registerHelpDialogs(main, settings, set, prompter, access);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // A bare QDialog carrying the row's object name; per the test, that name alone decides which
    // page F1 opens. Exec runs it modally, which triggers onNextModal.
    QDialog dialog(&main);
    dialog.setObjectName(window);
    QUrl shown;
    if (window == u"frmOrvanta"_s) {
        // The main window row presses F1 on the main window itself, with no dialog.
        QTest::keyClick(&main, Qt::Key_F1);
        auto *opened = main.findChild<HelpWindow *>();
        QVERIFY(opened);
        shown = opened->currentPage();
    } else {
        // The lambda closes the help window and then the dialog, so exec returns. If no help
        // window appeared, shown stays empty and the comparison below fails.
        onNextModal([&shown, &main](QWidget *modal) {
            QTest::keyClick(modal, Qt::Key_F1);
            if (auto *opened = main.findChild<HelpWindow *>()) {
                shown = opened->currentPage();
                opened->close();
            }
            modal->close();
        });
        dialog.exec();
    }
    QCOMPARE(shown, ::page(page));
    set.setView(nullptr);
}

void TestHelpWindow::windowFitsTheScreen()
{
    HelpWindow help(kManual, m_cache.path());
    help.showContents();
    const QRect area = help.screen()->availableGeometry();
    // The whole frame, title bar included, must lie within the screen's available area.
    QVERIFY(area.contains(help.frameGeometry()));
    // The preferred size is only required when the screen has room for more than 1000 by 700.
    if (area.width() > 1000 && area.height() > 700)
        QCOMPARE(help.size(), HelpWindow::kPreferredSize);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
