// The item-settings dialogs against our real runtime library: an item of the demo library
// pointed, through the dialogs and the runtime's own choosers, at a second SQLite file,
// its master and join tables replaced by copies holding other rows, its destination and
// page range set; the runs must read and write what the dialogs chose.
#include "../paint/cupsqueue.h"
#include "appsettings.h"
#include "frmorvanta.h"
#include "itemdialogs.h"
#include "loadedruntime.h"
#include "modalhelper.h"
#include "recordingprompter.h"
#include "reportselection.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the item dialogs of the main window end to end. Each dialog step queues a timer callback
// that finds and operates the next modal dialog, then clicks the indicator checkbox that opens it,
// so the callback runs inside that dialog's own event loop. The runtime library, report set,
// window and recording prompter are built once in initTestCase and shared by all tests, which must
// run in declaration order: the printer test reuses the second item the first test created. The
// ODBC configuration is written to the temporary directory and exported through environment
// variables before the runtime is loaded; every run is then judged by the files it writes and by
// the prompter staying silent.
const char *const kOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Acts on the next modal dialog that holds a child of that name (a dialog opened from
// another modal one, such as the runtime's choosers).
void onModalWith(const QString &childName, std::function<void(QWidget *)> act, int triesLeft = 2000)
{
    // Polls every 5 ms through the event loop, because a modal dialog's exec() spins its own loop
    // and a direct call would run before the dialog exists. With 2000 tries the wait is about ten
    // seconds.
    QTimer::singleShot(5, qApp, [childName, act = std::move(act), triesLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        // Requiring the named child keeps the outer item dialog, which stays modal, from being
        // mistaken for the chooser it has not yet opened; activeModalWidget returns only the
        // topmost one.
        if (modal && modal->findChild<QWidget *>(childName)) {
            act(modal);
            return;
        }
        // When tries run out the action is dropped, and nothing here reports it.
        if (triesLeft > 0)
            onModalWith(childName, std::move(act), triesLeft - 1);
    });
}

void click(QWidget *parent, const QString &name)
{
    // QVERIFY2 inside this void helper returns only from the helper on failure, so the calling
    // test carries on past a missing button.
    QPushButton *b = parent->findChild<QPushButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

void acceptRuntimeDialog(QWidget *dialog)
{
    // Precondition: the dialog holds a QDialogButtonBox with an Ok button, otherwise this
    // dereferences null.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Picks `table` in the runtime's table dialog.
void pickTable(const QString &table)
{
    // Must be queued before the click that opens the table chooser. An unlisted table still
    // accepts the dialog with whatever row is current.
    onModalWith(u"lstTables"_s, [table](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(u"lstTables"_s);
        const QList<QListWidgetItem *> found = list->findItems(table, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        acceptRuntimeDialog(dialog);
    });
}

QString sqlite(const QString &db, const QString &sql)
{
    // The database and SQL go as separate arguments, so no shell quoting applies. Only standard
    // output is read, so failing SQL yields an empty string; trimming lets a count compare as
    // "300".
    QProcess p;
    p.start(u"sqlite3"_s, {db, sql});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString tool(const QString &program, const QStringList &args)
{
    // Unlike sqlite(), output is left untrimmed, since callers only search it.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestItemDialogsRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dialogsReachTheRun();
    void printerChosenInTheDialog();
    void odbcDataSourceChosenInTheDialog();
    void cleanupTestCase();

private:
    struct Window;
    void openIndicator(const char *check, std::function<void(QWidget *)> act);

    QTemporaryDir m_dir;
    QString m_library;
    QString m_other;
    LoadedRuntime m_runtime;
    std::unique_ptr<RuntimeAccess> m_access;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    std::unique_ptr<ReportSet> m_set;
    // Declared last so it is destroyed first, before the set, settings, prompter and runtime
    // access it was built on.
    std::unique_ptr<FrmOrvanta> m_window;
};

void TestItemDialogsRun::initTestCase()
{
    // A skip in initTestCase skips every test of the class.
    if (QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty())
        QSKIP("the sqlite3 program is not installed");
    const QString bin = QStringLiteral(ORVANTA_BINDIR);
    m_library = QDir(bin).absoluteFilePath(u"../examples/demo.toml"_s);
    const QString demo = QDir(bin).absoluteFilePath(u"../examples/demo.sqlite"_s);
    QVERIFY2(QFile::exists(m_library) && QFile::exists(demo), qPrintable(m_library));
    // The second database: the demo's tables plus copies holding other rows.
    m_other = m_dir.filePath(u"other.sqlite"_s);
    QVERIFY(QFile::copy(demo, m_other));
    // Gives the owner write access so sqlite3 can add tables, even if the copied demo file was
    // read-only.
    QFile::setPermissions(m_other, QFile::ReadOwner | QFile::WriteOwner);
    // ORDERS2 keeps only even order numbers and CUSTOMERS2 prefixes each name with "Other ", the
    // two marks the CSV checks look for later.
    sqlite(m_other, u"CREATE TABLE ORDERS2 AS SELECT * FROM ORDERS WHERE ORDERNO % 2 = 0;"
                    "CREATE TABLE CUSTOMERS2 AS SELECT CUSTNO, 'Other ' || NAME AS NAME, CITY, "
                    "STATE, REGION FROM CUSTOMERS;"_s);
    // An empty result here would mean the SQL failed, since errors are not read.
    QCOMPARE(sqlite(m_other, u"SELECT count(*) FROM CUSTOMERS2"_s), u"300"_s);

    // A DSN over the second database, defined before the library first touches the
    // driver manager.
    QFile odbcinst(m_dir.filePath(u"odbcinst.ini"_s));
    QVERIFY(odbcinst.open(QIODevice::WriteOnly));
    // The driver section is named SQLite3, the name the DSN in odbc.ini refers to.
    odbcinst.write(QByteArray("[SQLite3]\nDriver=") + kOdbcDriver + "\n");
    odbcinst.close();
    QFile odbc(m_dir.filePath(u"odbc.ini"_s));
    QVERIFY(odbc.open(QIODevice::WriteOnly));
    // The DSN OrvDialogs is the one picked in the runtime's chooser by the ODBC test.
    odbc.write("[OrvDialogs]\nDriver=SQLite3\nDatabase=" + m_other.toUtf8() + "\n");
    odbc.close();
    // ODBCSYSINI names the directory, ODBCINSTINI a file within it, and ODBCINI the full path of
    // the DSN file.
    qputenv("ODBCSYSINI", m_dir.path().toUtf8());
    qputenv("ODBCINSTINI", "odbcinst.ini");
    qputenv("ODBCINI", m_dir.filePath(u"odbc.ini"_s).toUtf8());

    // A failed load ends the whole test case with the runtime's own error text.
    QVERIFY2(m_runtime.loadFile(bin + u"/libttrpt.so"_s), qPrintable(m_runtime.errorString()));
    m_runtime.initRuntimeInstance();
    m_access = std::make_unique<RuntimeAccess>(m_runtime);
    m_set = std::make_unique<ReportSet>(m_settings, m_prompter);
    m_window = std::make_unique<FrmOrvanta>(*m_set, m_settings, m_prompter, *m_access);
    registerItemDialogs(*m_window, *m_access);
    m_set->setView(&m_window->logic());
    m_set->NewSet();
    m_window->show();
    // Mouse clicks on the indicators need the window shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestItemDialogsRun::cleanupTestCase()
{
    // The set holds a pointer to the window's logic, so it is detached before the window is
    // destroyed.
    if (m_set)
        m_set->setView(nullptr);
    m_window.reset();
    // The runtime is not loaded when initTestCase skipped early, and then there is no instance to
    // end.
    if (m_runtime.isLoaded())
        m_runtime.endRuntimeInstance();
}

void TestItemDialogsRun::openIndicator(const char *check, std::function<void(QWidget *)> act)
{
    // Read after the click returns; that holds because the click opens a modal dialog and the
    // action closes it before mouseClick returns. If no dialog opens, acted stays false and the
    // checkbox name is reported.
    bool acted = false;
    onNextModal([&acted, act](QWidget *modal) {
        acted = true;
        act(modal);
    });
    QTest::mouseClick(m_window->findChild<QCheckBox *>(QLatin1String(check)), Qt::LeftButton);
    QVERIFY2(acted, check);
}

void TestItemDialogsRun::dialogsReachTheRun()
{
    ReportSet &set = *m_set;
    set.NewItem();
    ReportItem &item = set.item(0);
    item.RI_LIBRARY = m_library;
    item.RI_REPORT = u"Monthly Sales"_s;
    item.Description = u"Sales"_s;
    m_window->logic().FillReportList();
    m_window->selectRow(0);
    set.CurrentItem = 0;
    m_window->selection().FillBoxes(0);
    // The report's first join alias, CUST, is the row the joins dialog edits below.
    QCOMPARE(m_window->selection().Saved.JoinAlias[0], u"CUST"_s);
    const QString csv = m_dir.filePath(u"sales.csv"_s);

    // Where: a delimited text file.
    openIndicator("chkOutput", [csv](QWidget *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(u"cboDestination"_s);
        // setCurrentIndex emits only currentIndexChanged, so activated, the user-interaction
        // signal, is emitted by hand; index 3 is the delimited-text destination.
        combo->setCurrentIndex(3);
        Q_EMIT combo->activated(3);
        dialog->findChild<QLineEdit *>(u"txtRI_OUTFILE"_s)->setText(csv);
        click(dialog, u"cmdOK"_s);
    });
    // The data source: the second database, through the runtime's own dialog.
    QString shown;
    openIndicator("chkDataSource", [this, &shown](QWidget *dialog) {
        // Queued before cmdDataSource opens the chooser nested in this dialog; the text is read
        // after the chooser closes, so it shows what the chooser handed back.
        onModalWith(u"txtFile"_s, [this](QWidget *chooser) {
            chooser->findChild<QLineEdit *>(u"txtFile"_s)->setText(m_other);
            acceptRuntimeDialog(chooser);
        });
        click(dialog, u"cmdDataSource"_s);
        shown = dialog->findChild<QLineEdit *>(u"txtDataSource"_s)->text();
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(shown, m_other);
    QCOMPARE(set.item(0).DataSource, m_other);
    // "Report DS" stays the report's saved data source, not the item's own, also when the
    // item is shown again (its report opened with its own data source).
    m_window->selection().FillBoxes(0);
    QString saved;
    openIndicator("chkDataSource", [&saved](QWidget *dialog) {
        saved = dialog->findChild<QLineEdit *>(u"txtSavedDataSource"_s)->text();
        click(dialog, u"cmdCancel"_s);
    });
    // The report's saved source is the bare file name, while the item keeps the full path of the
    // second database.
    QCOMPARE(saved, u"demo.sqlite"_s);
    QCOMPARE(m_window->selection().Saved.DataSource, u"demo.sqlite"_s);
    QCOMPARE(set.item(0).DataSource, m_other);
    // The master table and the CUST join's table: copies with other rows.
    openIndicator("chkMasterInfo", [](QWidget *dialog) {
        // Queued first, because cmdSelectMaster opens the table chooser modally and blocks until
        // it closes.
        pickTable(u"ORDERS2"_s);
        click(dialog, u"cmdSelectMaster"_s);
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(set.item(0).RI_MASTER, u"ORDERS2"_s);
    openIndicator("chkJoins", [](QWidget *dialog) {
        auto *aliases = dialog->findChild<QListWidget *>(u"lstJoinAliases"_s);
        aliases->setCurrentRow(0);
        // Three levels deep: the joins dialog, the join edit dialog it opens, and the table
        // chooser that one opens, each callback queued before the click that opens the next.
        onModalWith(u"txtJoinTable"_s, [](QWidget *edit) {
            pickTable(u"CUSTOMERS2"_s);
            click(edit, u"cmdSelectJoinTable"_s);
            click(edit, u"cmdOK"_s);
        });
        click(dialog, u"cmdEdit"_s);
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(set.item(0).Join[0], (JoinEntry{u"CUST"_s, u"CUSTOMERS2"_s}));
    // Any recorded prompt means a dialog step raised a message; the texts are printed to show it.
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));

    m_window->RunSelectedReport();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    QVERIFY2(lines.first().contains(u"ORDERNO"_s), qPrintable(lines.first()));
    for (const QString &line : lines.mid(1)) {
        // The first comma-separated field is taken as the order number, the header naming ORDERNO.
        const QString orderNo = line.section(u',', 0, 0);
        QVERIFY2(orderNo.toInt() % 2 == 0, qPrintable(line));   // rows of ORDERS2 only
        QVERIFY2(line.contains(u"Other "_s), qPrintable(line)); // names of CUSTOMERS2
    }

    // Pages 2 to 3 of a print file, set in the page settings dialog, for a report of many
    // pages.
    set.NewItem();
    const int row = set.CurrentItem;
    set.item(row).RI_LIBRARY = m_library;
    set.item(row).RI_REPORT = u"Order Lines"_s;
    m_window->logic().FillReportList();
    m_window->selectRow(row);
    // CurrentItem is a 16-bit field, hence the cast of the row NewItem made current.
    set.CurrentItem = std::int16_t(row);
    const QString pdf = m_dir.filePath(u"lines.pdf"_s);
    openIndicator("chkOutput", [pdf](QWidget *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(u"cboDestination"_s);
        // Index 1 is the print-file destination.
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
        dialog->findChild<QLineEdit *>(u"txtRI_OUTFILE"_s)->setText(pdf);
        click(dialog, u"cmdOK"_s);
    });
    openIndicator("chkPageSettings", [](QWidget *dialog) {
        // Copies 2 is checked only in the printer test; the print file itself must hold just the
        // two pages 2 and 3.
        dialog->findChild<QLineEdit *>(u"txtRI_COPIES"_s)->setText(u"2"_s);
        dialog->findChild<QLineEdit *>(u"txtRI_BEGPAGE"_s)->setText(u"2"_s);
        dialog->findChild<QLineEdit *>(u"txtRI_ENDPAGE"_s)->setText(u"3"_s);
        click(dialog, u"cmdOK"_s);
    });
    m_window->RunSelectedReport();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QVERIFY(QFile::exists(pdf));
    // The run and the file are already checked; only the page checks need the poppler tools.
    if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdfinfo is not installed");
    const QString info = tool(u"pdfinfo"_s, {pdf});
    // The word boundary keeps a count such as 20 from matching.
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+2\\b"_s)), qPrintable(info));
    const QString text = tool(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY2(text.contains(u"Page 2"_s) && text.contains(u"Page 3"_s), qPrintable(text.left(400)));
    // The trailing newline keeps this from rejecting a line such as "Page 12".
    QVERIFY(!text.contains(u"Page 1\n"_s));
}

void TestItemDialogsRun::printerChosenInTheDialog()
{
    CupsQueue queue;
    if (const QString why = queue.unavailableReason(); !why.isEmpty()) {
        // required() turns a missing print queue from a skip into a failure.
        if (CupsQueue::required())
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    ReportSet &set = *m_set;
    // Relies on dialogsReachTheRun having added two items before this test.
    QVERIFY(set.ItemCount >= 2);
    // The "Order Lines" item of the previous test: copies 2, pages 2 to 3.
    set.CurrentItem = 1;
    m_window->selectRow(1);
    openIndicator("chkOutput", [&queue](QWidget *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(u"cboDestination"_s);
        // Index 0 is the printer destination, which fills lstPrinters.
        combo->setCurrentIndex(0);
        Q_EMIT combo->activated(0);
        auto *printers = dialog->findChild<QListWidget *>(u"lstPrinters"_s);
        const auto found = printers->findItems(queue.printer(), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        printers->setCurrentItem(found.first());
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(set.item(1).Printer, queue.printer());
    // The snapshot lets the loop below tell the job's new file from older ones.
    const QStringList before = QDir(queue.spoolDir()).entryList({u"*.pdf"_s}, QDir::Files);
    // A set run: it prints to the item's printer ("Run This Report" asks for the printer).
    m_window->RunReportSet();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    // Copies 2 and pages 2-3 of the previous test still hold: the queue's file holds two
    // copies of pages 2 and 3.
    QString found;
    QDeadlineTimer deadline(60000);
    // Polls for up to 60 seconds at 300 ms steps; if several new files appear, the last one listed
    // wins.
    while (found.isEmpty() && !deadline.hasExpired()) {
        for (const QString &f : QDir(queue.spoolDir()).entryList({u"*.pdf"_s}, QDir::Files)) {
            if (!before.contains(f))
                found = QDir(queue.spoolDir()).filePath(f);
        }
        if (found.isEmpty())
            QThread::msleep(300);
    }
    QVERIFY2(!found.isEmpty(), "the queue wrote no file for the job");
    QThread::msleep(500); // the queue may still be finishing the file
    // Four pages: two copies of pages 2 and 3.
    QVERIFY(tool(u"pdfinfo"_s, {found}).contains(QRegularExpression(u"Pages:\\s+4\\b"_s)));
    const QString text = tool(u"pdftotext"_s, {found, u"-"_s});
    QVERIFY(text.contains(u"Page 2"_s) && text.contains(u"Page 3"_s));
    // Removed so the spool directory does not grow across runs.
    QFile::remove(found);
}

void TestItemDialogsRun::odbcDataSourceChosenInTheDialog()
{
    // Only this test is skipped; the DSN was still written in initTestCase.
    if (!QFileInfo::exists(QString::fromLatin1(kOdbcDriver)))
        QSKIP("the SQLite3 ODBC driver (libsqliteodbc) is not installed");
    ReportSet &set = *m_set;
    set.NewItem();
    const int row = set.CurrentItem;
    ReportItem &item = set.item(row);
    item.RI_LIBRARY = m_library;
    item.RI_REPORT = u"Products"_s;
    item.RI_PRINTER = std::int16_t('C');
    item.RI_OUTFILE = m_dir.filePath(u"products.csv"_s);
    // The run can only find this table through the DSN over the second database, so success proves
    // the chosen source was used.
    item.RI_MASTER = u"PRODUCTS2"_s; // only the second database has it
    // Keeps PRODNO 1 to 3, if present, so the CSV should hold a header and three rows.
    sqlite(m_other, u"CREATE TABLE PRODUCTS2 AS SELECT * FROM PRODUCTS WHERE PRODNO <= 3;"_s);
    m_window->logic().FillReportList();
    m_window->selectRow(row);
    set.CurrentItem = std::int16_t(row);
    openIndicator("chkDataSource", [](QWidget *dialog) {
        onModalWith(u"lstDataSources"_s, [](QWidget *chooser) {
            auto *list = chooser->findChild<QListWidget *>(u"lstDataSources"_s);
            const auto found = list->findItems(u"OrvDialogs"_s, Qt::MatchExactly);
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
            acceptRuntimeDialog(chooser);
        });
        click(dialog, u"cmdDataSource"_s);
        // Typed after the chooser returns, into the item dialog itself.
        dialog->findChild<QLineEdit *>(u"txtUserName"_s)->setText(u"scott"_s);
        dialog->findChild<QLineEdit *>(u"txtPassword"_s)->setText(u"tiger"_s);
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(set.item(row).DataSource, u"OrvDialogs"_s);
    QCOMPARE(set.item(row).Password, u"tiger"_s);
    m_window->RunSelectedReport();
    QVERIFY2(m_prompter.prompts.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QFile file(m_dir.filePath(u"products.csv"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One header line plus the three rows of PRODUCTS2.
    QCOMPARE(QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts).size(), 1 + 3);

    // A data source that cannot be opened: the runtime's failure, and no password in what
    // the user is told.
    const QString password = u"Hunter2-Secret"_s;
    openIndicator("chkDataSource", [password](QWidget *dialog) {
        // Typed directly rather than chosen; odbc.ini defines no such DSN.
        dialog->findChild<QLineEdit *>(u"txtDataSource"_s)->setText(u"OrvNoSuchDsn"_s);
        dialog->findChild<QLineEdit *>(u"txtPassword"_s)->setText(password);
        click(dialog, u"cmdOK"_s);
    });
    // The password is stored on the item, so its absence from the messages below is meaningful.
    QCOMPARE(set.item(row).Password, password);
    m_window->RunSelectedReport();
    const QString told = m_prompter.texts().join(u'\n');
    QVERIFY2(!told.isEmpty(), "the failed run said nothing");
    QVERIFY2(!told.contains(password), qPrintable(told));
    // Clearing keeps the prompter empty for anything that runs later.
    m_prompter.prompts.clear();
}

// Creates the QApplication the widgets need and runs the test slots in declaration order, which
// the printer test depends on.
QTEST_MAIN(TestItemDialogsRun)
#include "tst_itemdialogsrun.moc"
