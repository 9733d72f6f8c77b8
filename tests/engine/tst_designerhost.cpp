// The runtime's side of the report designer: the library document behind the Host, texts
// checked by the runtime's parser, format samples, the catalog, and the preview of page one
// run as the runtime runs a report, over a SQLite file made here.
#include "enginedesignerhost.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace orv::engine;
using namespace orv::engine::designer;
using namespace Qt::StringLiterals;

namespace {

// Enough rows that reading them all for a one-page preview would stand out:
// paintFirstPageReadsOnePage allows at most linesPerPage + 1 rows read out of these.
constexpr int kBigRows = 200000;

// Runs one statement with no callback and keeps only whether it succeeded; the error text is
// dropped, so any failed setup step shows up as the single QVERIFY(made) in initTestCase.
bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What the runtime paints, as the designer's window would keep it.
struct Painted
{
    // Every page number the target was asked to begin, in or out of the printed range, so a list
    // holding just {1} proves that no second page was started.
    QList<int> pages;
    int rows = 0;
    // Total lines painted; the big report's grand total only reaches the target once its last page
    // is painted.
    int totals = 0;
    bool finished = false;
    QList<LayoutColumn> columns;
};

// A paint target that only records into a Painted owned by the test; that Painted lives on the
// test's stack for the whole paint call, which the target must not outlive.
class RecordingTarget final : public orv::paint::PaintTarget
{
public:
    explicit RecordingTarget(Painted &painted) : m_painted(painted) {}
    bool seesEveryPage() const override { return true; } // as the painted destinations do
    void beginPage(int number, const QString &, const QStringList &) override
    {
        m_painted.pages << number;
    }
    // Recorded exactly like beginPage, so a page begun outside the printed range still shows up as
    // begun.
    void beginPageOutsideRange(int number) override { m_painted.pages << number; }
    void headings(const QList<LayoutColumn> &) override {}
    void row(const QList<Cell> &) override { ++m_painted.rows; }
    void totals(const QList<Cell> &) override { ++m_painted.totals; }
    void endPage() override {}
    orv::paint::PaintStatus finish() override
    {
        m_painted.finished = true;
        return {};
    }
    void abort() override {}

private:
    Painted &m_painted;
};

} // namespace

class DesignerHostTest final : public QObject
{
    Q_OBJECT

private:
    // Holds the SQLite file and the saved libraries for the whole run; its files are removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_library;

    // The big table's report: a sum over every row, which a full run reads to the end.
    static ReportDefinition bigReport()
    {
        ReportDefinition r;
        r.name = u"Big"_s;
        r.dataSource = u"data.sqlite"_s;
        r.master = u"BIG"_s;
        r.parameters = {{u"Min"_s, u"10"_s}};
        // Every row passes: AMT is 10 + i % 7, so it runs from 10 to 16, and Min is 10; the sum
        // below therefore covers all kBigRows rows.
        r.filter = u"AMT >= @Min"_s;
        r.sort = {u"ID"_s};
        // CUSTNO is i % 3, so 0, 1 or 2, and each matches one of the three customers made in
        // initTestCase.
        r.joins = {{u"C"_s, u"CUSTOMERS"_s, u"CUSTNO = C.CUSTNO"_s, false}};
        for (const QString &field : {u"ID"_s, u"C.NAME"_s, u"AMT"_s}) {
            ColumnDefinition column;
            column.field = field;
            r.columns << column;
        }
        // Sum on the third column, AMT, so a run that reaches the end has one total line.
        r.columns[2].total = Total::Sum;
        // Page size for the preview bounds: at most 40 rows painted and at most 41 read on page
        // one.
        r.linesPerPage = 40;
        return r;
    }
    std::unique_ptr<EngineDesignerHost> openHost()
    {
        auto host = std::make_unique<EngineDesignerHost>();
        const auto opened = host->open(m_library);
        // A host whose library failed to load comes back as nullptr, which each test's
        // QVERIFY(host) then stops on.
        return opened.load.ok ? std::move(host) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(QFile::encodeName(m_dir.filePath(u"data.sqlite"_s)).constData(),
                             &db) == SQLITE_OK);
        // The recursive CTE counts i from 1 to kBigRows and inserts (i, i % 3, 10 + i % 7); for
        // example i = 8 gives CUSTNO 2 and AMT 11.
        const QByteArray big =
            "INSERT INTO BIG WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < " +
            QByteArray::number(kBigRows) + ") SELECT i, i % 3, 10 + i % 7 FROM n";
        const bool made =
            exec(db, "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, NAME TEXT)") &&
            exec(db, "INSERT INTO CUSTOMERS VALUES (0, 'Ann'), (1, 'Bob'), (2, 'Cy')") &&
            exec(db, "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CUSTNO INTEGER, AMT REAL)") &&
            exec(db, big.constData());
        // Closed before the check, so the handle is released even when one of the statements
        // failed.
        sqlite3_close(db);
        QVERIFY(made);

        m_library = m_dir.filePath(u"lib.toml"_s);
        EngineDesignerHost host;
        // The library is written once here; each later test reopens it through openHost, so edits
        // in one test carry into the next only if saved back to lib.toml.
        host.newLibrary(m_library);
        QVERIFY(host.addReport(bigReport()).ok);
        QCOMPARE(host.save({}).status, LibraryDocument::SaveStatus::Saved);
    }

    // The document's calls reach the library: edits checked, saved, read back.
    void documentCalls()
    {
        auto host = openHost();
        QVERIFY(host);
        QCOMPARE(host->path(), m_library);
        QCOMPARE(host->reports().size(), 1);
        QVERIFY(!host->isModified());
        ReportDefinition copy = bigReport();
        // A second copy of the only report fails the check because its name is already in the
        // library; renaming it is enough to pass.
        QVERIFY(!host->check(copy, -1).isEmpty()); // the name is taken
        copy.name = u"Copy"_s;
        QVERIFY(host->check(copy, -1).isEmpty());
        QVERIFY(host->addReport(copy).ok);
        // Moves the added copy from index 1 to the front, which the reload below confirms through
        // its first report's name.
        host->moveReport(1, 0);
        QVERIFY(host->isModified());
        const QString saved = m_dir.filePath(u"copy.toml"_s);
        // Saved under another name, so lib.toml keeps its single report for the other tests.
        QCOMPARE(host->saveAs(saved).status, LibraryDocument::SaveStatus::Saved);
        EngineDesignerHost again;
        QVERIFY(again.open(saved).load.ok);
        QCOMPARE(again.reports().size(), 2);
        QCOMPARE(again.reports().first().name, u"Copy"_s);
        again.removeReport(0);
        QCOMPARE(again.reports().size(), 1);
    }

    void checkExpression_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dataSource"); // of the report
        QTest::addColumn<int>("position");       // -2: the text is fine
        QTest::addColumn<QString>("message");
        const int filter = int(ExpressionKind::Filter), field = int(ExpressionKind::Field),
                  sort = int(ExpressionKind::SortTerm);
        const QString db = u"data.sqlite"_s;
        QTest::newRow("filter") << filter << u"AMT >= @Min .AND. C.NAME <> 'x'"_s << db << -2
                                << QString();
        QTest::newRow("empty filter") << filter << u"  "_s << db << -2 << QString();
        // Positions are zero-based offsets into the text: in "AMT > 1 .AND. NOPE = 2" the unknown
        // NOPE starts at 14.
        QTest::newRow("unknown field")
            << filter << u"AMT > 1 .AND. NOPE = 2"_s << db << 14 << u"NOPE"_s;
        QTest::newRow("unknown join field") << field << u"C.NOPE"_s << db << 0 << u"C.NOPE"_s;
        // The second > starts at offset 6, where the parser expected an operand.
        QTest::newRow("syntax") << filter << u"AMT > > 1"_s << db << 6 << QString();
        QTest::newRow("unknown parameter") << filter << u"AMT > @Max"_s << db << 6 << u"Max"_s;
        // An unclosed call is reported at the end of the text, offset 12, where the closing
        // parenthesis is missing.
        QTest::newRow("open call") << field << u"Upper(C.NAME"_s << db << 12 << QString();
        QTest::newRow("sort term") << sort << u" AMT DESC"_s << db << -2 << QString();
        // Leading blanks count in the offset, so NOPE is found at 2.
        QTest::newRow("sort term, unknown") << sort << u"  NOPE asc"_s << db << 2 << u"NOPE"_s;
        QTest::newRow("sort term, syntax") << sort << u"AMT + DESC"_s << db << 5 << QString();
        // A source that is not read while typing: syntax and parameters only.
        QTest::newRow("no catalog, any field")
            << filter << u"NOPE = 1"_s << u"someDsn"_s << -2 << QString();
        // Without a catalog the unknown field passes, but @Max still fails at offset 7, since
        // bigReport declares only Min.
        QTest::newRow("no catalog, parameter")
            << filter << u"NOPE = @Max"_s << u"someDsn"_s << 7 << u"Max"_s;
        QTest::newRow("no catalog, syntax")
            << field << u"NOPE +"_s << u"someDsn"_s << 6 << QString();
    }
    void checkExpression()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, dataSource);
        QFETCH(int, position);
        QFETCH(QString, message);
        auto host = openHost();
        QVERIFY(host);
        ReportDefinition report = bigReport();
        report.dataSource = dataSource;
        const ExpressionCheck checked = host->checkExpression(text, ExpressionKind(kind), report);
        // ok must agree with the row's -2 marker; a text that passes stops here, as only failures
        // carry a position and a message.
        QCOMPARE(checked.ok, position == -2);
        if (position == -2)
            return;
        QCOMPARE(checked.position, position);
        QVERIFY2(checked.message.contains(message), qPrintable(checked.message));
        QVERIFY(!checked.message.isEmpty());
    }

    void formatSample_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sample"); // empty: refused
        QTest::newRow("number") << u"#,##0.00"_s << QString() << u"1,234.50"_s;
        QTest::newRow("number, German") << u"#,##0.00"_s << u"de_DE"_s << u"1.234,50"_s;
        // The expected texts all come from the sample number 1234.5: grouped for "#,##0.00", with
        // German separators under de_DE, and times 100 for "0%", giving 123450%.
        QTest::newRow("percent") << u"0%"_s << QString() << u"123450%"_s;
        QTest::newRow("date") << u"dd.MM.yyyy"_s << QString() << u"15.03.2024"_s;
        QTest::newRow("month") << u"MMM yyyy"_s << QString() << u"Mar 2024"_s;
        QTest::newRow("logical") << u"Yes;No"_s << QString() << u"Yes"_s;
        // A format with three sections is refused: the sample comes back empty and the error text
        // is filled.
        QTest::newRow("bad") << u"0;0;0"_s << QString() << QString();
    }
    void formatSample()
    {
        QFETCH(QString, format);
        QFETCH(QString, locale);
        QFETCH(QString, sample);
        EngineDesignerHost host;
        QString error;
        QCOMPARE(host.formatSample(format, locale, &error), sample);
        // An error text is set exactly when no sample comes back.
        QCOMPARE(error.isEmpty(), !sample.isEmpty());
    }

    // The catalog of the library's data source, opened once however often it is asked.
    void catalog()
    {
        auto host = openHost();
        QVERIFY(host);
        QString error;
        const auto tables = host->tables(u"data.sqlite"_s, {}, &error);
        QVERIFY2(tables, qPrintable(error));
        QCOMPARE(*tables, (QStringList{u"BIG"_s, u"CUSTOMERS"_s}));
        // Asked as "big" and answered for BIG: table names are matched without regard to letter
        // case.
        const auto columns = host->columns(u"data.sqlite"_s, {}, u"big"_s, &error);
        QVERIFY2(columns, qPrintable(error));
        QCOMPARE(*columns, (QStringList{u"ID"_s, u"CUSTNO"_s, u"AMT"_s}));
        QVERIFY(!host->columns(u"data.sqlite"_s, {}, u"NOPE"_s, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(host->checkExpression(u"AMT > 1"_s, ExpressionKind::Filter, bigReport()).ok);
        // The table list, both column lookups and the expression check all went through one opened
        // connection.
        QCOMPARE(host->connectionsOpened(), 1);

        NewReportRequest request;
        request.name = u"Customers"_s;
        request.dataSource = u"data.sqlite"_s;
        request.table = u"customers"_s;
        const NewReportResult made = host->makeNewReport(request, {});
        QVERIFY2(made.report, qPrintable(made.error));
        QCOMPARE(made.report->master, u"CUSTOMERS"_s);
        request.name = u"big"_s; // the library's report, letter case ignored
        QVERIFY(!host->makeNewReport(request, {}).report);
        request.name = u"Other"_s;
        // A folder that does not exist, so the source cannot be opened; the error must name the
        // path.
        request.dataSource = u"nosuch/folder/x.sqlite"_s;
        const NewReportResult unopened = host->makeNewReport(request, {});
        QVERIFY(!unopened.report);
        QVERIFY2(unopened.error.contains(u"nosuch"_s), qPrintable(unopened.error));
        // Still 1: neither the new report nor the source that failed to open raised the count of
        // opened connections.
        QCOMPARE(host->connectionsOpened(), 1);
    }

    // Page one of a report over a big table with a grand total: only the rows that page
    // shows are read, the page is painted and delivered, and no later page is begun.
    void paintFirstPageReadsOnePage()
    {
        auto host = openHost();
        QVERIFY(host);
        ReportDefinition report = bigReport();
        // Changed only in the definition passed in; the request's document name then shows that
        // the preview used this definition and not the saved library.
        report.title = u"Held in memory only"_s; // not as saved
        Painted painted;
        orv::paint::PaintRequest asked;
        const PreviewStatus status =
            host->paintFirstPage(report, {}, [&](const orv::paint::PaintRequest &request) {
                asked = request;
                return std::make_unique<RecordingTarget>(painted);
            });
        QVERIFY2(status.ok, qPrintable(status.message));
        QCOMPARE(asked.documentName, u"Held in memory only"_s);
        QCOMPARE(asked.columns.size(), 3);
        QCOMPARE(painted.pages, QList<int>{1});
        QVERIFY(painted.finished);
        // More than 20 rows shows the page was filled rather than cut short; no more than 40 stays
        // within one page.
        QVERIFY2(painted.rows > 20 && painted.rows <= report.linesPerPage,
                 qPrintable(QString::number(painted.rows)));
        // Reading may run one row past the page, so at most 41 rows are read out of 200000.
        QVERIFY2(status.rowsRead >= painted.rows && status.rowsRead <= report.linesPerPage + 1,
                 qPrintable(QString::number(status.rowsRead)));
        QCOMPARE(painted.totals, 0); // the grand total stands on the last page

        // A small report is painted whole, with its total.
        report.filter = u"ID <= 5"_s;
        Painted small;
        const PreviewStatus whole = host->paintFirstPage(
            report, {}, [&](const auto &) { return std::make_unique<RecordingTarget>(small); });
        QVERIFY2(whole.ok, qPrintable(whole.message));
        QCOMPARE(whole.rowsRead, 5);
        QCOMPARE(small.rows, 5);
        QCOMPARE(small.totals, 1);
        // Both previews ran over the single connection the host had already opened.
        QCOMPARE(host->connectionsOpened(), 1);
    }

    void faultsMapToSettings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        // Index -1 marks a setting that holds a single value; list settings give a position, such
        // as column 1 for C.NAME and sort 1 for the second term, "NOPE DESC".
        QTest::newRow("data source")
            << u"source"_s << int(Setting::DataSource) << -1 << u"nosuch"_s;
        QTest::newRow("master") << u"master"_s << int(Setting::Master) << -1 << u"NOPE"_s;
        QTest::newRow("join table") << u"join table"_s << int(Setting::Join) << 0 << u"NOPE"_s;
        QTest::newRow("join condition") << u"join on"_s << int(Setting::Join) << 0 << u"NOPE"_s;
        QTest::newRow("column") << u"column"_s << int(Setting::Column) << 1 << u"NOPE"_s;
        QTest::newRow("filter") << u"filter"_s << int(Setting::Filter) << 0 << u"position"_s;
        QTest::newRow("sort") << u"sort"_s << int(Setting::Sort) << 1 << u"NOPE"_s;
        QTest::newRow("group") << u"group"_s << int(Setting::Group) << 0 << u"NOPE"_s;
    }
    void faultsMapToSettings()
    {
        QFETCH(QString, change);
        QFETCH(int, setting);
        QFETCH(int, index);
        QFETCH(QString, message);
        auto host = openHost();
        QVERIFY(host);
        ReportDefinition r = bigReport();
        if (change == u"source")
            r.dataSource = u"nosuch/folder/x.sqlite"_s;
        else if (change == u"master")
            r.master = u"NOPE"_s;
        else if (change == u"join table")
            r.joins[0].table = u"NOPE"_s;
        else if (change == u"join on")
            r.joins[0].on = u"NOPE = C.CUSTNO"_s;
        else if (change == u"column")
            r.columns[1].field = u"C.NOPE"_s;
        else if (change == u"filter")
            r.filter = u"AMT > (1"_s;
        else if (change == u"sort")
            r.sort = {u"ID"_s, u"NOPE DESC"_s};
        else if (change == u"group")
            r.groups = {GroupDefinition{u"NOPE"_s, {}, false, true}};
        Painted painted;
        const PreviewStatus status = host->paintFirstPage(
            r, {}, [&](const auto &) { return std::make_unique<RecordingTarget>(painted); });
        QVERIFY(!status.ok);
        QCOMPARE(int(status.setting), setting);
        QCOMPARE(status.index, index);
        QVERIFY2(status.message.contains(message), qPrintable(status.message));
        // Each fault is reported before any row is read.
        QCOMPARE(status.rowsRead, 0);
    }

    // The full preview is a window: none opens without a widget application.
    void previewAllNeedsWindows()
    {
        auto host = openHost();
        QVERIFY(host);
        const PreviewStatus status = host->previewAll(bigReport(), {});
        QVERIFY(!status.ok);
        // Under QTEST_GUILESS_MAIN there is no widget application, so previewAll has to fail with
        // a message instead of opening a window.
        QVERIFY2(status.message.contains(u"window"_s) || status.message.contains(u"dialog"_s),
                 qPrintable(status.message));
    }

    // A rename told to the host (the chooser's designer has no routine of its own) reaches
    // the program's routine once it gave one; a window's own routine keeps its renames.
    void renamesReachTheProgramsRoutine()
    {
        struct Heard
        {
            QStringList renames;
        };
        // A captureless lambda converts to the plain routine type; context carries the Heard to
        // fill, and each rename is recorded as library|old|new.
        const RenamedRoutine note = [](void *context, const char *library, const char *oldName,
                                       const char *newName) {
            static_cast<Heard *>(context)->renames << QString::fromUtf8(library) + u'|' +
                                                          QString::fromUtf8(oldName) + u'|' +
                                                          QString::fromUtf8(newName);
        };
        // Clears the program's routine when the test returns, also after a failed QCOMPARE returns
        // early, so no later call reaches program once it is gone.
        const auto forget = qScopeGuard([] { setProgramRenamed(nullptr, nullptr); });
        Heard program;
        Heard own;
        EngineDesignerHost host;
        host.reportRenamed({u"lib.toml"_s, u"A"_s, u"B"_s}); // no routine yet: nobody hears
        setProgramRenamed(note, &program);
        host.reportRenamed({u"lib.toml"_s, u"Monthly"_s, u"Månadsvis"_s});
        tellRenamed({u"lib.toml"_s, u"Weekly"_s, u"By Week"_s}, note, &own);
        tellRenamed({u"lib.toml"_s, u"Daily"_s, u"By Day"_s});
        // A null routine clears it even though a context is still passed, so the C to D rename
        // below reaches nobody.
        setProgramRenamed(nullptr, &program);
        host.reportRenamed({u"lib.toml"_s, u"C"_s, u"D"_s});
        // Of the five renames, A to B came before any routine was set, Weekly went to the window's
        // own routine, and C to D came after the routine was cleared; program heard Monthly
        // through the host and Daily through tellRenamed, which was given no routine of its own.
        QCOMPARE(program.renames,
                 (QStringList{u"lib.toml|Monthly|Månadsvis"_s, u"lib.toml|Daily|By Day"_s}));
        QCOMPARE(own.renames, QStringList{u"lib.toml|Weekly|By Week"_s});
    }
};

// Creates only a core application with no widgets, which previewAllNeedsWindows relies on.
QTEST_GUILESS_MAIN(DesignerHostTest)
#include "tst_designerhost.moc"
