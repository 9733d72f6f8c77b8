// The runtime library through its exported C routines, loaded as the program loads it.
#include "ttrptfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using orv::test::readAll;

// Exercises the runtime library through its exported C routines, reached through the Ttrpt fixture
// that initTestCase loads, before starting one runtime instance over a scratch folder holding
// reports.toml and test.sqlite; cleanupTestCase ends that instance. Each test opens a report
// handle, changes it through setter routines, then runs it into an output file and checks the
// returned code and message, the file, or the error pending on the handle. Tests end their handles
// with endReport so each starts from a fresh one. Some tests change the current folder or
// SOURCE_DATE_EPOCH; the tests that change the epoch put it back with a scope guard. The expected
// error codes are single letters, and a pending error survives being read but is cleared by
// resetErrorInfo or replaced by the next call on its handle.
class TtrptApiTest final : public QObject
{
    Q_OBJECT

private:
    // The loaded library and its resolved routines; every test calls through it, so load in
    // initTestCase must succeed before any routine is used.
    orv::test::Ttrpt api;
    // Scratch folder prepared by makeScratch; it lives as long as the test object, so files one
    // test writes stay for the next, which is why tests needing a known file write or remove it
    // first.
    QTemporaryDir dir;
    // Absolute path of reports.toml in the scratch folder, set in initTestCase and used by the
    // open helper and the checks that the library is left unchanged.
    QString library;

    QString path(const QString &name) const { return dir.filePath(name); }
    // Opens a report of the scratch library; a zero handle means no report was opened, and then
    // the global error (handle 0) is printed so a later failing check has its reason in the log.
    // The handle is returned unchanged, so callers still test it.
    int32_t open(const QString &report)
    {
        const int32_t h = api.open(library, report);
        if (!h)
            qWarning() << api.error(0).message;
        return h;
    }
    // The first field of every data row of a CSV file.
    static QStringList keys(const QByteArray &csv)
    {
        QStringList out;
        const QList<QByteArray> lines = csv.split('\n');
        // Starts at 1 to skip the header line, and skips empty lines such as the one after a final
        // newline. Example: "CUSTNO,NAME\n1,Alpha\n" yields {"1"}.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (!lines.at(i).isEmpty())
                out << QString::fromUtf8(lines.at(i).split(',').first());
        }
        return out;
    }
    // Runs the report as CSV ('C') into keys.csv, overwriting the previous run's file, and returns
    // its first fields; a failed run returns the single entry "failed" so that comparing against
    // an expected list, even an empty one, fails visibly.
    QStringList runKeys(int32_t h)
    {
        const auto r = api.run(h, 'C', path(QStringLiteral("keys.csv")));
        if (!r.ok)
            qWarning() << r.code << r.message;
        return r.ok ? keys(readAll(path(QStringLiteral("keys.csv"))))
                    : QStringList{QStringLiteral("failed")};
    }
    // SHA-256 of the whole database file; tests compare it before and after a run to show the run
    // changed no byte of the data.
    QByteArray databaseHash() const
    {
        return QCryptographicHash::hash(readAll(path(QStringLiteral("test.sqlite"))),
                                        QCryptographicHash::Sha256);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The message joins the loader's error with the names of routines not found, so a partial
        // load shows which exports are absent.
        QVERIFY2(api.load(), qPrintable(api.library.errorString() + api.missing.join(u' ')));
        QString error;
        QVERIFY2(orv::test::makeScratch(dir, &error), qPrintable(error));
        library = path(QStringLiteral("reports.toml"));
        // The runtime instance must be started before any report is opened; cleanupTestCase ends
        // it after the last test.
        QVERIFY(api.initRuntimeInstance());
        QCOMPARE(api.getAPIVersion(), 100);
        // A constant SOURCE_DATE_EPOCH makes run dates reproducible, so the golden files and the
        // run-date line compare equal on every run.
        qputenv("SOURCE_DATE_EPOCH", "1767225600"); // 2026-01-01
    }
    void cleanupTestCase() { api.endRuntimeInstance(); }

    void chooseReportFailures_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("messagePattern");
        QTest::newRow("missing library") << QStringLiteral("nosuch.toml") << QStringLiteral("X")
                                         << QByteArray("L") << QStringLiteral("not found");
        QTest::newRow("broken library")
            << QStringLiteral("broken.toml") << QStringLiteral("X") << QByteArray("L")
            << QStringLiteral("^Line 4, column \\d+: ");
        QTest::newRow("unknown key")
            << QStringLiteral("typo.toml") << QStringLiteral("X") << QByteArray("L")
            << QStringLiteral("^Line 3, column 1: unknown key .titel. in a report");
        // A file that opens but cannot be read, even by root.
        QTest::newRow("unreadable library")
            << QStringLiteral("/proc/self/mem") << QStringLiteral("X") << QByteArray("L")
            << QStringLiteral("^Cannot read the library /proc/self/mem: .+");
        // huge.toml is resized below to one byte more than the limit, so only its size, not its
        // contents, can cause the refusal.
        QTest::newRow("library too large")
            << QStringLiteral("huge.toml") << QStringLiteral("X") << QByteArray("L")
            << QStringLiteral("^Report library larger than 16 MiB, not read: huge.toml$");
        // The library opens but lacks the report: code N rather than the L of the library failures
        // above.
        QTest::newRow("report not in it")
            << QStringLiteral("reports.toml") << QStringLiteral("Nothing") << QByteArray("N")
            << QStringLiteral("^Report Nothing is not in the library reports.toml$");
        // An empty report name would need a dialog to pick a report; this process has no window,
        // so code C and a message naming the dialog are expected.
        QTest::newRow("empty name, no dialog") << QStringLiteral("reports.toml") << QString()
                                               << QByteArray("C") << QStringLiteral("dialog");
    }
    void chooseReportFailures()
    {
        QFETCH(QString, library);
        QFETCH(QString, report);
        QFETCH(QByteArray, code);
        QFETCH(QString, messagePattern);
        // The helper libraries are written on every data row, before the open, so each row finds
        // them whatever ran earlier.
        QFile broken(path(QStringLiteral("broken.toml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("[[report]]\nname = \"A\"\nmaster = \"T\"\ntitle = \"unterminated\n");
        broken.close();
        QFile typo(path(QStringLiteral("typo.toml")));
        QVERIFY(typo.open(QIODevice::WriteOnly));
        typo.write("[[report]]\nname = \"A\"\ntitel = \"x\"\nmaster = \"T\"\n");
        typo.close();
        QFile huge(path(QStringLiteral("huge.toml"))); // sparse: no disk space taken
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // (16 << 20) + 1 = 16777217 bytes, exactly one over 16 MiB.
        QVERIFY(huge.resize((qint64(16) << 20) + 1));
        huge.close();

        QVERIFY(QDir::setCurrent(dir.path())); // relative libraries: against the current folder
        // A zero handle means nothing was opened, so the reason is read from the global error
        // slot, api.error(0).
        QCOMPARE(api.open(library, report), 0);
        const auto e = api.error(0);
        QVERIFY(e.pending);
        QCOMPARE(e.code, code);
        QVERIFY2(e.message.contains(QRegularExpression(messagePattern)), qPrintable(e.message));
        // The message must stay under 80 UTF-8 bytes, counting each multi-byte character by its
        // bytes.
        QVERIFY(e.message.toUtf8().size() < 80);
        // Reading does not clear it; resetErrorInfo does.
        QVERIFY(api.error(0).pending);
        api.resetErrorInfo(0);
        QVERIFY(!api.error(0).pending);
    }

    void chooseReportHandsBackNames()
    {
        // The library is named without its .toml suffix and relative to the current folder, which
        // is the scratch folder.
        QVERIFY(QDir::setCurrent(dir.path()));
        QString lib, rep;
        // The last two arguments receive the library file found and the report name as stored; the
        // name is given with surrounding spaces and mixed case so both normalisations are checked.
        const int32_t h = api.open(QStringLiteral("reports"), QStringLiteral("  cUsToMeRs "), {},
                                   {}, {}, &lib, &rep);
        // A report handle is positive and no larger than 32767.
        QVERIFY(h > 0 && h <= 32767);
        QCOMPARE(lib, QStringLiteral("reports.toml")); // the file found
        QCOMPARE(rep, QStringLiteral("Customers"));    // as the library spells it
        api.endReport(h);
    }

    void savedSettingsAndJoinWalk()
    {
        // The third argument overrides the data source saved in the library, for this handle only.
        const int32_t h =
            api.open(library, QStringLiteral("Orders"), QStringLiteral("other.sqlite"));
        QVERIFY(h);
        char buffer[2000];
        // Getters return 0 on success and write a zero-terminated UTF-8 string into the caller's
        // buffer of the given size.
        QCOMPARE(api.getDataSource(h, buffer, 50), 0);
        QCOMPARE(QString::fromUtf8(buffer), QStringLiteral("other.sqlite")); // the override
        QCOMPARE(api.getMasterTableName(h, buffer, 50), 0);
        QCOMPARE(QString::fromUtf8(buffer), QStringLiteral("ORDERS"));
        QCOMPARE(api.getFilter(h, buffer, 2000), 0);
        // The saved filter comes back as stored, its @MinAmt parameter not replaced.
        QCOMPARE(QString::fromUtf8(buffer), QStringLiteral("AMT >= @MinAmt"));

        // Replaces the table behind join number 2; the alias, given in lower case, is expected
        // upper-cased in the walk below.
        QCOMPARE(api.setJoinInfo(h, "REGIONS_ALT", "reg", 2), 0);
        QStringList joins;
        char table[50], alias[10];
        for (int32_t rc = api.getFirstJoinInfo(h, table, 50, alias, 10); rc == 0;
             rc = api.getNextJoinInfo(h, table, 50, alias, 10))
            joins << QString::fromUtf8(alias) + u'=' + QString::fromUtf8(table);
        QCOMPARE(joins, (QStringList{QStringLiteral("CUST=CUSTOMERS"),
                                     QStringLiteral("REG=REGIONS_ALT")}));
        QCOMPARE(api.error(h).code, QByteArray("I"));
        QCOMPARE(QByteArray(table), QByteArray()); // the ended walk leaves empty buffers

        // The report has no join 3 and no alias NOPE: the call returns 1 with error J pending, and
        // the run below is refused for the same alias.
        QCOMPARE(api.setJoinInfo(h, "X", "NOPE", 3), 1);
        QCOMPARE(api.error(h).code, QByteArray("J"));
        QCOMPARE(api.setUserParam(h, "Undeclared", "1"), 1);
        QCOMPARE(api.error(h).code, QByteArray("J"));
        // minamt is accepted where Undeclared was not, so declared parameter names are matched
        // without regard to case.
        QCOMPARE(api.setUserParam(h, "minamt", "1"), 0);
        QVERIFY(!api.error(h).pending); // the next call replaces the pending error
        // The run does not go ahead without the join the caller meant to replace.
        const auto r = api.run(h, 'C', path(QStringLiteral("not-run.csv")));
        QVERIFY(!r.ok);
        QCOMPARE(r.code, QByteArray("J"));
        QCOMPARE(r.message, QStringLiteral("The report has no join alias NOPE"));
        // The refusal comes before any output is opened: not even an empty file is created.
        QVERIFY(!QFile::exists(path(QStringLiteral("not-run.csv"))));
        api.endReport(h);
        api.endReport(h); // ending twice has no effect
        // After endReport the handle is unknown: calls return 1 and leave error J.
        QCOMPARE(api.getMasterTableName(h, buffer, 50), 1);
        QCOMPARE(api.error(h).code, QByteArray("J"));
    }

    void fieldNames()
    {
        const int32_t h = open(QStringLiteral("Orders"));
        QStringList names;
        char name[80];
        // Unlike the join walk, this walk returns non-zero while it wrote a name and 0 at its end.
        for (int32_t more = api.getFirstFieldName(h, name, 80); more;
             more = api.getNextFieldName(h, name, 80))
            names << QString::fromUtf8(name);
        // Master table fields come first, bare, then each join's fields prefixed with its alias.
        QCOMPARE(names, (QStringList{QStringLiteral("ORDERNO"), QStringLiteral("CUSTNO"),
                                     QStringLiteral("AMT"), QStringLiteral("NOTE"),
                                     QStringLiteral("CUST.CUSTNO"), QStringLiteral("CUST.NAME"),
                                     QStringLiteral("CUST.STATE"), QStringLiteral("REG.STATE"),
                                     QStringLiteral("REG.REGION")}));
        QVERIFY(api.getFirstFilteredFieldName(h, name, 80));
        QCOMPARE(QString::fromUtf8(name), QStringLiteral("ORDERNO"));
        api.endReport(h);

        // No data source, no field names: the walk fails with the reason pending.
        const int32_t lost = open(QStringLiteral("Elsewhere"));
        // The walk's first call already fails, with an empty buffer and error D for the missing
        // data source.
        QCOMPARE(api.getFirstFieldName(lost, name, 80), 0);
        QCOMPARE(QByteArray(name), QByteArray());
        QCOMPARE(api.error(lost).code, QByteArray("D"));
        api.endReport(lost);
    }

    void buffersNeverOverrun()
    {
        // "Épsilon" starts with a two-byte character: a 2-byte buffer holds only the zero.
        const int32_t h = open(QStringLiteral("Customers"));
        api.setMasterTableName(h, "Épsilon");
        char buffer[8];
        // Filling with 'x' shows exactly which bytes each call writes.
        memset(buffer, 'x', sizeof buffer);
        // Size 2 would fit one byte and the zero, but that byte is only half of the first
        // character, so only the zero is written and buffer[2] keeps its 'x'.
        api.getMasterTableName(h, buffer, 2);
        QCOMPARE(buffer[0], '\0');
        QCOMPARE(buffer[2], 'x');
        // Size 4 fits three bytes and the zero: the first character's two bytes and the next one;
        // buffer[4] is untouched.
        api.getMasterTableName(h, buffer, 4);
        QCOMPARE(QByteArray(buffer), QByteArray("\xc3\x89p"));
        QCOMPARE(buffer[4], 'x');
        api.endReport(h);
    }

    void handlesAreKeptApart()
    {
        const int32_t a = open(QStringLiteral("Customers"));
        const int32_t b = open(QStringLiteral("Customers"));
        QVERIFY(a && b && a != b);
        // Usage E runs with no filter, so a yields all five customers.
        api.setFilterUsage(a, 'E');
        // Only b reads the archive table, whose rows are keyed 91 and 92.
        api.setMasterTableName(b, "CUSTOMERS_ARCHIVE");
        api.setFilterUsage(b, 'E');
        QCOMPARE(runKeys(a).size(), 5);
        QCOMPARE(runKeys(b), (QStringList{QStringLiteral("91"), QStringLiteral("92")}));
        // Ending b must leave a working: its run still gives five rows.
        api.endReport(b);
        QCOMPARE(runKeys(a).size(), 5);
        api.endReport(a);
    }

    void filterUsage_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("keys");
        // S uses the filter saved in the library and ignores the one set: the O row below shows
        // STATE = 'NY' lies within keys 2 and 4, yet S yields 1, 3 and 5.
        QTest::newRow("S saved") << int('S') << QStringLiteral("STATE = 'NY'")
                                 << QStringList{QStringLiteral("1"), QStringLiteral("3"),
                                                QStringLiteral("5")};
        // O uses only the filter the caller sets; .OR. is accepted as an operator.
        QTest::newRow("O item") << int('O') << QStringLiteral("STATE = 'NY' .OR. STATE = 'TX'")
                                << QStringList{QStringLiteral("2"), QStringLiteral("4")};
        // An empty O filter selects every row rather than none.
        QTest::newRow("O empty") << int('O') << QString()
                                 << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                QStringLiteral("3"), QStringLiteral("4"),
                                                QStringLiteral("5")};
        // E runs with no filter at all, ignoring the one given.
        QTest::newRow("E none") << int('E') << QStringLiteral("STATE = 'NY'")
                                << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                               QStringLiteral("3"), QStringLiteral("4"),
                                               QStringLiteral("5")};
        // Both must hold; the saved A OR B does not escape the AND.
        QTest::newRow("C both") << int('C') << QStringLiteral("CUSTNO > 1")
                                << QStringList{QStringLiteral("3"), QStringLiteral("5")};
    }
    void filterUsage()
    {
        QFETCH(int, usage);
        QFETCH(QString, filter);
        QFETCH(QStringList, keys);
        const int32_t h = open(QStringLiteral("Customers"));
        // setFilterUsage returns 0 for each letter it accepts.
        QCOMPARE(api.setFilterUsage(h, usage), 0);
        // The filter is set after the usage; with S or E it has no effect on the rows.
        api.setFilter(h, filter.toUtf8().constData());
        QCOMPARE(runKeys(h), keys);
        api.endReport(h);
    }

    void filterUsageBuiltAtRunTimeFailsWithoutDialog()
    {
        const int32_t h = open(QStringLiteral("Customers"));
        // '?' asks for the filter to be built at run time in a dialog, which this windowless
        // process cannot show.
        api.setFilterUsage(h, '?');
        const auto r = api.run(h, 'C', path(QStringLiteral("ask.csv")));
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("C"));
        QVERIFY(r.message.contains(QStringLiteral("dialog")));
        QVERIFY(!QFile::exists(path(QStringLiteral("ask.csv"))));
        // 'Z' is no usage letter: refused with 1 and error J.
        QCOMPARE(api.setFilterUsage(h, 'Z'), 1);
        QCOMPARE(api.error(h).code, QByteArray("J"));
        api.endReport(h);
    }

    void masterAndJoinReplacementChangeTheRows()
    {
        const int32_t h = open(QStringLiteral("Orders"));
        api.setUserParam(h, "MinAmt", "250");
        const QString file = path(QStringLiteral("orders.csv"));
        QVERIFY(api.run(h, 'C', file).ok);
        // With the saved join, some rows show the region West.
        QVERIFY(readAll(file).contains(",West,"));
        // Join 2, alias REG, now reads REGIONS_ALT, so West gives way to Pacific in the same
        // orders.
        QCOMPARE(api.setJoinInfo(h, "REGIONS_ALT", "REG", 2), 0);
        QVERIFY(api.run(h, 'C', file).ok);
        const QByteArray replaced = readAll(file);
        QVERIFY(!replaced.contains(",West,"));
        QVERIFY(replaced.contains(",Pacific,"));
        // Join 1 now points at archived customers; with no order pointing at them, customer names
        // such as Alpha disappear and the Pacific region shown through them goes too.
        api.setJoinInfo(h, "CUSTOMERS_ARCHIVE", "CUST", 1); // no order points at these
        QVERIFY(api.run(h, 'C', file).ok);
        QVERIFY(!readAll(file).contains("Alpha"));
        QVERIFY(!readAll(file).contains("Pacific"));
        api.endReport(h);
    }

    void parametersReachTitleAndFilter()
    {
        const int32_t h = open(QStringLiteral("Orders"));
        // The upper-case name sets the parameter declared as MinAmt.
        QCOMPARE(api.setUserParam(h, "MINAMT", "200"), 0);
        QCOMPARE(api.setUserParam(h, "Who", "@MinAmt's"), 0); // a value is not expanded again
        const QString file = path(QStringLiteral("orders.txt"));
        // 'T' writes a paged text report.
        QVERIFY(api.run(h, 'T', file).ok);
        const QString text = QString::fromUtf8(readAll(file));
        QVERIFY2(text.startsWith(QStringLiteral("Orders over 200 (@MinAmt's)")),
                 qPrintable(text.left(80)));
        // The run date comes from SOURCE_DATE_EPOCH, set in initTestCase.
        QVERIFY(text.contains(QStringLiteral("Run date: 2026-01-01")));
        // 200 / 10.5 -> orders 20..25 qualify.
        QVERIFY(text.contains(QStringLiteral("  120 ")));
        QVERIFY(!text.contains(QStringLiteral("  119 ")));
        // A count of 6, the six orders 20..25, is looked for with either of two paddings.
        QVERIFY(text.contains(QStringLiteral("      6 ")) ||
                text.contains(QStringLiteral("    6 ")));
        api.endReport(h);
    }

    // A set run every night keeps each night's file: two runs on two dates leave two files;
    // a pattern that is no date pattern fails the run and names it.
    void datedOutputNames()
    {
        // The current epoch is kept and restored by the guard, since later tests rely on the value
        // set in initTestCase.
        const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
        const auto restore = qScopeGuard([&] { qputenv("SOURCE_DATE_EPOCH", epoch); });
        // {date} is filled from the run's moment and {param:MinAmt} from the parameter's value,
        // 200 here.
        const QString name = path(QStringLiteral("orders-{date}-{param:MinAmt}.csv"));
        // Two epochs exactly 86400 seconds apart; each run opens its own handle and so reads the
        // epoch afresh.
        for (const char *day : {"1772668800", "1772755200"}) { // 2026-03-05, 2026-03-06
            qputenv("SOURCE_DATE_EPOCH", day);
            const int32_t h = open(QStringLiteral("Orders"));
            QCOMPARE(api.setUserParam(h, "MinAmt", "200"), 0);
            const auto r = api.run(h, 'C', name);
            QVERIFY2(r.ok, qPrintable(r.message));
            api.endReport(h);
        }
        // The two names differ only in their dates, so the second run did not replace the first
        // file.
        QVERIFY(QFile::exists(path(QStringLiteral("orders-2026-03-05-200.csv"))));
        QVERIFY(QFile::exists(path(QStringLiteral("orders-2026-03-06-200.csv"))));

        const int32_t h = open(QStringLiteral("Orders"));
        // weekday is not a date pattern the runtime accepts: code R, and the message names it.
        const auto r = api.run(h, 'C', path(QStringLiteral("orders-{date:weekday}.csv")));
        QVERIFY(!r.ok);
        QCOMPARE(r.code, QByteArray("R"));
        QVERIFY2(r.message.contains(QStringLiteral("weekday")), qPrintable(r.message));
        api.endReport(h);
    }

    // getOutputPath: before a run, the file that the run will write, its placeholders filled
    // in at a moment that the run keeps; after it, the file written; nothing when no file
    // was written or none is to be.
    void outputPathNamesTheFileWritten()
    {
        const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
        const auto restore = qScopeGuard([&] { qputenv("SOURCE_DATE_EPOCH", epoch); });
        // With no epoch set the real clock is used, so only a moment kept from the first call can
        // give equal paths.
        qunsetenv("SOURCE_DATE_EPOCH"); // the clock runs: the first call must fix the moment
        // The buffer is prefilled with 0x7f bytes; the lambda returns the length the routine
        // reports and the text up to the first zero.
        const auto outputPath = [&](int32_t h, int32_t size = 4096) {
            QByteArray buffer(size, '\x7f');
            const int32_t length = api.getOutputPath(h, buffer.data(), size);
            return std::make_pair(length, QString::fromUtf8(buffer.constData()));
        };
        // Calls execRuntime directly with -1 and 0 as its second and third arguments; the code,
        // page count and message it fills are discarded, only its result is used.
        const auto execute = [&](int32_t h) {
            char code[2] = {0, 0};
            QByteArray message(200, '\0');
            int32_t pages = 0;
            return api.execRuntime(h, -1, 0, code, &pages, message.data(), 200);
        };
        const int32_t h = open(QStringLiteral("Orders"));
        QCOMPARE(api.setUserParam(h, "MinAmt", "200"), 0);
        QCOMPARE(api.setOutputDest(h, "C"), 0);
        // {time:HHmmsszzz} goes down to milliseconds, so a path computed at a later moment would
        // differ.
        QCOMPARE(
            api.setOutputFile(h, path(QStringLiteral("paths-{param:MinAmt}-{time:HHmmsszzz}.csv"))
                                     .toUtf8()
                                     .constData()),
            0);
        // The first getOutputPath call sets the moment the placeholders are filled from.
        const auto planned = outputPath(h);
        QVERIFY2(planned.second.startsWith(path(QStringLiteral("paths-200-"))),
                 qPrintable(planned.second));
        // The return value is the path's length in UTF-8 bytes, without the terminating zero.
        QCOMPARE(planned.first, int32_t(planned.second.toUtf8().size()));
        // Too small a buffer: the length tells, the buffer holds the path cut.
        const auto cut = outputPath(h, 8);
        QCOMPARE(cut.first, planned.first);
        // Size 8 holds seven bytes and the zero, while the returned length stays the full one.
        QCOMPARE(cut.second, planned.second.left(7));
        // Waiting 20 ms moves the clock past the milliseconds in the name; the same path
        // afterwards shows the moment was kept.
        QTest::qWait(20);
        QCOMPARE(outputPath(h).second, planned.second);
        QVERIFY(execute(h));
        // The run writes the planned file, and getOutputPath then names that file.
        QCOMPARE(outputPath(h).second, planned.second);
        QVERIFY(QFileInfo(planned.second).isFile());
        QFile::remove(planned.second);

        // A failed run wrote nothing.
        QCOMPARE(api.setOutputFile(h, path(QStringLiteral("nowhere/x.csv")).toUtf8().constData()),
                 0);
        // Before the run the path is reported even though its folder does not exist.
        QCOMPARE(outputPath(h).second, path(QStringLiteral("nowhere/x.csv")));
        // The run fails because the nowhere folder is missing; afterwards the length is 0 since
        // nothing was written.
        QVERIFY(!execute(h));
        QCOMPARE(outputPath(h).first, 0);
        // No file for the printer, nor before the person chooses one.
        QCOMPARE(api.setOutputDest(h, "P"), 0);
        // Printer output has no file: length 0 and an empty string in the buffer.
        QCOMPARE(outputPath(h), std::make_pair(int32_t(0), QString()));
        // '?' leaves the destination to be chosen at run time, so no path is known yet.
        QCOMPARE(api.setOutputDest(h, "?"), 0);
        QCOMPARE(outputPath(h).first, 0);
        api.endReport(h);
        // An ended handle also answers 0.
        QCOMPARE(outputPath(h).first, 0);
    }

    void textPageRange_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QString>("failure"); // empty: the run succeeds
        // 25 rows at 5 per page, then the totals on a page of their own.
        QTest::newRow("all") << 0 << 0 << QList<int>{1, 2, 3, 4, 5, 6} << QString();
        // -1 for both ends means the same as 0: no limit.
        QTest::newRow("all, -1") << -1 << -1 << QList<int>{1, 2, 3, 4, 5, 6} << QString();
        QTest::newRow("2 to 3") << 2 << 3 << QList<int>{2, 3} << QString();
        // An end page of 0 means up to the last page, here 6.
        QTest::newRow("from 5") << 5 << 0 << QList<int>{5, 6} << QString();
        QTest::newRow("up to 1") << 0 << 1 << QList<int>{1} << QString();
        QTest::newRow("one page") << 4 << 4 << QList<int>{4} << QString();
        // No page at all: the earlier output stays as it was.
        QTest::newRow("past the end") << 9 << 0 << QList<int>{}
                                      << QStringLiteral("The start page 9 is past the report's "
                                                        "last page (6); nothing was written");
        // A start page after the end page is refused before anything is written.
        QTest::newRow("inverted") << 5 << 2 << QList<int>{}
                                  << QStringLiteral("The start page 5 lies after the end page "
                                                    "2; no page would be written");
    }
    void textPageRange()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QList<int>, pages);
        QFETCH(QString, failure);
        const int32_t h = open(QStringLiteral("Orders"));
        api.setBeginPage(h, begin);
        api.setEndPage(h, end);
        const QString file = path(QStringLiteral("range.txt"));
        {
            // The file gets known content first, so a refused run can be shown to leave it
            // unchanged.
            QFile earlier(file);
            QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write("earlier output\n");
        }
        const auto r = api.run(h, 'T', file);
        // Failure rows end here, after checking the code, the exact message and the untouched
        // file.
        if (!failure.isEmpty()) {
            QVERIFY(!r.ok);
            QCOMPARE(r.code, QByteArray("R"));
            QCOMPARE(r.message, failure);
            QCOMPARE(readAll(file), QByteArray("earlier output\n"));
            api.endReport(h);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        // r.pages counts only the pages written.
        QCOMPARE(r.pages, pages.size());
        const QString text = QString::fromUtf8(readAll(file));
        QList<int> found;
        // Pages are split at form feeds; each page's heading carries its number, from which the
        // written range is rebuilt in order.
        const QStringList chunks = text.split(u'\f');
        for (const QString &page : chunks) {
            const auto m =
                QRegularExpression(QStringLiteral("^Orders.* Page (\\d+)\n")).match(page);
            if (m.hasMatch())
                found << m.captured(1).toInt();
            // No page may hold more than 10 line ends, the report's page length.
            QVERIFY(page.isEmpty() || page.count(u'\n') <= 10); // lines_per_page
        }
        QCOMPARE(found, pages);
        // The totals line, with 3412.5, appears exactly when page 6 is among those written.
        QCOMPARE(text.contains(QStringLiteral("   3412.5")), pages.contains(6)); // the totals
        api.endReport(h);
    }

    void goldenOutput_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<char>("destination");
        QTest::addColumn<QString>("golden");
        // The filter usage for the run: E runs with no filter, S with the saved one.
        QTest::addColumn<int>("usage");
        QTest::newRow("customers csv")
            << QStringLiteral("Customers") << 'C' << QStringLiteral("customers.csv") << int('E');
        QTest::newRow("orders csv")
            << QStringLiteral("Orders") << 'C' << QStringLiteral("orders.csv") << int('E');
        QTest::newRow("orders text")
            << QStringLiteral("Orders") << 'T' << QStringLiteral("orders.txt") << int('E');
        // Parameters in columns, filter and sort (bound in that order); min, avg, max, count.
        QTest::newRow("stats text")
            << QStringLiteral("Stats") << 'T' << QStringLiteral("stats.txt") << int('S');
        QTest::newRow("stats csv")
            << QStringLiteral("Stats") << 'C' << QStringLiteral("stats.csv") << int('S');
        // Groups, subtotals, formats and empty texts on text pages; the CSV keeps raw values.
        QTest::newRow("grouped text")
            << QStringLiteral("Grouped") << 'T' << QStringLiteral("grouped.txt") << int('S');
        QTest::newRow("grouped csv")
            << QStringLiteral("Grouped") << 'C' << QStringLiteral("grouped.csv") << int('S');
    }
    void goldenOutput()
    {
        QFETCH(QString, report);
        QFETCH(char, destination);
        QFETCH(QString, golden);
        QFETCH(int, usage);
        const int32_t h = open(report);
        api.setFilterUsage(h, usage);
        const QString file = path(golden);
        const auto r = api.run(h, destination, file);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Expected bytes come from the golden folder under the test data folder, not from the
        // scratch folder.
        const QByteArray expected =
            readAll(QStringLiteral(ORVANTA_TESTDATA "/engine/golden/") + golden);
        // An expected file that is missing reads as empty; refusing that keeps an empty output
        // from passing the comparison.
        QVERIFY(!expected.isEmpty());
        // Byte for byte: any change of spacing, number format or run date in the output fails the
        // row.
        QCOMPARE(readAll(file), expected);
        api.endReport(h);
    }

    void hostileInputChangesNoSql_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("minAmt");
        QTest::addColumn<QString>("master");
        QTest::addColumn<QByteArray>("code"); // empty: runs, with no rows
        const QString drop = QStringLiteral("'); DROP TABLE ORDERS; --");
        // A second statement after the filter is refused with code R.
        QTest::newRow("statement after a value")
            << QStringLiteral("NOTE = 'x'; DROP TABLE ORDERS; --") << QStringLiteral("0")
            << QString() << QByteArray("R");
        // The doubled quotes stay inside one string literal, so NOTE is compared with that whole
        // text and no row matches.
        QTest::newRow("quote games") << QStringLiteral("NOTE = 'x'' OR ''1''=''1'")
                                     << QStringLiteral("0") << QString() << QByteArray();
        QTest::newRow("dangling OR")
            << QStringLiteral("1=1 OR") << QStringLiteral("0") << QString() << QByteArray("R");
        // Comments are refused in filters, whether to end of line or, in the next row, in a block.
        QTest::newRow("comment") << QStringLiteral("AMT > 0 -- rest") << QStringLiteral("0")
                                 << QString() << QByteArray("R");
        QTest::newRow("block comment") << QStringLiteral("AMT > 0 /* x */") << QStringLiteral("0")
                                       << QString() << QByteArray("R");
        // A parameter's value enters as a value, never as filter text: NOTE compared with the
        // whole string matches nothing.
        QTest::newRow("value in a parameter")
            << QStringLiteral("NOTE = @Who") << drop << QString() << QByteArray();
        // The same text as MinAmt, compared with the number AMT, still runs and matches no row.
        QTest::newRow("parameter as number")
            << QStringLiteral("AMT >= @MinAmt") << drop << QString() << QByteArray();
        // The master table name is refused whether the extra statement follows it bare or, in the
        // next row, after a closing quote.
        QTest::newRow("master table")
            << QString() << QStringLiteral("0") << QStringLiteral("ORDERS; DROP TABLE ORDERS")
            << QByteArray("R");
        QTest::newRow("quoted master")
            << QString() << QStringLiteral("0") << QStringLiteral("ORDERS\" ; DROP TABLE \"ORDERS")
            << QByteArray("R");
        // An unknown field fails with R, and the test checks the message names the field.
        QTest::newRow("unknown field")
            << QStringLiteral("NOSUCH = 1") << QStringLiteral("0") << QString() << QByteArray("R");
    }
    void hostileInputChangesNoSql()
    {
        QFETCH(QString, filter);
        QFETCH(QString, minAmt);
        QFETCH(QString, master);
        QFETCH(QByteArray, code);
        // The hash is taken before the open, so anything the open or the run did to the database
        // shows at the end.
        const QByteArray before = databaseHash();
        const int32_t h = open(QStringLiteral("Orders"));
        // O makes the run use exactly the filter set below.
        api.setFilterUsage(h, 'O');
        api.setFilter(h, filter.toUtf8().constData());
        api.setUserParam(h, "MinAmt", minAmt.toUtf8().constData());
        // Who gets the same value, so the parameter row finds it in @Who.
        api.setUserParam(h, "Who", minAmt.toUtf8().constData());
        if (!master.isEmpty())
            api.setMasterTableName(h, master.toUtf8().constData());
        const QString file = path(QStringLiteral("hostile.csv"));
        // Removed first so the existence check in the failure branch sees only what this run
        // wrote.
        QFile::remove(file);
        const auto r = api.run(h, 'C', file);
        QCOMPARE(r.code, code);
        if (code.isEmpty()) {
            QVERIFY(r.ok);
            // A successful run must have found no rows: the file holds at most its header.
            QCOMPARE(keys(readAll(file)), QStringList());
        } else {
            QVERIFY(!r.ok);
            QVERIFY(!r.message.isEmpty());
            QVERIFY(!QFile::exists(file));
        }
        if (filter.startsWith(QStringLiteral("NOSUCH")))
            QVERIFY2(r.message.contains(QStringLiteral("NOSUCH")), qPrintable(r.message));
        api.endReport(h);
        QCOMPARE(databaseHash(), before);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<char>("destination");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("missing database") << QStringLiteral("Elsewhere") << 'C' << QByteArray("D")
                                          << QStringLiteral("nosuch.sqlite");
        QTest::newRow("not a database") << QStringLiteral("Not A Database") << 'T'
                                        << QByteArray("D") << QStringLiteral("not a database");
        QTest::newRow("missing table") << QStringLiteral("Missing Table") << 'C' << QByteArray("R")
                                       << QStringLiteral("NO_SUCH_TABLE");
        // A binary column is refused for each output letter tried: C, T and, below, X and R.
        QTest::newRow("binary column, csv")
            << QStringLiteral("Blobs") << 'C' << QByteArray("R") << QStringLiteral("binary");
        QTest::newRow("binary column, text")
            << QStringLiteral("Blobs") << 'T' << QByteArray("R") << QStringLiteral("binary");
        QTest::newRow("unknown column field") << QStringLiteral("Bad Column") << 'C'
                                              << QByteArray("R") << QStringLiteral("NOSUCHFIELD");
        QTest::newRow("binary column, dbf")
            << QStringLiteral("Blobs") << 'X' << QByteArray("R") << QStringLiteral("binary");
        QTest::newRow("binary column, rtf")
            << QStringLiteral("Blobs") << 'R' << QByteArray("R") << QStringLiteral("binary");
        // This process runs a QCoreApplication: nothing can be painted, no window opens.
        QTest::newRow("pdf without a gui") << QStringLiteral("Customers") << ' ' << QByteArray("R")
                                           << QStringLiteral("QGuiApplication");
        // Printing, like PDF output, needs a QGuiApplication, which this process does not have.
        QTest::newRow("printer without a gui")
            << QStringLiteral("Customers") << 'P' << QByteArray("R")
            << QStringLiteral("QGuiApplication");
        // Preview needs a window: code C, like the other dialog refusals.
        QTest::newRow("preview without a window")
            << QStringLiteral("Customers") << 'D' << QByteArray("C") << QStringLiteral("window");
        QTest::newRow("destination asked, no window")
            << QStringLiteral("Customers") << '?' << QByteArray("C") << QStringLiteral("window");
    }
    void failures()
    {
        QFETCH(QString, report);
        QFETCH(char, destination);
        QFETCH(QByteArray, code);
        QFETCH(QString, messagePart);
        // A failed run leaves an existing file as it was, and no temporary file beside it.
        const QString file = path(QStringLiteral("keep/out.dat"));
        // keep/ holds only out.dat, so any file a run leaves beside it appears in the listing
        // below.
        QDir(dir.path()).mkpath(QStringLiteral("keep"));
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("before");
        existing.close();
        const int32_t h = open(report);
        QVERIFY(h);
        const auto r = api.run(h, destination, file);
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, code);
        QVERIFY2(r.message.contains(messagePart), qPrintable(r.message));
        // The run's code is also left pending on the handle.
        QCOMPARE(api.error(h).code, code);
        QCOMPARE(readAll(file), QByteArray("before"));
        // Hidden files too: temporary and spool files start with a dot.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("keep"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("out.dat")});
        api.endReport(h);
    }

    // An output file never replaces what the report reads, nor anything but a plain file,
    // nor a set that a program holds open; any other file is replaced as before.
    void outputNeverReplacesAnInput_data()
    {
        QTest::addColumn<char>("destination");
        QTest::addColumn<QString>("target");    // relative: in the scratch folder
        QTest::addColumn<QStringList>("parts"); // of the refusal; empty: the file is written
        // The message parts are built from absolute scratch paths, so they match wherever the
        // scratch folder lives.
        const QString db = path(QStringLiteral("test.sqlite"));
        const QString lib = path(QStringLiteral("reports.toml"));
        const QString overDb = QStringLiteral(" would overwrite the report's data source ") + db;
        const QStringList dbItself{QStringLiteral("Output file ") + db + overDb};
        QTest::newRow("database, csv") << 'C' << QStringLiteral("test.sqlite") << dbItself;
        QTest::newRow("database, text") << 'T' << QStringLiteral("test.sqlite") << dbItself;
        QTest::newRow("database, dbf") << 'X' << QStringLiteral("test.sqlite") << dbItself;
        QTest::newRow("database, pdf") << ' ' << QStringLiteral("test.sqlite") << dbItself;
        // The link is named like an RTF file but points at the database: the check follows the
        // link, and the message names the link as the output.
        QTest::newRow("database through a link, merge")
            << 'M' << QStringLiteral("db-link.rtf")
            << QStringList{QStringLiteral("Output file ") + path(QStringLiteral("db-link.rtf")) +
                           overDb};
        // The .. path leads to the database; only the part naming the database is required,
        // leaving open how the output path is spelt.
        QTest::newRow("database spelt another way, worksheet")
            << 'W' << QStringLiteral("sub/../test.sqlite") << QStringList{overDb};
        QTest::newRow("library, rtf")
            << 'R' << QStringLiteral("reports.toml")
            << QStringList{QStringLiteral("Output file ") + lib +
                           QStringLiteral(" would overwrite the report library ") + lib};
        // Both names survive in the run's 200-byte message buffer.
        QTest::newRow("long path, shortened")
            << 'C' << QStringLiteral("sub/") + QString(180, u'n') + QStringLiteral("/db-link.csv")
            << QStringList{QStringLiteral(".../db-link.csv") + overDb};
        // sub exists as a folder, made by the mkpath in the test.
        QTest::newRow("folder") << 'C' << QStringLiteral("sub")
                                << QStringList{QStringLiteral("Output file ") +
                                               path(QStringLiteral("sub")) +
                                               QStringLiteral(" is a folder")};
        // An absolute target is kept as is by absoluteFilePath below.
        QTest::newRow("device") << 'T' << QStringLiteral("/dev/null")
                                << QStringList{
                                       QStringLiteral("Output file /dev/null is not a plain file")};
        // pipe is a FIFO made by the test.
        QTest::newRow("pipe") << 'C' << QStringLiteral("pipe")
                              << QStringList{QStringLiteral("is not a plain file")};
        // Orvanta and orvanta-run hold the set they run with an open-file-description lock.
        QTest::newRow("set held open")
            << 'C' << QStringLiteral("held.ovs")
            << QStringList{QStringLiteral("held.ovs is locked by a program")};
        // An ordinary file is replaced as before; the empty list marks the row as a success.
        QTest::newRow("another file") << 'C' << QStringLiteral("plain.csv") << QStringList{};
    }
    void outputNeverReplacesAnInput()
    {
        QFETCH(char, destination);
        QFETCH(QString, target);
        QFETCH(QStringList, parts);
        const QString db = path(QStringLiteral("test.sqlite"));
        // A folder name of 180 characters makes the link's path too long for the message buffer,
        // so the message must shorten it.
        QDir(dir.path()).mkpath(QStringLiteral("sub/") + QString(180, u'n'));
        // Links and the FIFO may already exist from an earlier row; their results are not checked,
        // so an existing one is kept.
        QFile::link(db, path(QStringLiteral("db-link.rtf")));
        QFile::link(
            db, path(QStringLiteral("sub/") + QString(180, u'n') + QStringLiteral("/db-link.csv")));
        ::mkfifo(path(QStringLiteral("pipe")).toUtf8().constData(), 0600);
        // Both files hold "before" so a refused run can be shown to leave them unchanged; each
        // QFile closes as the loop body ends.
        for (const char *name : {"held.ovs", "plain.csv"}) {
            QFile f(path(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("before");
        }
        // O_CLOEXEC keeps the descriptor out of any child process.
        const int held =
            ::open(path(QStringLiteral("held.ovs")).toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        // A zero-filled flock has l_start and l_len 0, which covers the whole file.
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        // F_OFD_SETLK takes an open-file-description read lock without waiting; the run is
        // expected to find it and refuse held.ovs.
        QCOMPARE(::fcntl(held, F_OFD_SETLK, &lock), 0);

        // Relative targets resolve against the scratch folder; absolute ones such as /dev/null are
        // kept.
        const QString file = QDir(dir.path()).absoluteFilePath(target);
        const QByteArray database = databaseHash();
        const QByteArray reports = readAll(library);
        // Only a plain file has contents to compare; folders, devices and pipes are not read.
        const QByteArray before = QFileInfo(file).isFile() ? readAll(file) : QByteArray();
        const int32_t h = open(QStringLiteral("Customers"));
        QVERIFY(h);
        const auto r = api.run(h, destination, file);
        // The handle is ended and the lock released before the checks, so a failing check cannot
        // leave either behind.
        api.endReport(h);
        ::close(held);
        if (parts.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QVERIFY(readAll(file).startsWith("CUSTNO,"));
            return;
        }
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.code, QByteArray("R"));
        for (const QString &part : parts)
            QVERIFY2(r.message.contains(part), qPrintable(r.message));
        // The whole message must fit the run's 200-byte message buffer.
        QVERIFY(r.message.toUtf8().size() < 200);
        QCOMPARE(databaseHash(), database);
        QCOMPARE(readAll(library), reports);
        if (QFileInfo(file).isFile())
            QCOMPARE(readAll(file), before);
    }

    void dialogsFailWithoutAWindowSystem()
    {
        const int32_t h = open(QStringLiteral("Customers"));
        char ds[50] = "kept";
        // chooseDataSource needs a dialog: it returns 0 and leaves error C.
        QCOMPARE(api.chooseDataSource(h, ds, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("C"));
        char table[50] = {}, source[50] = {}, database[50] = {};
        // chooseTable fails the same way, with all three buffers given.
        QCOMPARE(api.chooseTable(h, table, 50, source, 50, database, 50), 0);
        QCOMPARE(api.error(h).code, QByteArray("C"));
        api.endReport(h);
    }

    // The designer is a window: without a widget application it fails with code "C" and
    // says why, and no rename is reported.
    void designerFailsWithoutAWindowSystem()
    {
        // Resolved by name from the loaded library and cast to the type of the declared
        // designReport.
        const auto design =
            reinterpret_cast<decltype(&::designReport)>(api.library.resolve("designReport"));
        QVERIFY(design);
        // code starts as 'x','x' so both bytes the call writes can be checked: the letter and its
        // terminating zero.
        char code[2] = {'x', 'x'};
        char message[200] = {};
        bool renamed = false;
        // A capture-less lambda converts to the callback's function-pointer type; the context
        // pointer carries the flag to set.
        const OrvReportRenamed note = [](void *context, const char *, const char *, const char *) {
            *static_cast<bool *>(context) = true;
        };
        // The call returns 0, with the code and message filled in.
        QCOMPARE(design(library.toUtf8().constData(), "Customers", note, &renamed, code, message,
                        sizeof message),
                 0);
        QCOMPARE(code[0], 'C');
        QCOMPARE(code[1], '\0');
        QVERIFY2(QString::fromUtf8(message).contains(QStringLiteral("designer")), message);
        QVERIFY(!renamed);

        // Nor through the program's routine, which a designer without its own would use.
        const auto setRenamed = reinterpret_cast<decltype(&::setReportRenamedCallback)>(
            api.library.resolve("setReportRenamedCallback"));
        QVERIFY(setRenamed);
        setRenamed(note, &renamed);
        // The guard unregisters the callback even when a check fails, so nothing later calls into
        // a context pointing at this test's stack.
        const auto unregister = qScopeGuard([setRenamed] { setRenamed(nullptr, nullptr); });
        // No callback is passed here, so a rename could only reach the flag through the registered
        // one.
        QCOMPARE(design(library.toUtf8().constData(), "Customers", nullptr, nullptr, code, message,
                        sizeof message),
                 0);
        QCOMPARE(code[0], 'C');
        QVERIFY(!renamed);
    }

    void callsDuringARun()
    {
        // The event loop turns during execRuntime: the program may call in meanwhile.
        const int32_t h = open(QStringLiteral("Big"));
        const int32_t other = open(QStringLiteral("Customers"));
        int32_t setWhileRunning = -1;
        QByteArray codeWhileRunning;
        int32_t otherWhileRunning = -1;
        // A zero-delay timer fires once the event loop turns inside the run.
        QTimer::singleShot(0, this, [&] {
            // A running handle refuses changes: 1 with error R.
            setWhileRunning = api.setMasterTableName(h, "CUSTOMERS");
            codeWhileRunning = api.error(h).code;
            otherWhileRunning = api.setFilterUsage(other, 'E');
            api.endReport(h); // cancels the run; the handle ends when it returns
        });
        const auto r = api.run(h, 'T', path(QStringLiteral("big.txt")));
        QCOMPARE(setWhileRunning, 1);
        QCOMPARE(codeWhileRunning, QByteArray("R"));
        QCOMPARE(otherWhileRunning, 0); // other reports take calls as usual
        QCOMPARE(r.ok, 0);
        // The cancelled run ends with code C and leaves no output file.
        QCOMPARE(r.code, QByteArray("C"));
        QVERIFY(!QFile::exists(path(QStringLiteral("big.txt"))));
        char table[50];
        // Once the run has returned, the handle is gone: 1.
        QCOMPARE(api.getMasterTableName(h, table, 50), 1); // ended
        // The other handle still runs normally after the cancelled one ended.
        QCOMPARE(runKeys(other).size(), 5);
        api.endReport(other);
    }

    void settingsReadBack()
    {
        const int32_t h = open(QStringLiteral("Customers"));
        QCOMPARE(api.setOutputDest(h, "C"), 0);
        // Q is no destination letter: refused with J, and the earlier C is kept.
        QCOMPARE(api.setOutputDest(h, "Q"), 1);
        QCOMPARE(api.error(h).code, QByteArray("J"));
        char buffer[100];
        // A 2-byte buffer holds the one-letter destination and its zero.
        api.getOutputDest(h, buffer, 2);
        QCOMPARE(QByteArray(buffer), QByteArray("C"));
        // Surrounding spaces are trimmed when the printer name is stored.
        api.setPrinter(h, "  Office Laser  ");
        api.getPrinter(h, buffer, 100);
        QCOMPARE(QByteArray(buffer), QByteArray("Office Laser"));
        QCOMPARE(api.setCopies(h, 2), 0);
        // -1 turns a setting on; the progress test below shows 0 leaves the status display off.
        QCOMPARE(api.setDisplayErrors(h, -1), 0);
        QCOMPARE(api.setDisplayStatus(h, -1), 0);
        QCOMPARE(api.setPreventEscape(h, -1), 0);
        // A relative data source, found in the current folder, which chooseReportFailures set to
        // the scratch folder; QTest runs slots in declaration order.
        QCOMPARE(api.setDataSource(h, "test.sqlite"), 0);
        QCOMPARE(api.setUserName(h, "someone"), 0);
        QCOMPARE(api.setPassword(h, "secret"), 0);
        QCOMPARE(runKeys(h).size(), 3); // status display on, no terminal: the run still works
        api.endReport(h);
    }

    // The row counter a program registers hears of each run made with the status display
    // on, at least of its end (-1); it hears nothing with the display off or once taken back.
    void progressGoesToTheRegisteredCounter_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("told");
        QTest::newRow("registered, status on") << true << -1 << true;
        QTest::newRow("registered, status off") << true << 0 << false;
        QTest::newRow("taken back, status on") << false << -1 << false;
    }

    void progressGoesToTheRegisteredCounter()
    {
        QFETCH(bool, registered);
        QFETCH(int, status);
        QFETCH(bool, told);
        // Static because the callback is a plain function pointer and cannot capture; cleared at
        // the start of each row.
        static QList<long long> seen;
        seen.clear();
        const OrvRunProgress counter = [](const char *, long long rows, long long) {
            seen << rows;
        };
        // Passing nullptr takes any counter back, the third row's case.
        api.setProgressCallback(registered ? counter : nullptr);
        // The guard unregisters even if a check fails, so later tests' runs report to no counter.
        const auto unregister = qScopeGuard([this] { api.setProgressCallback(nullptr); });
        const int32_t h = open(QStringLiteral("Orders"));
        QCOMPARE(api.setDisplayStatus(h, status), 0);
        const auto r = api.run(h, 'C', path(QStringLiteral("progress.csv")));
        QVERIFY2(r.ok, qPrintable(r.message));
        api.endReport(h);
        if (told) {
            QVERIFY(!seen.isEmpty());
            // The last report is -1, the end of the run.
            QCOMPARE(seen.last(), -1LL);
        } else {
            QCOMPARE(seen, QList<long long>());
        }
    }
};

// Creates a QCoreApplication, not a GUI one, which is why painting, printing, dialogs and the
// designer fail in the tests above.
QTEST_GUILESS_MAIN(TtrptApiTest)
#include "tst_ttrptapi.moc"
