/*
 * Tests RunReportItem and the steps it is built from (selectItemReport, applyItemSettings,
 * executeItem, itemLogLine and RunOutcome::mergeNext) against a RecordingRuntime that logs each
 * runtime call by name and arguments. The Run helper wires one runtime, one RuntimeAccess, one
 * recording prompter and one view, and folds each item's outcome into a single RunOutcome, as a
 * set would. Tests set up the runtime's scripted answers, run an item, then compare the recorded
 * call names and arguments, the outcome's failure flag, error text and log line, and any prompts
 * shown. The step tests call each stage directly with a handle taken from selectItemReport.
 */
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportitem.h"
#include "runreportitem.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orv;

// Lets ReportItem be a column type in settingsStepStops_data.
Q_DECLARE_METATYPE(orv::ReportItem)

namespace {

// A plain item used by most tests: printer output ('P') with the saved query ('S'); tests change
// single fields from here.
ReportItem salesItem()
{
    ReportItem item;
    item.RI_LIBRARY = u"/reports/sales.toml"_s;
    item.RI_REPORT = u"Sales"_s;
    item.Description = u"Monthly Sales"_s;
    item.RI_PRINTER = 'P';
    item.RI_QUERY = 'S';
    return item;
}

// Turns recorded byte arguments into text so they can be compared with QStringList literals.
QStringList asText(const QList<QByteArray> &list)
{
    QStringList result;
    for (const QByteArray &entry : list)
        result.append(QString::fromUtf8(entry));
    return result;
}

// The recorded calls of the given routines as "name:arg1,arg2..." (handle left out).
QStringList callsOf(const RecordingRuntime &runtime, const QList<QByteArray> &names)
{
    QStringList result;
    // Calls keep their recorded order, so the result also checks the order among the named
    // routines.
    for (const RuntimeCall &call : runtime.calls) {
        if (!names.contains(call.name))
            continue;
        // mid(1) drops the first argument, which is the report handle and differs between runs.
        result.append(QString::fromUtf8(call.name) + u':' + asText(call.args.mid(1)).join(u','));
    }
    return result;
}

// Records the status lines.
class StatusView final : public RunView
{
public:
    QStringList statuses;
    // Keeps every status text in order, including the empty one that clears the status after a
    // run.
    void WriteStatus(const QString &text) override { statuses.append(text); }
};

struct Run
{
    RecordingRuntime runtime;
    // The access reads and writes through the runtime declared above it, so the member order
    // matters.
    RuntimeAccess access{runtime};
    test::RecordingPrompter prompter;
    RunView view;
    // Shared by every run on this Run, so a second run merges into what the first left behind.
    RunOutcome outcome;

    // Outcomes pass through like those of a set's items.
    void run(ReportItem &item, bool preview = false)
    {
        // preview is false unless asked; with true, the destination step sends only the preview
        // destination.
        outcome.mergeNext(RunReportItem(access, prompter, view, item, {.preview = preview}));
    }
};

} // namespace

class TestRunReportItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buffers_data();
    void buffers();
    void callOrder();
    void filterUsage_data();
    void filterUsage();
    void joinsStopAtFirstEmptyAlias();
    void longMasterTableName();
    void tenParameters();
    void destination_data();
    void destination();
    void pagesAndCopies_data();
    void pagesAndCopies();
    void failedSelection_data();
    void failedSelection();
    void execFailure_data();
    void execFailure();
    void tooLongFilterFailsTheItem();
    void logLineTimes_data();
    void logLineTimes();
    void logLineShape();
    // The steps, each alone.
    void selectStep_data();
    void selectStep();
    void settingsStepStops_data();
    void settingsStepStops();
    void settingsStepRefusesProtectedOutput();
    void executeStep();
    void logLineStep();
    void mergeNext_data();
    void mergeNext();
    void writtenFileOfTheOutcome_data();
    void writtenFileOfTheOutcome();
};

void TestRunReportItem::buffers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QByteArray>("padded");

    // Leading and trailing blanks are removed before padding, so "abc" takes three of the five
    // bytes and two zero bytes fill the rest.
    QTest::newRow("trimmed and zero-filled")
        << u"  abc "_s << 5 << true << QByteArray("abc\0\0", 5);
    QTest::newRow("exactly the width") << u"abcde"_s << 5 << true << QByteArray("abcde");
    QTest::newRow("one byte too long") << u"abcdef"_s << 5 << false << QByteArray();
    // "cafés" is five characters but six UTF-8 bytes, since é takes two, so it does not fit in 5.
    QTest::newRow("width counts UTF-8 bytes") << u"caf\u00e9s"_s << 5 << false << QByteArray();
    QTest::newRow("accent fits in bytes")
        << u"caf\u00e9"_s << 5 << true << QByteArray("caf\xc3\xa9", 5);
}

void TestRunReportItem::buffers()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, fits);
    QFETCH(QByteArray, padded);
    const PaddedBuffer buffer = PadBuffer(text, width);
    QCOMPARE(buffer.ok(), fits);
    if (fits) {
        QCOMPARE(buffer.bytes, padded);
        // Reading index width is allowed because QByteArray keeps a terminating zero byte after
        // its data.
        QCOMPARE(buffer.bytes.constData()[width], '\0'); // the C side finds a zero byte
        // Reading the buffer back must give the trimmed text, so padding and reading back agree on
        // every row that fits.
        QCOMPARE(TrimAtNull(buffer.bytes), TrimBlanks(text));
    }
    // TrimAtNull stops at the first zero byte, so "cd " after it is dropped.
    QCOMPARE(TrimAtNull(QByteArray("ab\0cd ", 6)), u"ab"_s);
    // A leading zero byte gives a null QString, not an empty one.
    QCOMPARE(TrimAtNull(QByteArray("\0ab", 3)), QString());
    // With no zero byte, the whole array is read and then trimmed.
    QCOMPARE(TrimAtNull(QByteArray("  ab  ")), u"ab"_s);
}

// Every call of a plain item, in order; a second item first ends the first one's handle.
void TestRunReportItem::callOrder()
{
    Run r;
    ReportItem item = salesItem();
    item.RI_MASTER = u"ORDERS2"_s;
    item.Printer = u"Office"_s;
    r.run(item);
    // Filter steps come first, then master table, pages, destination and copies, with
    // setDisplayErrors last before execution and endReport after it.
    const QList<QByteArray> expected = {
        "chooseReport", "setDisplayStatus",   "getDataSource", "getFilter",    "setFilterUsage",
        "getErrorInfo", "setMasterTableName", "getErrorInfo",  "setBeginPage", "setEndPage",
        "setPrinter",   "setOutputDest",      "setOutputFile", "setCopies",    "setDisplayErrors",
        "execRuntime",  "endReport"};
    QCOMPARE(r.runtime.names(), expected);
    // The buffer sizes are passed as text beside each name, 255 each here; the three empty
    // arguments are left blank for this item.
    QCOMPARE(asText(r.runtime.args("chooseReport")),
             QStringList({u"OrvantaS32"_s, u"/reports/sales.toml"_s, u"255"_s, u"Sales"_s, u"255"_s,
                          QString(), QString(), QString(), u"255"_s}));
    // getFilter is given 2000, the same limit a combined filter is cut to in filterUsage.
    QCOMPARE(r.runtime.args("setDisplayStatus").at(1), QByteArray("-1"));
    QCOMPARE(r.runtime.args("getFilter").at(1), QByteArray("2000"));
    // Arguments 1 and 2 of execRuntime are "-1" and "0", and argument 4 is "200".
    QCOMPARE(r.runtime.args("execRuntime").mid(1, 2), QList<QByteArray>({"-1", "0"}));
    QCOMPARE(r.runtime.args("execRuntime").at(4), QByteArray("200"));
    QVERIFY(!r.outcome.failed);

    r.runtime.calls.clear();
    ReportItem second = salesItem();
    r.run(second);
    QCOMPARE(r.runtime.names().mid(0, 2), QList<QByteArray>({"endReport", "chooseReport"}));
}

void TestRunReportItem::filterUsage_data()
{
    QTest::addColumn<char>("usage");
    QTest::addColumn<QString>("itemFilter");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QStringList>("filterCalls");
    QTest::addColumn<QString>("q");

    const QString longFilter(1990, u'a');
    // 1 + 1990 + 13 = 2004 characters; left(2000) cuts "(B = 2)" down to "(B " and trimmed() drops
    // the last blank, leaving 1999 characters ending in "(B".
    const QString cut = QString(u"(" + longFilter + u") AND (B = 2)"_s).left(2000).trimmed();

    // setFilterUsage takes the query code's character value ('S' is 83), and with 'S' the item's
    // own filter is never sent.
    QTest::newRow("S uses the saved query") << 'S' << u"A = 1"_s << QByteArray("X = 2")
                                            << QStringList{u"setFilterUsage:83"_s} << u"X = 2"_s;
    // With 'C' the item filter is trimmed, then each part is wrapped in parentheses and joined
    // with AND; usage is set to 'C' (67) first and to 'O' (79) after the joined filter.
    QTest::newRow("C with a saved query")
        << 'C' << u" Region = 'East' "_s << QByteArray("Year = 2000")
        << QStringList{u"setFilterUsage:67"_s, u"setFilter:(Region = 'East') AND (Year = 2000)"_s,
                       u"setFilterUsage:79"_s}
        << u"(Region = 'East') AND (Year = 2000)"_s;
    // The saved query is wrapped even when it is a single OR, so its OR cannot bind across the
    // AND.
    QTest::newRow("C encloses a saved query holding OR")
        << 'C' << u"X"_s << QByteArray("A OR B")
        << QStringList{u"setFilterUsage:67"_s, u"setFilter:(X) AND (A OR B)"_s,
                       u"setFilterUsage:79"_s}
        << u"(X) AND (A OR B)"_s;
    // With no saved query the trimmed item filter is sent alone, without parentheses.
    QTest::newRow("C without a saved query")
        << 'C' << u"X = 1"_s << QByteArray()
        << QStringList{u"setFilterUsage:67"_s, u"setFilter:X = 1"_s, u"setFilterUsage:79"_s}
        << u"X = 1"_s;
    QTest::newRow("C cut at 2000")
        << 'C' << longFilter << QByteArray("B = 2")
        << QStringList{u"setFilterUsage:67"_s, u"setFilter:"_s + cut, u"setFilterUsage:79"_s}
        << cut;
    // 'O' sets usage once, then sends the trimmed item filter in place of the saved one.
    QTest::newRow("O overrides") << 'O' << u" Z > 3 "_s << QByteArray("X = 2")
                                 << QStringList{u"setFilterUsage:79"_s, u"setFilter:Z > 3"_s}
                                 << u"Z > 3"_s;
    // 'E' sends no filter and the log shows an empty Q=.
    QTest::newRow("E no query") << 'E' << u"A = 1"_s << QByteArray("X = 2")
                                << QStringList{u"setFilterUsage:69"_s} << QString();
    // '?' sends no filter; the log line shows a fixed text in place of a query.
    QTest::newRow("? built at run time")
        << '?' << u"A = 1"_s << QByteArray("X = 2") << QStringList{u"setFilterUsage:63"_s}
        << u"Built at runtime"_s;
}

void TestRunReportItem::filterUsage()
{
    QFETCH(char, usage);
    QFETCH(QString, itemFilter);
    QFETCH(QByteArray, saved);
    QFETCH(QStringList, filterCalls);
    QFETCH(QString, q);

    Run r;
    // getFilter answers with this saved query, and getDataSource with the name below.
    r.runtime.defaultScript.filter = saved;
    r.runtime.defaultScript.dataSource = "SalesDB";
    ReportItem item = salesItem();
    item.RI_QUERY = usage;
    item.RI_FILTER = itemFilter;
    r.run(item);
    QCOMPARE(callsOf(r.runtime, {"setFilterUsage", "setFilter"}), filterCalls);
    QVERIFY2(
        r.outcome.logLine.endsWith(u"Monthly Sales // SalesDB // Q="_s + q + u" // Parameters: "_s),
        qPrintable(r.outcome.logLine));
    if (usage == 'C')
        QVERIFY(q.toUtf8().size() <= 2000);
}

void TestRunReportItem::joinsStopAtFirstEmptyAlias()
{
    Run r;
    ReportItem item = salesItem();
    item.Join[0] = {u"CUST"_s, u"CUSTOMERS2"_s};
    // An empty alias ends the join list, so slot 1's table and all of slot 2 are never sent.
    item.Join[1] = {QString(), u"IGNORED"_s};
    item.Join[2] = {u"LATER"_s, u"NEVER"_s};
    // The scripted join answer is -1 for every join.
    r.runtime.defaultScript.joinResult = -1; // a failing join does not stop the item
    r.run(item);
    // Each join is sent as table, alias, then 1.
    QCOMPARE(callsOf(r.runtime, {"setJoinInfo"}), QStringList{u"setJoinInfo:CUSTOMERS2,CUST,1"_s});
    // The join's answer stays as the last report error after the run, yet execution still happens
    // once.
    QCOMPARE(r.access.LastReportError(), -1);
    QCOMPARE(r.runtime.count("execRuntime"), 1);
}

void TestRunReportItem::longMasterTableName()
{
    // Longer than a login field's 50 bytes, as catalogs allow: passed whole.
    Run r;
    ReportItem item = salesItem();
    // 63 + 1 + 63 = 127 characters, well under the 257 that stops the settings in
    // settingsStepStops.
    item.RI_MASTER = QString(63, u'M') + u'.' + QString(63, u'T');
    r.run(item);
    QCOMPARE(callsOf(r.runtime, {"setMasterTableName"}),
             QStringList{u"setMasterTableName:"_s + item.RI_MASTER});
    QVERIFY2(!r.outcome.failed, qPrintable(r.outcome.errorText));
    QCOMPARE(r.runtime.count("execRuntime"), 1);
}

void TestRunReportItem::tenParameters()
{
    Run r;
    ReportItem item = salesItem();
    QStringList expectedCalls;
    QStringList shown;
    // Fills every parameter slot, each with a value holding a blank.
    for (int i = 0; i < ReportItem::kParameterCount; ++i) {
        item.Parameter[i] = {u"P%1"_s.arg(i + 1), u"V %1"_s.arg(i + 1)};
        expectedCalls.append(u"setUserParam:P%1,V %1"_s.arg(i + 1));
        shown.append(u"P%1=V %1"_s.arg(i + 1));
    }
    r.run(item);
    QCOMPARE(callsOf(r.runtime, {"setUserParam"}), expectedCalls);
    // Parameters show as name=value pairs joined by ", " at the end of the log line.
    QVERIFY(r.outcome.logLine.endsWith(u" // Parameters: "_s + shown.join(u", "_s)));
}

void TestRunReportItem::destination_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<char>("code");
    QTest::addColumn<QStringList>("calls");

    // Preview sends destination 'D' alone, whatever the item's code, and skips printer, file and
    // copies.
    QTest::newRow("preview of a file item") << true << 'C' << QStringList{u"setOutputDest:D"_s};
    QTest::newRow("preview of a printer item") << true << 'P' << QStringList{u"setOutputDest:D"_s};
    // Only a printer item sends the printer name, trimmed; the file and copies are still sent.
    QTest::newRow("printer") << false << 'P'
                             << QStringList{u"setPrinter:Office Laser"_s, u"setOutputDest:P"_s,
                                            u"setOutputFile:/out/x.csv"_s, u"setCopies:2"_s};
    QTest::newRow("delimited text")
        << false << 'C'
        << QStringList{u"setOutputDest:C"_s, u"setOutputFile:/out/x.csv"_s, u"setCopies:2"_s};
    // A blank code is passed on as a blank destination.
    QTest::newRow("print to file")
        << false << ' '
        << QStringList{u"setOutputDest: "_s, u"setOutputFile:/out/x.csv"_s, u"setCopies:2"_s};
}

void TestRunReportItem::destination()
{
    QFETCH(bool, preview);
    QFETCH(char, code);
    QFETCH(QStringList, calls);
    Run r;
    ReportItem item = salesItem();
    item.RI_PRINTER = code;
    item.Printer = u" Office Laser "_s;
    item.RI_OUTFILE = u"/out/x.csv"_s;
    item.RI_COPIES = 2;
    const ReportItem before = item;
    r.run(item, preview);
    QCOMPARE(callsOf(r.runtime, {"setPrinter", "setOutputDest", "setOutputFile", "setCopies"}),
             calls);
    // Running leaves every field of the item as it was, preview or not.
    QCOMPARE(item, before);
}

void TestRunReportItem::pagesAndCopies_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("passed");
    // 0 and -1 are passed on as they are.
    QTest::newRow("unset") << 0.0 << u"0"_s;
    QTest::newRow("absent from an old file") << -1.0 << u"-1"_s;
    // Page numbers and copies are rounded half to even: 2.5 gives 2, 3.5 gives 4, 0.5 gives 0 and
    // -2.5 gives -2.
    QTest::newRow("half to even down") << 2.5 << u"2"_s;
    QTest::newRow("half to even up") << 3.5 << u"4"_s;
    QTest::newRow("half to zero") << 0.5 << u"0"_s;
    QTest::newRow("nearest") << 7.6 << u"8"_s;
    QTest::newRow("negative half") << -2.5 << u"-2"_s;
}

void TestRunReportItem::pagesAndCopies()
{
    QFETCH(double, value);
    QFETCH(QString, passed);
    Run r;
    ReportItem item = salesItem();
    item.RI_BEGPAGE = value;
    item.RI_ENDPAGE = value;
    // All three settings share one rounding, checked on one value per row.
    item.RI_COPIES = value;
    r.run(item);
    QCOMPARE(callsOf(r.runtime, {"setBeginPage", "setEndPage", "setCopies"}),
             QStringList({u"setBeginPage:"_s + passed, u"setEndPage:"_s + passed,
                          u"setCopies:"_s + passed}));
}

void TestRunReportItem::failedSelection_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("errorText");
    // An 'R' code prefixes the runtime's message; with no message the prefix stands alone.
    QTest::newRow("R") << QByteArray("R") << QByteArray("Library not found: /x.toml")
                       << u"Report could not complete: Library not found: /x.toml"_s;
    QTest::newRow("R without a message")
        << QByteArray("R") << QByteArray() << u"Report could not complete: "_s;
    // 'J' gets its own prefix.
    QTest::newRow("J") << QByteArray("J") << QByteArray("bad")
                       << u"Invalid report parameter: bad"_s;
    // 'N' uses the message as it is.
    QTest::newRow("N") << QByteArray("N") << QByteArray("No report Sales") << u"No report Sales"_s;
}

void TestRunReportItem::failedSelection()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, message);
    QFETCH(QString, errorText);
    Run r;
    RecordingRuntime::Script script;
    script.selectFails = true;
    script.selectErrorCode = code;
    script.selectErrorMessage = message;
    // This script is keyed by report name, so only a report called "Sales" takes it.
    r.runtime.scripts.insert("Sales", script);
    ReportItem item = salesItem();
    item.Parameter[0] = {u"Region"_s, u"West"_s};
    item.RI_QUERY = '?';
    r.run(item);
    // After a refused selection nothing else is called, not even endReport.
    QCOMPARE(r.runtime.names(), QList<QByteArray>({"chooseReport", "getErrorInfo"}));
    // The error is asked for on handle 0, since no report was chosen.
    QCOMPARE(r.runtime.args("getErrorInfo").at(0), QByteArray("0"));
    QVERIFY(r.outcome.failed);
    QCOMPARE(r.outcome.errorText, errorText);
    // The log line is still written, but with empty data source, query and parameters, even though
    // the item has a parameter.
    QVERIFY2(r.outcome.logLine.endsWith(u") Monthly Sales //  // Q= // Parameters: "_s),
             qPrintable(r.outcome.logLine));
    // The failure is kept in the outcome and not shown to the user here.
    QVERIFY(r.prompter.prompts.isEmpty());
}

void TestRunReportItem::execFailure_data()
{
    QTest::addColumn<std::int32_t>("result");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("errorText");
    // execRuntime returning -1 is success and leaves the error text as it was.
    QTest::newRow("success") << -1 << QByteArray() << false << u"untouched"_s;
    // A result of 0 fails the item; 'C' and unknown codes like 'D' give the bare message, 'J' and
    // 'R' add their prefixes as on selection.
    QTest::newRow("C") << 0 << QByteArray("C") << true << u"Stopped by the user"_s;
    QTest::newRow("J") << 0 << QByteArray("J") << true
                       << u"Invalid report parameter: Stopped by the user"_s;
    QTest::newRow("R") << 0 << QByteArray("R") << true
                       << u"Report could not complete: Stopped by the user"_s;
    QTest::newRow("other") << 0 << QByteArray("D") << true << u"Stopped by the user"_s;
}

void TestRunReportItem::execFailure()
{
    QFETCH(std::int32_t, result);
    QFETCH(QByteArray, code);
    QFETCH(bool, failed);
    QFETCH(QString, errorText);
    Run r;
    r.runtime.defaultScript.execResult = result;
    r.runtime.defaultScript.execCode = code;
    r.runtime.defaultScript.execMessage = "Stopped by the user";
    ReportItem item = salesItem();
    r.outcome.errorText = u"untouched"_s;
    r.run(item);
    QCOMPARE(r.outcome.failed, failed);
    QCOMPARE(r.outcome.errorText, errorText);
    // endReport is the last call whether execution succeeded or not.
    QCOMPARE(r.runtime.names().last(), QByteArray("endReport"));

    // The flag carries through a set: a later success does not clear it.
    r.runtime.defaultScript.execResult = -1;
    ReportItem next = salesItem();
    r.run(next);
    QCOMPARE(r.outcome.failed, failed);
}

void TestRunReportItem::tooLongFilterFailsTheItem()
{
    Run r;
    ReportItem item = salesItem();
    item.RI_QUERY = 'O';
    // 2001 one-byte characters are one more than the 2000-byte limit.
    item.RI_FILTER = QString(2001, u'x');
    r.run(item);
    // The item is stopped before execution, but its report is still ended.
    QCOMPARE(r.runtime.count("execRuntime"), 0);
    QCOMPARE(r.runtime.names().last(), QByteArray("endReport"));
    QVERIFY(r.outcome.failed);
    QVERIFY(!r.outcome.errorText.isEmpty());
    // This failure, unlike a refused selection, is shown to the user once, with the error text as
    // its only text.
    QCOMPARE(r.prompter.texts(), QStringList{r.outcome.errorText});
    QCOMPARE(r.prompter.prompts.at(0).title, u"Orvanta"_s);
    // The log line is still written with the item's description.
    QVERIFY(r.outcome.logLine.contains(u"Monthly Sales"_s));
}

void TestRunReportItem::logLineTimes_data()
{
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<QDateTime>("ended");
    QTest::addColumn<QString>("text");
    const QDate may3(2000, 5, 3);
    // Times are printed as M/D/YY with 12-hour clock and am/pm, and the elapsed time as H:MM:SS;
    // the text ends with a blank.
    QTest::newRow("afternoon") << QDateTime(may3, QTime(14, 15, 0))
                               << QDateTime(may3, QTime(14, 16, 5))
                               << u"5/3/00 02:15 pm-02:16 pm (0:01:05) "_s;
    // 23:59:30 to 00:05:00 the next day is 5 minutes 30 seconds, and both dates change but only
    // the start date is shown.
    QTest::newRow("after midnight") << QDateTime(QDate(2001, 12, 31), QTime(23, 59, 30))
                                    << QDateTime(QDate(2002, 1, 1), QTime(0, 5, 0))
                                    << u"12/31/01 11:59 pm-12:05 am (0:05:30) "_s;
    // Two days and 1:02:03 show as 1:02:03: whole days are not counted.
    QTest::newRow("days dropped") << QDateTime(may3, QTime(9, 0, 0))
                                  << QDateTime(may3.addDays(2), QTime(10, 2, 3))
                                  << u"5/3/00 09:00 am-10:02 am (1:02:03) "_s;
    // Noon is 12:00 pm, not 00:00 pm.
    QTest::newRow("noon") << QDateTime(may3, QTime(12, 0, 0)) << QDateTime(may3, QTime(12, 0, 0))
                          << u"5/3/00 12:00 pm-12:00 pm (0:00:00) "_s;
}

void TestRunReportItem::logLineTimes()
{
    QFETCH(QDateTime, started);
    QFETCH(QDateTime, ended);
    QFETCH(QString, text);
    QCOMPARE(runTimesText(started, ended), text);
}

void TestRunReportItem::logLineShape()
{
    Run r;
    r.runtime.defaultScript.dataSource = "SalesDB";
    r.runtime.defaultScript.libraryBack = "/reports/sales2.toml";
    r.runtime.defaultScript.reportBack = "Sales Summary";
    ReportItem item = salesItem();
    // The description is trimmed in the log line.
    item.Description = u"  Monthly Sales "_s;
    item.Parameter[0] = {u"Title"_s, u"Sales"_s};
    r.run(item);
    const QRegularExpression shape(
        uR"(^\d{1,2}/\d{1,2}/\d\d \d\d:\d\d [ap]m-\d\d:\d\d [ap]m \(\d+:\d\d:\d\d\) Monthly Sales // SalesDB // Q= // Parameters: Title=Sales$)"_s);
    QVERIFY2(shape.match(r.outcome.logLine).hasMatch(), qPrintable(r.outcome.logLine));
    // The times in the log line are those the access recorded for the run.
    QVERIFY(r.outcome.logLine.startsWith(runTimesText(r.access.RunStarted(), r.access.RunEnded())));
    // The library's answer replaces the item's library and report.
    QCOMPARE(item.RI_LIBRARY, u"/reports/sales2.toml"_s);
    QCOMPARE(item.RI_REPORT, u"Sales Summary"_s);
}

void TestRunReportItem::selectStep_data()
{
    QTest::addColumn<QString>("report");
    // Rows with an empty but non-null code still make the selection fail, just without an error
    // code.
    QTest::addColumn<QByteArray>("pendingCode"); // a null array: the selection succeeds
    QTest::addColumn<bool>("selectsNone");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QList<QByteArray>>("calls");

    QTest::newRow("selected") << u"Sales"_s << QByteArray() << false << false
                              << QList<QByteArray>{"chooseReport"};
    // 256 characters exceed the 255-byte report buffer, so nothing reaches the runtime and handle
    // stays 0.
    QTest::newRow("name too long for its buffer")
        << QString(256, u'x') << QByteArray() << true << false << QList<QByteArray>{};
    QTest::newRow("refused with an error pending")
        << u"Sales"_s << QByteArray("N") << true << true
        << QList<QByteArray>{"chooseReport", "getErrorInfo"};
    // A failed selection with no error code gives handle 0 but is not a refusal, so the caller
    // carries on.
    QTest::newRow("zero handle without an error runs on")
        << u"Sales"_s << QByteArray("") << true << false
        << QList<QByteArray>{"chooseReport", "getErrorInfo"};
}

void TestRunReportItem::selectStep()
{
    QFETCH(QString, report);
    QFETCH(QByteArray, pendingCode);
    QFETCH(bool, selectsNone);
    QFETCH(bool, refused);
    QFETCH(QList<QByteArray>, calls);
    Run r;
    r.runtime.defaultScript.libraryBack = "/reports/other.toml";
    if (!pendingCode.isNull()) {
        r.runtime.defaultScript.selectFails = true;
        r.runtime.defaultScript.selectErrorCode = pendingCode;
    }
    ReportItem item = salesItem();
    item.RI_REPORT = report;
    const ItemSelection selection = selectItemReport(r.access, item);
    QCOMPARE(r.runtime.names(), calls);
    QCOMPARE(selection.handle == 0, selectsNone);
    QCOMPARE(selection.refused, refused);
    // A failure text is set only when the step never called the runtime, that is for the oversized
    // name.
    QCOMPARE(selection.failure.isEmpty(), !calls.isEmpty());
    QCOMPARE(r.access.LastReportError() != 0, refused);
    if (refused)
        QCOMPARE(r.access.LastErrorCode(), std::int32_t(pendingCode.at(0)));
    if (!selectsNone)
        QCOMPARE(item.RI_LIBRARY, u"/reports/other.toml"_s);
    QVERIFY(r.prompter.prompts.isEmpty()); // the step tells nobody
}

// A text or number that does not fit stops the settings where it stands: nothing after it
// reaches the runtime, and what was gathered so far stays for the log line.
void TestRunReportItem::settingsStepStops_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QByteArray>("lastCall");
    QTest::addColumn<QString>("queryText");
    QTest::addColumn<QString>("parameters");

    ReportItem item = salesItem();
    item.RI_QUERY = 'O';
    item.RI_FILTER = QString(2001, u'x');
    // The item filter is checked after usage is set, so setFilterUsage is the last call and no
    // query text is kept.
    QTest::newRow("own query too long")
        << item << QByteArray("setFilterUsage") << QString() << QString();
    item = salesItem();
    item.RI_MASTER = QString(257, u'M');
    // 257 characters stop it before setMasterTableName, after the saved query is already read.
    QTest::newRow("master table too long")
        << item << QByteArray("getErrorInfo") << u"X = 2"_s << QString();
    item = salesItem();
    // The rows below build on this one, keeping its parameter.
    item.Parameter[0] = {u"P"_s, u"V"_s};
    // NaN stops it after the parameters are sent, so they appear in the result.
    item.RI_BEGPAGE = qQNaN();
    QTest::newRow("begin page not a number")
        << item << QByteArray("setUserParam") << u"X = 2"_s << u"P=V"_s;
    // A valid page lets the run get to the printer, which 101 characters make too long.
    item.RI_BEGPAGE = 1;
    item.Printer = QString(101, u'p');
    QTest::newRow("printer too long") << item << QByteArray("setEndPage") << u"X = 2"_s << u"P=V"_s;
    item.Printer.clear();
    item.RI_PRINTER = 'C';
    // 256 characters is too long for the output file, and setOutputDest was already sent.
    item.RI_OUTFILE = QString(256, u'f');
    QTest::newRow("output file too long")
        << item << QByteArray("setOutputDest") << u"X = 2"_s << u"P=V"_s;
    item.RI_OUTFILE = u"/out/x.csv"_s;
    // 1e12 copies does not fit the runtime's number, so it stops after setOutputFile.
    item.RI_COPIES = 1e12;
    QTest::newRow("copies out of range")
        << item << QByteArray("setOutputFile") << u"X = 2"_s << u"P=V"_s;
}

void TestRunReportItem::settingsStepStops()
{
    QFETCH(ReportItem, item);
    QFETCH(QByteArray, lastCall);
    QFETCH(QString, queryText);
    QFETCH(QString, parameters);
    Run r;
    r.runtime.defaultScript.filter = "X = 2";
    r.runtime.defaultScript.dataSource = "SalesDB";
    // Selection and settings are called as separate steps here, with the handle passed between
    // them.
    const std::int32_t handle = selectItemReport(r.access, item).handle;
    const ItemSettings settings = applyItemSettings(r.access, handle, item, {});
    QVERIFY(!settings.failure.isEmpty());
    // Too-long values are failures, not refusals; refusal is kept for protected outputs.
    QVERIFY(settings.refusal.isEmpty());
    QCOMPARE(r.runtime.names().last(), lastCall);
    QCOMPARE(r.runtime.count("setDisplayErrors"), 0);
    QCOMPARE(settings.dataSource, u"SalesDB"_s);
    QCOMPARE(settings.queryText, queryText);
    QCOMPARE(settings.parameters, parameters);
    QVERIFY(r.prompter.prompts.isEmpty());
}

void TestRunReportItem::settingsStepRefusesProtectedOutput()
{
    const QString log = QDir::temp().filePath(u"orv-step-refusal.log"_s);
    const QList<ProtectedFile> inputs{{log, u"the set's log"_s, QString()}};
    // The same output is tried with and without preview.
    for (const bool preview : {false, true}) {
        Run r;
        ReportItem item = salesItem();
        item.RI_PRINTER = 'C';
        item.RI_OUTFILE = log;
        const std::int32_t handle = selectItemReport(r.access, item).handle;
        const ItemSettings settings = applyItemSettings(
            r.access, handle, item, {.preview = preview, .protectedFiles = inputs});
        // A refusal is not a failure: every setting is still sent, through setDisplayErrors.
        QVERIFY(settings.failure.isEmpty());
        QCOMPARE(r.runtime.names().last(), QByteArray("setDisplayErrors"));
        if (preview) {
            QVERIFY(settings.refusal.isEmpty());
            // Preview writes no file, so the protected log is not at risk and no error code is
            // set.
            QCOMPARE(r.access.LastErrorCode(), 0);
            continue;
        }
        QCOMPARE(settings.refusal, u"Output file %1 would overwrite the set's log %1"_s.arg(log));
        // A refusal leaves 'R' as the error code, like a failed report.
        QCOMPARE(r.access.LastErrorCode(), std::int32_t('R'));
    }

    // A name split by group is filled in as each group's file is written: refused when a
    // group's value could make it the log.
    const QString folder = QDir::temp().path();
    struct Case
    {
        QString name;
        bool refused;
    };
    // Names with placeholders are compared against the protected log: a {group} or {GROUP} part in
    // the log's folder, even under a {param:P} folder, is refused, while a .csv extension, a sub
    // folder or the {date} pattern here is not.
    for (const Case &c :
         {Case{folder + u"/{group}.log"_s, true},
          Case{folder + u"/orv-{group}-refusal.{date}.log"_s, false},
          Case{folder + u"/orv-step-{GROUP}.log"_s, true},
          Case{folder + u"/{param:P}/{group}.log"_s, true}, Case{folder + u"/{group}.csv"_s, false},
          Case{folder + u"/sub/{group}.log"_s, false}}) {
        // The last argument is left empty in every case.
        const QString refusal = protectedOutputConflict(c.name, inputs, QString());
        QVERIFY2(refusal.isEmpty() != c.refused, qPrintable(c.name + u": "_s + refusal));
        if (c.refused)
            QCOMPARE(refusal,
                     u"Output file %1 could overwrite the set's log %2"_s.arg(c.name, log));
    }
}

void TestRunReportItem::executeStep()
{
    Run r;
    StatusView view;
    r.runtime.defaultScript.execResult = 0;
    r.runtime.defaultScript.execCode = "R";
    r.runtime.defaultScript.execMessage = "Disk full";
    ReportItem item = salesItem();
    const std::int32_t handle = selectItemReport(r.access, item).handle;
    // Only the execution step's own calls are checked.
    r.runtime.calls.clear();
    const ItemExecution execution = executeItem(r.access, view, handle, u" Monthly Sales "_s);
    QCOMPARE(r.runtime.names(), QList<QByteArray>({"execRuntime", "endReport"}));
    // The status shows the description untouched, blanks kept, then an empty status once the run
    // is over.
    QCOMPARE(view.statuses, QStringList({u"Running:  Monthly Sales "_s, QString()}));
    QCOMPARE(execution.result, 0);
    QCOMPARE(execution.message, u"Disk full"_s);
    // The execution code is recorded as its character value even though the step itself does not
    // fail the item.
    QCOMPARE(r.access.LastErrorCode(), std::int32_t('R'));
    QVERIFY(execution.started.isValid());
    QVERIFY(execution.started <= execution.ended);
    QCOMPARE(execution.started, r.access.RunStarted());
    QCOMPARE(execution.ended, r.access.RunEnded());
    // Start and end times are cut to whole seconds, matching the seconds-only log text.
    QCOMPARE(execution.started.time().msec(), 0); // whole seconds
}

void TestRunReportItem::logLineStep()
{
    const QDateTime started(QDate(2000, 5, 3), QTime(14, 15, 0));
    const QDateTime ended(QDate(2000, 5, 3), QTime(14, 16, 5));
    ItemSettings settings;
    settings.dataSource = u"SalesDB"_s;
    settings.queryText = u" Region = 'East' "_s;
    settings.parameters = u"Title=Sales, Year=2000"_s;
    // The description and query are both trimmed, but the parameters go in as given.
    QCOMPARE(itemLogLine(started, ended, u"  Monthly Sales "_s, settings),
             u"5/3/00 02:15 pm-02:16 pm (0:01:05) Monthly Sales // SalesDB // Q=Region = 'East' "
             "// Parameters: Title=Sales, Year=2000"_s);
    // Empty settings still give every separator, so the field count of the line does not change.
    QCOMPARE(itemLogLine(started, started, u"Empty"_s, ItemSettings{}),
             u"5/3/00 02:15 pm-02:15 pm (0:00:00) Empty //  // Q= // Parameters: "_s);
}

void TestRunReportItem::mergeNext_data()
{
    QTest::addColumn<bool>("failedBefore");
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<bool>("nextFailed");
    QTest::addColumn<QString>("nextText");
    QTest::addColumn<QString>("text");

    // A later success keeps the earlier error text.
    QTest::newRow("success after a failure")
        << true << u"first"_s << false << QString() << u"first"_s;
    QTest::newRow("failure after a success")
        << false << QString() << true << u"second"_s << u"second"_s;
    // A later failure's text replaces the earlier one.
    QTest::newRow("failure after a failure")
        << true << u"first"_s << true << u"second"_s << u"second"_s;
    QTest::newRow("success after a success")
        << false << QString() << false << QString() << QString();
}

void TestRunReportItem::mergeNext()
{
    QFETCH(bool, failedBefore);
    QFETCH(QString, textBefore);
    QFETCH(bool, nextFailed);
    QFETCH(QString, nextText);
    QFETCH(QString, text);
    RunOutcome set;
    set.failed = failedBefore;
    set.errorText = textBefore;
    set.logLine = u"earlier"_s;
    set.errorCode = 'C';
    RunOutcome next;
    next.failed = nextFailed;
    next.errorText = nextText;
    next.logLine = u"later"_s;
    next.dataSource = u"SalesDB"_s;
    set.mergeNext(next);
    // failed is OR-ed over all merged outcomes, so it never goes back to false.
    QCOMPARE(set.failed, failedBefore || nextFailed);
    QCOMPARE(set.errorText, text);
    // The log line and data source always come from the latest outcome.
    QCOMPARE(set.logLine, u"later"_s);
    // The error code comes out 0 after the merge, although the set held 'C'.
    QCOMPARE(set.errorCode, 0);
    QCOMPARE(set.dataSource, u"SalesDB"_s);
}

// A run that failed or never ran wrote nothing (an empty name); a run that succeeded names
// what the runtime tells, and nothing is known when the runtime cannot tell.
void TestRunReportItem::writtenFileOfTheOutcome_data()
{
    QTest::addColumn<std::int32_t>("execResult");
    QTest::addColumn<bool>("selectFails");
    QTest::addColumn<bool>("known");
    // A successful run with this runtime leaves the output file unknown.
    QTest::newRow("succeeded, runtime cannot tell") << -1 << false << false;
    // A failed or never-started run sets the output file to an empty name.
    QTest::newRow("execution failed") << 0 << false << true;
    QTest::newRow("never ran") << -1 << true << true;
}

void TestRunReportItem::writtenFileOfTheOutcome()
{
    QFETCH(std::int32_t, execResult);
    QFETCH(bool, selectFails);
    QFETCH(bool, known);
    Run r;
    r.runtime.defaultScript.execResult = execResult;
    r.runtime.defaultScript.execCode = "R";
    r.runtime.defaultScript.selectFails = selectFails;
    // 'N' is only used when selection is scripted to fail.
    r.runtime.defaultScript.selectErrorCode = "N";
    ReportItem item = salesItem();
    r.run(item);
    QCOMPARE(r.outcome.outputFile.has_value(), known);
    if (known)
        QCOMPARE(*r.outcome.outputFile, QString());
}

// The tests need no application object, so none is created.
QTEST_APPLESS_MAIN(TestRunReportItem)
#include "tst_runreportitem.moc"
