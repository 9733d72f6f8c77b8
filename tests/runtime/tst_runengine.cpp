#include "appsettings.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runengine.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "runview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <new>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// Records the window side of a run.
class RecordingView final : public RunView
{
public:
    QStringList events;
    void setBusy(bool busy) override { events.append(busy ? u"busy"_s : u"idle"_s); }
    void SwitchRun_Cancel() override { events.append(u"switch"_s); }
    void EnableControls() override { events.append(u"enable"_s); }
    void focusReportList() override { events.append(u"focus"_s); }
    std::function<void()> onItemStarting;
    void itemStarting(int, int) override
    {
        if (onItemStarting)
            onItemStarting();
    }
};

QString readLog(const QString &setPath)
{
    QFile file(LogFileName(setPath));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

const QString kItemLine =
    uR"(\d{1,2}/\d{1,2}/\d\d \d\d:\d\d [ap]m-\d\d:\d\d [ap]m \(\d+:\d\d:\d\d\) )"_s;

struct Fixture
{
    QTemporaryDir dir;
    AppSettings settings;
    test::RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access{runtime};
    RecordingView view;
    ReportSet set{settings, prompter};
    RunEngine engine{access, prompter, view, settings};
    QList<QStringList> started; // viewer starts: program and arguments
    int endKeys = 0;

    explicit Fixture(int items, const QString &setName = u"Daily.ovs"_s)
    {
        settings.LogViewer = u"viewer --tail"_s;
        for (int i = 0; i < items; ++i) {
            set.NewItem();
            ReportItem &item = set.item(i);
            item.RI_REPORT = u"R%1"_s.arg(i + 1);
            item.RI_LIBRARY = u"/lib/demo.toml"_s;
            item.Description = u"Item %1"_s.arg(i + 1);
        }
        set.FilePath = setName == u"Untitled.ovs"_s ? setName : dir.filePath(setName);
        set.Changed = false;
        ViewerLauncher launcher;
        launcher.findProgram = [](const QString &program) -> QString {
            return u"/usr/bin/"_s + program;
        };
        launcher.startDetached = [this](const QString &program, const QStringList &args, int *,
                                        qint64 *pid) {
            started.append(QStringList{program} + args);
            *pid = 4242;
            return true;
        };
        launcher.sendEndKey = [this](qint64 pid) { endKeys += pid == 4242 ? 1 : 100; };
        engine.setViewerLauncher(launcher);
        prompter.prompts.clear();
    }

    void failItem(const QByteArray &report, const QByteArray &message)
    {
        RecordingRuntime::Script script;
        script.execResult = 0;
        script.execCode = "R";
        script.execMessage = message;
        runtime.scripts.insert(report, script);
    }
};

} // namespace

class TestRunEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sixLineRecord_data();
    void sixLineRecord();
    void allSucceedAsksNothing();
    void itemsAddedDuringRun();
    void cancel_data();
    void cancel();
    void untitledSetWritesNothing();
    void emptySet();
    void singleRun();
    void preview();
    void cancelCountsTheItemsLeft();
    void setReplacedDuringTheRun();
    void runCommandsDuringARunAreRefused();
    void failureInsideACommand_data();
    void failureInsideACommand();
    void outOfMemoryEndsOnlyTheItem();
    void outputOverTheRunsOwnFiles_data();
    void outputOverTheRunsOwnFiles();
    void logThatCannotBeWritten_data();
    void logThatCannotBeWritten();
};

void TestRunEngine::sixLineRecord_data()
{
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("No: no viewer") << PromptAnswer::No;
    QTest::newRow("Yes: viewer on the log") << PromptAnswer::Yes;
}

// Three items, the second fails: empty line, "Set=", three item lines and one "!! " line
// right after the failed item's, appended as one record; then the question about the log.
void TestRunEngine::sixLineRecord()
{
    QFETCH(PromptAnswer, answer);
    Fixture f(3, u"Month.end.ovs"_s);
    f.failItem("R2", "Division by zero");
    QFile::remove(LogFileName(f.set.FilePath));
    // An earlier record stays in front.
    QVERIFY(LogMsg(f.set.FilePath, u"\r\nSet=earlier"_s).ok());
    f.prompter.script = {answer};

    const RunEngine::SetRunSummary summary = f.engine.RunReportSet(f.set);

    QVERIFY(summary.failed);
    QCOMPARE(summary.started, 3);
    const QString log = readLog(f.set.FilePath);
    QVERIFY(log.startsWith(u"\r\nSet=earlier\r\n"_s));
    const QStringList lines = log.mid(QString(u"\r\nSet=earlier\r\n"_s).size()).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 7); // six lines and the empty rest after the final CR LF
    QCOMPARE(lines.at(0), QString());
    QCOMPARE(lines.at(1), u"Set="_s + f.set.FilePath);
    QVERIFY(QRegularExpression(u"^"_s + kItemLine + u"Item 1 // "_s).match(lines.at(2)).hasMatch());
    QVERIFY(QRegularExpression(u"^"_s + kItemLine + u"Item 2 // "_s).match(lines.at(3)).hasMatch());
    QCOMPARE(lines.at(4), u"!! Report could not complete: Division by zero"_s);
    QVERIFY(QRegularExpression(u"^"_s + kItemLine + u"Item 3 // "_s).match(lines.at(5)).hasMatch());
    QCOMPARE(lines.at(6), QString());
    QVERIFY(f.set.FilePath.endsWith(u"Month.end.ovs"_s));
    QVERIFY(QFile::exists(f.dir.filePath(u"Month.log"_s)));

    QCOMPARE(f.prompter.texts(), QStringList{u"Errors occurred.\r\n\r\nView log file?"_s});
    QCOMPARE(f.prompter.prompts.at(0).icon, PromptIcon::Exclamation);
    QCOMPARE(f.prompter.prompts.at(0).buttons, PromptButtons::YesNo);
    if (answer == PromptAnswer::Yes) {
        QCOMPARE(f.started, QList<QStringList>{QStringList(
                                {u"/usr/bin/viewer"_s, u"--tail"_s, LogFileName(f.set.FilePath)})});
        QCOMPARE(f.endKeys, 2); // once by the viewer start, once more after it
    } else {
        QVERIFY(f.started.isEmpty());
        QCOMPARE(f.endKeys, 0);
    }
    QVERIFY(!f.engine.RunInProgress());
    QVERIFY(!f.set.Changed);
}

void TestRunEngine::allSucceedAsksNothing()
{
    Fixture f(2);
    bool inProgressDuringRun = false;
    f.runtime.onExec = [&](std::int32_t) { inProgressDuringRun = f.engine.RunInProgress(); };
    const auto summary = f.engine.RunReportSet(f.set);
    QVERIFY(!summary.failed);
    QVERIFY(inProgressDuringRun);
    QVERIFY(f.prompter.prompts.isEmpty());
    QCOMPARE(readLog(f.set.FilePath).count(u"\r\n"_s), 4);
    QCOMPARE(f.view.events, QStringList({u"busy"_s, u"switch"_s, u"enable"_s, u"focus"_s,
                                         u"switch"_s, u"enable"_s, u"idle"_s}));
}

// Commands stay usable while a report runs: adding items moves the storage under the item
// being run. The names the runtime hands back still reach the right item.
void TestRunEngine::itemsAddedDuringRun()
{
    Fixture f(2);
    f.runtime.scripts[QByteArrayLiteral("R1")].libraryBack = QByteArrayLiteral("/lib/moved.toml");
    f.runtime.onExec = [&](std::int32_t) {
        if (f.set.ItemCount < 40)
            for (int k = 0; k < 38; ++k)
                f.set.NewItem();
    };
    const auto summary = f.engine.RunReportSet(f.set);
    QVERIFY(!summary.failed);
    QCOMPARE(f.set.ItemCount, 40);
    QCOMPARE(f.set.item(0).RI_LIBRARY, u"/lib/moved.toml"_s);
    QCOMPARE(f.set.item(1).RI_LIBRARY, u"/lib/demo.toml"_s);
    QCOMPARE(f.set.item(0).Description, u"Item 1"_s);
}

void TestRunEngine::cancel_data()
{
    QTest::addColumn<int>("cancelDuring"); // item number from 1 whose run sees the click
    QTest::addColumn<int>("itemLines");
    QTest::addColumn<bool>("canceledLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("during the first") << 1 << 1 << true << u"Set canceled after 1 of 3 reports."_s;
    QTest::newRow("during the last") << 3 << 3 << false << u"Set canceled after 3 of 3 reports."_s;
}

void TestRunEngine::cancel()
{
    QFETCH(int, cancelDuring);
    QFETCH(int, itemLines);
    QFETCH(bool, canceledLine);
    QFETCH(QString, message);
    Fixture f(3);
    int execs = 0;
    f.runtime.onExec = [&](std::int32_t) {
        if (++execs == cancelDuring)
            f.engine.requestCancel();
    };
    const auto summary = f.engine.RunReportSet(f.set);
    QCOMPARE(execs, itemLines);
    QVERIFY(summary.canceled);
    QCOMPARE(f.prompter.texts(), QStringList{message});
    QCOMPARE(f.prompter.prompts.at(0).icon, PromptIcon::Information);
    const QStringList lines = readLog(f.set.FilePath).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 2 + itemLines + (canceledLine ? 1 : 0) + 1);
    QCOMPARE(lines.contains(u"!! Set canceled."_s), canceledLine);
    if (canceledLine)
        QCOMPARE(lines.at(lines.size() - 2), u"!! Set canceled."_s);
    QVERIFY(!f.engine.CancelRequested()); // cleared for the next run
}

void TestRunEngine::untitledSetWritesNothing()
{
    Fixture f(2, u"Untitled.ovs"_s);
    f.failItem("R1", "No data");
    const bool existedBefore = QFile::exists(LogFileName(f.set.FilePath));
    f.prompter.script = {PromptAnswer::Ok};
    const auto summary = f.engine.RunReportSet(f.set);
    QCOMPARE(QFile::exists(LogFileName(f.set.FilePath)), existedBefore);
    QCOMPARE(f.prompter.prompts.size(), 2);
    QCOMPARE(f.prompter.prompts.at(0).text,
             u"Errors occurred in set.\r\n\r\nLog entries are not made for Untitled.set.\r\n"
             "Click OK to view the log entry for this set."_s);
    QCOMPARE(f.prompter.prompts.at(0).buttons, PromptButtons::OkCancel);
    QCOMPARE(f.prompter.prompts.at(1).text, summary.record);
    QVERIFY(summary.record.startsWith(u"\r\nSet=Untitled.ovs\r\n"_s));
    QVERIFY(summary.record.contains(u"\r\n!! Report could not complete: No data\r\n"_s));
    QVERIFY(f.started.isEmpty());

    // A single run of the failing item: its error text under "Report Error", no log.
    f.prompter.prompts.clear();
    f.engine.RunSelectedReport(f.set, 0);
    QCOMPARE(QFile::exists(LogFileName(f.set.FilePath)), existedBefore);
    QCOMPARE(f.prompter.texts(), QStringList{u"Report could not complete: No data"_s});
    QCOMPARE(f.prompter.prompts.at(0).title, u"Report Error"_s);
    QCOMPARE(f.prompter.prompts.at(0).icon, PromptIcon::Exclamation);
}

void TestRunEngine::emptySet()
{
    Fixture f(0);
    f.engine.RunReportSet(f.set);
    QCOMPARE(f.prompter.texts(), QStringList{u"No reports to run"_s});
    QVERIFY(!QFile::exists(LogFileName(f.set.FilePath)));
    QVERIFY(f.runtime.calls.isEmpty());
    QCOMPARE(f.view.events.count(u"switch"_s), 2);
    QVERIFY(!f.engine.RunInProgress());
}

void TestRunEngine::singleRun()
{
    Fixture f(2);
    f.set.item(1).Printer = u"Office"_s;
    f.set.item(1).RI_PRINTER = 'P';
    f.runtime.defaultScript.libraryBack = "/elsewhere.toml";
    const ReportItem before = f.set.item(1);
    f.engine.RunSelectedReport(f.set, 1);
    QCOMPARE(f.runtime.args("setPrinter").at(1), QByteArray("?"));
    QCOMPARE(f.set.item(1), before);
    const QStringList lines = readLog(f.set.FilePath).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(1), u"Individual report from "_s + f.set.FilePath);
    QVERIFY(lines.at(2).contains(u") Item 2 // "_s));
    QVERIFY(f.prompter.prompts.isEmpty());

    f.engine.RunSelectedReport(f.set, -1);
    QCOMPARE(f.prompter.texts(), QStringList{u"No report selected"_s});
}

void TestRunEngine::preview()
{
    Fixture f(1);
    f.set.item(0).RI_PRINTER = 'C';
    f.set.item(0).RI_OUTFILE = u"/out/a.csv"_s;
    f.failItem("R1", "Nothing to show");
    f.engine.PreviewSelectedReport(f.set, 0);
    QCOMPARE(f.runtime.count("setOutputFile"), 0);
    QCOMPARE(f.runtime.args("setOutputDest").at(1), QByteArray("D"));
    QCOMPARE(f.set.item(0).RI_PRINTER, std::int16_t('C'));
    QVERIFY(!QFile::exists(LogFileName(f.set.FilePath)));
    QCOMPARE(f.prompter.texts(), QStringList{u"Report could not complete: Nothing to show"_s});
    QCOMPARE(f.prompter.prompts.at(0).icon, PromptIcon::Exclamation);
}

// Items deleted before their turn are not counted: never "5 of 2 reports".
void TestRunEngine::cancelCountsTheItemsLeft()
{
    Fixture f(4);
    f.runtime.onExec = [&](std::int32_t) {
        if (f.set.ItemCount == 4) {
            f.set.removeItem(3);
            f.set.removeItem(2);
            f.engine.requestCancel();
        }
    };
    const auto summary = f.engine.RunReportSet(f.set);
    QCOMPARE(summary.started, 1);
    QCOMPARE(summary.count, 2);
    QCOMPARE(f.prompter.texts(), QStringList{u"Set canceled after 1 of 2 reports."_s});
}

// A new set opened while the first item runs: the run ends there, and its record goes to
// the log of the set that ran.
void TestRunEngine::setReplacedDuringTheRun()
{
    Fixture f(3);
    const QString ranPath = f.set.FilePath;
    int execs = 0;
    f.runtime.onExec = [&](std::int32_t) {
        ++execs;
        f.set.NewSet();
        f.set.NewItem();
        f.set.item(0).Description = u"Other"_s;
    };
    const auto summary = f.engine.RunReportSet(f.set);
    QCOMPARE(execs, 1);
    QCOMPARE(summary.count, 1);
    QCOMPARE(f.set.item(0).Description, u"Other"_s);
    QCOMPARE(f.set.item(0).RI_REPORT, QString());
    const QStringList lines = readLog(ranPath).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(1), u"Set="_s + ranPath);
    QVERIFY(lines.at(2).contains(u") Item 1 // "_s));
    QVERIFY(!QFile::exists(LogFileName(f.set.FilePath)));
}

// The event loop turns while a report runs, and the run commands stay reachable: a second
// run inside the first is refused with a message, and the first one goes on.
void TestRunEngine::runCommandsDuringARunAreRefused()
{
    Fixture f(2);
    int execs = 0;
    f.runtime.onExec = [&](std::int32_t) {
        if (++execs > 1)
            return;
        f.engine.RunReportSet(f.set);
        f.engine.RunSelectedReport(f.set, 1);
        f.engine.PreviewSelectedReport(f.set, 1);
        QVERIFY(f.engine.RunInProgress());
    };
    const auto summary = f.engine.RunReportSet(f.set);
    QCOMPARE(execs, 2);
    QCOMPARE(summary.started, 2);
    QCOMPARE(f.prompter.texts(), QStringList(3, RunEngine::kBusyMessage));
    QCOMPARE(readLog(f.set.FilePath).count(u"Set="_s), 1);
    QVERIFY(!f.engine.busy());
    QCOMPARE(f.view.events.count(u"switch"_s), 2);

    // Afterwards the commands work again.
    f.prompter.prompts.clear();
    f.engine.PreviewSelectedReport(f.set, 0);
    QVERIFY(f.prompter.prompts.isEmpty());
    QCOMPARE(execs, 3);
}

void TestRunEngine::failureInsideACommand_data()
{
    QTest::addColumn<int>("command"); // 0 Run Set, 1 Run This Report, 2 Preview
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lastEvents");
    QTest::newRow("Run Set") << 0 << u"Error #1 - disk on fire"_s
                             << QStringList({u"switch"_s, u"enable"_s, u"idle"_s});
    QTest::newRow("Run This Report")
        << 1 << u"disk on fire"_s << QStringList({u"enable"_s, u"idle"_s});
    QTest::newRow("Preview") << 2 << u"disk on fire"_s << QStringList({u"idle"_s});
}

// An unexpected failure escaping a run is shown in the command's form, and the window is
// put back: Run Set shown, Cancel hidden, enabling and pointer restored, no run in progress.
void TestRunEngine::failureInsideACommand()
{
    QFETCH(int, command);
    QFETCH(QString, message);
    QFETCH(QStringList, lastEvents);
    Fixture f(2);
    f.runtime.onExec = [](std::int32_t) { throw std::runtime_error("disk on fire"); };
    if (command == 0)
        f.engine.RunReportSet(f.set);
    else if (command == 1)
        f.engine.RunSelectedReport(f.set, 0);
    else
        f.engine.PreviewSelectedReport(f.set, 0);
    QCOMPARE(f.prompter.texts(), QStringList{message});
    QCOMPARE(f.view.events.mid(f.view.events.size() - lastEvents.size()), lastEvents);
    QCOMPARE(f.view.events.count(u"switch"_s), command == 0 ? 2 : 0);
    QVERIFY(!f.engine.RunInProgress());
    QVERIFY(!f.engine.busy());
    QVERIFY(!f.engine.CancelRequested());
    QCOMPARE(f.access.runningReportHandle(), 0);
}

// Memory that runs out while an item runs fails that item; the set goes on and its record
// is written, with the failure under the item's line.
void TestRunEngine::outOfMemoryEndsOnlyTheItem()
{
    Fixture f(3);
    int calls = 0;
    f.runtime.onExec = [&calls](std::int32_t) {
        if (++calls == 2)
            throw std::bad_alloc();
    };

    const RunEngine::SetRunSummary summary = f.engine.RunReportSet(f.set);

    QVERIFY(summary.failed);
    QCOMPARE(summary.started, 3);
    QCOMPARE(calls, 3);
    const QStringList lines = readLog(f.set.FilePath).split(u"\r\n"_s);
    QCOMPARE(lines.size(), 7);
    QVERIFY(QRegularExpression(u"^"_s + kItemLine + u"Item 2 // "_s).match(lines.at(3)).hasMatch());
    QCOMPARE(lines.at(4), u"!! Error #7 - Out of memory"_s);
    QVERIFY(QRegularExpression(u"^"_s + kItemLine + u"Item 3 // "_s).match(lines.at(5)).hasMatch());
    QCOMPARE(f.prompter.texts(), QStringList({u"Error #7 - Out of memory"_s,
                                              u"Errors occurred.\r\n\r\nView log file?"_s}));
    QCOMPARE(f.access.runningReportHandle(), 0);
}

void TestRunEngine::outputOverTheRunsOwnFiles_data()
{
    QTest::addColumn<char>("destination");
    QTest::addColumn<QString>("outputFile"); // SET and LOG stand for the set file and its log
    QTest::addColumn<QString>("refusedAs");  // empty: the report runs
    QTest::newRow("the set file") << 'C' << u"SET"_s << u"the set file"_s;
    QTest::newRow("the log") << 'X' << u"LOG"_s << u"the set's log"_s;
    QTest::newRow("a link to the set file") << 'T' << u"link.csv"_s << u"the set file"_s;
    QTest::newRow("the log by a relative name") << 'R' << u"./Daily.log"_s << u"the set's log"_s;
    QTest::newRow("the set file through ..") << 'W' << u"sub/../Daily.ovs"_s << u"the set file"_s;
    QTest::newRow("another file") << 'C' << u"out.csv"_s << QString();
    QTest::newRow("printer: no file written") << 'P' << u"SET"_s << QString();
}

// A report never overwrites the set that runs it or that set's log; the runtime cannot
// know either of them, so the program refuses before the report runs.
void TestRunEngine::outputOverTheRunsOwnFiles()
{
    QFETCH(char, destination);
    QFETCH(QString, outputFile);
    QFETCH(QString, refusedAs);
    Fixture f(1);
    QVERIFY(QDir(f.dir.path()).mkdir(u"sub"_s));
    QFile setFile(f.set.FilePath);
    QVERIFY(setFile.open(QIODevice::WriteOnly));
    setFile.write("FileVersion::Version 1.1 SQL\r\n");
    setFile.close();
    QVERIFY(LogMsg(f.set.FilePath, u"\r\nSet=earlier"_s).ok());
    QVERIFY(QFile::link(f.set.FilePath, f.dir.filePath(u"link.csv"_s)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f.dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

    QString target = outputFile;
    if (outputFile == u"SET"_s)
        target = f.set.FilePath;
    else if (outputFile == u"LOG"_s)
        target = LogFileName(f.set.FilePath);
    f.set.item(0).RI_PRINTER = destination;
    f.set.item(0).RI_OUTFILE = target;
    const auto summary = f.engine.RunReportSet(f.set);

    const QString log = readLog(f.set.FilePath);
    if (refusedAs.isEmpty()) {
        QVERIFY(!summary.failed);
        QCOMPARE(f.runtime.count("execRuntime"), 1);
        return;
    }
    QVERIFY(summary.failed);
    QCOMPARE(f.runtime.count("execRuntime"), 0);
    QCOMPARE(f.runtime.count("endReport"), 1);
    const QString path =
        refusedAs == u"the set file"_s ? f.set.FilePath : LogFileName(f.set.FilePath);
    const QString expected = u"!! Report could not complete: Output file "_s + target +
                             u" would overwrite "_s + refusedAs + u' ' + path + u"\r\n"_s;
    QVERIFY2(log.contains(expected), qPrintable(log));
    QVERIFY(log.startsWith(u"\r\nSet=earlier\r\n"_s));
}

void TestRunEngine::logThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a folder where the log would be") << u"folder"_s;
    QTest::newRow("a folder the user cannot write") << u"read-only"_s;
    QTest::newRow("a link where the log would be") << u"link"_s;
}

// A set opened from a folder the user cannot write still runs: the run says so once, before
// the first item, and afterwards neither reports the failed append again nor offers to show
// the log it never wrote, although an item failed.
void TestRunEngine::logThatCannotBeWritten()
{
    QFETCH(QString, blocker);
    Fixture f(2);
    f.failItem("R2", "Division by zero");
    const QString log = LogFileName(f.set.FilePath);
    if (blocker == u"folder"_s) {
        QVERIFY(QDir().mkdir(log));
    } else if (blocker == u"link"_s) {
        QVERIFY(QFile::link(f.dir.filePath(u"elsewhere.log"_s), log));
    } else {
        if (::geteuid() == 0)
            QSKIP("root writes any folder");
        QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto restore = qScopeGuard([&f] {
        QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    qsizetype promptsBeforeFirstItem = -1;
    f.view.onItemStarting = [&] {
        if (promptsBeforeFirstItem < 0)
            promptsBeforeFirstItem = f.prompter.prompts.size();
    };

    const RunEngine::SetRunSummary summary = f.engine.RunReportSet(f.set);

    QCOMPARE(summary.started, 2);
    QVERIFY(summary.failed);
    QVERIFY(summary.logFailed);
    QCOMPARE(promptsBeforeFirstItem, 1);
    QCOMPARE(f.prompter.prompts.size(), 1);
    const QString text = f.prompter.texts().at(0);
    QVERIFY2(text.startsWith(u"The log "_s + log + u" cannot be written: "_s), qPrintable(text));
    QVERIFY(text.endsWith(u"The reports run, but this run is not logged."_s));
    QVERIFY(f.started.isEmpty());
    QVERIFY(!QFileInfo(log).isFile());
}

QTEST_GUILESS_MAIN(TestRunEngine)
#include "tst_runengine.moc"
