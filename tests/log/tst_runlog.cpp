/*
 * Tests the run log kept beside each set. They cover the log's name taken from the set path,
 * records appended with CR LF, and purges that keep only the newest whole lines. For purges they
 * check the threshold and its question, large logs read in blocks, failures, and logs replaced by
 * links or pipes. Several tests start the LOGAPPENDER helper as a separate process. Through it
 * they check records from concurrent writers and from full disks, and a purge killed mid-copy;
 * wholeRecords then proves no record was torn. Opening the log in a viewer is tested through the
 * ViewerLauncher hooks, faked or real. All tests share the temporary folder m_dir, each under its
 * own file names, except those that plant files and use folders of their own.
 */
#include "appsettings.h"
#include "logprompts.h"
#include "logpurgehook.h"
#include "recordingprompter.h"
#include "reportset.h"
#include "runlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// QVERIFY in a void helper returns only from the helper; the failure is still recorded for the
// running test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A file that cannot be opened, including a missing one, reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks that `log` holds only whole records of the appender, and counts them per tag.
QMap<QString, int> wholeRecords(const QByteArray &log, bool *ok)
{
    // Per tag, the number of the last record seen in file order; the "count" key totals all whole
    // records.
    QMap<QString, int> last;
    *ok = true;
    // LogMsg ends each record with CR LF, so after splitting at LF each record is six pieces.
    // These are "\r", "BEGIN tag n\r", three body lines and "END tag n\r". The final LF leaves one
    // empty piece at the end.
    const QList<QByteArray> lines = log.split('\n');
    int i = 0;
    // A purged log may begin inside a record: skip to its first record start.
    while (i < lines.size() && lines.at(i) != "\r")
        ++i;
    // Steps over one six-line record at a time. A record cut short at the end never enters the
    // loop and is caught by the check after it.
    for (; i + 5 < lines.size(); i += 6) {
        const QRegularExpression begin(u"^BEGIN (\\w+) (\\d+)\r$"_s);
        const auto m = begin.match(QString::fromUtf8(lines.at(i + 1)));
        if (lines.at(i) != "\r" || !m.hasMatch()) {
            *ok = false;
            return last;
        }
        const QString id = m.captured(1) + u' ' + m.captured(2);
        for (int b = 2; b <= 4; ++b) {
            if (!lines.at(i + b).startsWith(QByteArray("body " + id.toUtf8() + ' ')))
                *ok = false;
        }
        if (lines.at(i + 5) != QByteArray("END " + id.toUtf8() + '\r'))
            *ok = false;
        last[m.captured(1)] = m.captured(2).toInt();
        ++last[u"count"_s];
    }
    // After the last whole record exactly the empty piece after the final LF must remain. With one
    // record the split gives 7 pieces and i ends at 6, which is size - 1; a trailing partial
    // record leaves more.
    if (i != lines.size() - 1 || !lines.last().isEmpty())
        *ok = false;
    return last;
}

struct Run
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray err;
};

// A process still running after 60 seconds gives exitCode -1 and crashed false.
Run runAppender(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LOGAPPENDER), arguments);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}

// One record as the appender writes it.
QByteArray appenderRecord(const QString &tag, int n)
{
    // Includes the CR LF that LogMsg adds. For tag F and number 0 the parts are 11 + 3 × 51 + 11
    // bytes, 175 in all.
    const QByteArray id = tag.toUtf8() + ' ' + QByteArray::number(n);
    QByteArray record = "\r\nBEGIN " + id;
    for (int line = 0; line < 3; ++line)
        record += "\r\nbody " + id + ' ' + QByteArray(40, 'x');
    return record + "\r\nEND " + id + "\r\n";
}

QStringList leftovers(const QString &folder)
{
    // The purge's temporary files, matched by the ORV prefix, hidden ones included.
    return QDir(folder).entryList({u"ORV*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Only the permission bits. lstat reports on a link itself, and a missing path gives 0.
    return st.st_mode & 07777;
}

// Sets the last write of `path` `seconds` back.
bool age(const QString &path, int seconds)
{
    // Both the access and the modification time are moved back. AT_SYMLINK_NOFOLLOW changes a link
    // itself rather than its target.
    const struct timespec then[2] = {{::time(nullptr) - seconds, 0},
                                     {::time(nullptr) - seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), then, AT_SYMLINK_NOFOLLOW) ==
           0;
}

} // namespace

class TestRunLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logFileName_data();
    void logFileName();
    void logMsgAppendsWithCrLf();
    void purgeThreshold_data();
    void purgeThreshold();
    void purgeDeclinedLeavesFileAlone();
    void purgeKeepsWholeNewestLines_data();
    void purgeKeepsWholeNewestLines();
    void purgeStreamsLargeLog();
    void purgeFailureIsReported();
    void twoProcessesAppend();
    void purgeWhileAnotherProcessAppends();
    void openLogFile_data();
    void openLogFile();
    void endKeyWaitsForTheViewersWindow();
    void failedViewerFallsBackToOwnWindow_data();
    void failedViewerFallsBackToOwnWindow();
    void purgeOnOpen_data();
    void purgeOnOpen();
    void recordIsWrittenWholeOrNotAtAll_data();
    void recordIsWrittenWholeOrNotAtAll();
    void logThatIsNoPlainFileIsRefused_data();
    void logThatIsNoPlainFileIsRefused();
    void killedPurgeLeavesOnlyAPrivateLeftover();

private:
    QTemporaryDir m_dir;
};

void TestRunLog::logFileName_data()
{
    QTest::addColumn<QString>("setPath");
    QTest::addColumn<QString>("logPath");
    QTest::newRow("plain") << u"/sets/Daily.ovs"_s << u"/sets/Daily.log"_s;
    // The name is cut at its first dot, so "Month.end" becomes "Month". Dots in folder names are
    // left alone, as the last row shows.
    QTest::newRow("cut at the first dot") << u"/sets/Month.end.ovs"_s << u"/sets/Month.log"_s;
    // A set path without a folder still gives a log path that starts with "/".
    QTest::newRow("untitled") << u"Untitled.ovs"_s << u"/Untitled.log"_s;
    QTest::newRow("no dot") << u"/sets/Weekly"_s << u"/sets/Weekly.log"_s;
    QTest::newRow("dot in a folder")
        << u"/my sets/v1.2/Daily.ovs"_s << u"/my sets/v1.2/Daily.log"_s;
}

void TestRunLog::logFileName()
{
    QFETCH(QString, setPath);
    QFETCH(QString, logPath);
    QCOMPARE(LogFileName(setPath), logPath);
}

void TestRunLog::logMsgAppendsWithCrLf()
{
    const QString set = m_dir.filePath(u"Append.ovs"_s);
    // Clears any log left by an earlier run, so the comparison sees only these two records.
    QFile::remove(LogFileName(set));
    QVERIFY(LogMsg(set, u"\r\nSet=a"_s).ok());
    QVERIFY(LogMsg(set, u"\r\nSet=b \u00e9"_s).ok());
    // Each message gets CR LF appended, and é is written as UTF-8.
    QCOMPARE(readFile(LogFileName(set)), QByteArray("\r\nSet=a\r\n\r\nSet=b \xc3\xa9\r\n"));
    // A set whose folder does not exist gets no log; LogMsg does not create the folder.
    const LogResult missingFolder = LogMsg(m_dir.filePath(u"nowhere/Set.ovs"_s), u"x"_s);
    QVERIFY(!missingFolder.ok());
}

void TestRunLog::purgeThreshold_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("purged");
    // A log is purged when its size reaches the limit: 1000 bytes against a limit of 1000 purges,
    // 999 does not.
    QTest::newRow("exactly the limit") << 1000 << true;
    QTest::newRow("one byte below") << 999 << false;
}

void TestRunLog::purgeThreshold()
{
    QFETCH(int, size);
    QFETCH(bool, purged);
    const QString path = m_dir.filePath(u"threshold.log"_s);
    QByteArray content;
    while (content.size() < size)
        content += "0123456789012345678\r\n"; // 21 bytes a line
    content.truncate(size);
    writeFile(path, content);
    test::RecordingPrompter prompter;
    prompter.script = {PromptAnswer::Yes};
    // The question text shows the limit of 1000 and the target of 500. The last argument asks for
    // confirmation, which the script answers with Yes.
    const PurgeOutcome outcome = PurgeTextFile(path, 1000, 500, prompter, true);
    QCOMPARE(outcome, purged ? PurgeOutcome::Purged : PurgeOutcome::NotNeeded);
    QCOMPARE(prompter.prompts.size(), purged ? 1 : 0);
    if (purged) {
        QCOMPARE(prompter.prompts.at(0).text, u"Purge "_s + path + u" from 1000 to 500 bytes?"_s);
        QCOMPARE(prompter.prompts.at(0).title, u"File Purge"_s);
        QCOMPARE(prompter.prompts.at(0).icon, PromptIcon::Question);
        QCOMPARE(prompter.prompts.at(0).buttons, PromptButtons::YesNo);
        QVERIFY(readFile(path).size() <= 500);
    } else {
        QCOMPARE(readFile(path), content);
    }
}

void TestRunLog::purgeDeclinedLeavesFileAlone()
{
    const QString path = m_dir.filePath(u"declined.log"_s);
    QByteArray content;
    for (int i = 0; i < 100; ++i)
        content += "line " + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    content += "no line end";
    writeFile(path, content);
    const QFile::Permissions before = QFile::permissions(path);
    test::RecordingPrompter prompter;
    prompter.script = {PromptAnswer::No};
    QCOMPARE(PurgeTextFile(path, 10, 5, prompter, true), PurgeOutcome::Declined);
    QCOMPARE(readFile(path), content);
    QCOMPARE(QFile::permissions(path), before);
    // Nothing was left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({u"ORV*"_s}, QDir::Files), QStringList());
}

void TestRunLog::purgeKeepsWholeNewestLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("kept");
    // Byte numbers count from 1: the reading starts at byte L - target.
    QTest::newRow("cut inside a line")
        << QByteArray("aaaa\r\nbbbb\r\ncccc\r\n") << 7 << QByteArray("cccc\r\n");
    // 18 bytes and target 6: reading starts at byte 12, the LF that ends bbbb, so cccc, starting
    // at byte 13, is kept whole.
    QTest::newRow("cut on a line end: the next line is whole")
        << QByteArray("aaaa\r\nbbbb\r\ncccc\r\n") << 6 << QByteArray("cccc\r\n");
    QTest::newRow("cut just before a line end")
        << QByteArray("aaaa\r\nbbbb\r\ncccc\r\n") << 13 << QByteArray("bbbb\r\ncccc\r\n");
    // 14 bytes and target 5: reading starts at byte 9, inside bbbb. The unfinished last line is
    // kept and given a CR LF.
    QTest::newRow("last line without a line end")
        << QByteArray("aaaa\r\nbbbb\r\ncc") << 5 << QByteArray("cc\r\n");
    // Lines that end in a bare LF come out ending in CR LF.
    QTest::newRow("bare LF lines")
        << QByteArray("aaaa\nbbbb\ncccc\n") << 8 << QByteArray("cccc\r\n");
    // Only LF ends a line; a lone CR stays inside the line it is in.
    QTest::newRow("CR inside a line stays")
        << QByteArray("aaaa\r\nb\rbb\r\ncc\r\n") << 10 << QByteArray("b\rbb\r\ncc\r\n");
    // With no LF after the reading start, no whole line remains and the file becomes empty.
    QTest::newRow("no line end after the cut")
        << QByteArray("aaaaaaaaaaaaaaaa") << 5 << QByteArray();
}

void TestRunLog::purgeKeepsWholeNewestLines()
{
    QFETCH(QByteArray, content);
    QFETCH(int, target);
    QFETCH(QByteArray, kept);
    const QString path = m_dir.filePath(u"kept.log"_s);
    writeFile(path, content);
    test::RecordingPrompter prompter;
    // The limit equals the file size, so the purge is due. Without confirmation no question is
    // asked.
    QCOMPARE(PurgeTextFile(path, content.size(), target, prompter, false), PurgeOutcome::Purged);
    QVERIFY(prompter.prompts.isEmpty());
    QCOMPARE(readFile(path), kept);
}

// Several read blocks, lines of every length, CR LF pairs split across block ends.
void TestRunLog::purgeStreamsLargeLog()
{
    const QString path = m_dir.filePath(u"large.log"_s);
    QByteArray content;
    QList<qsizetype> lineStarts;
    // Line lengths vary with i % 97 until the log passes 600 KiB, so line ends fall at every
    // offset within a read block.
    for (int i = 0; content.size() < 600 * 1024; ++i) {
        lineStarts.append(content.size());
        content += "record " + QByteArray::number(i) + ' ' + QByteArray(i % 97, 'y') + "\r\n";
    }
    writeFile(path, content);
    const qsizetype target = 300 * 1024 + 17;
    test::RecordingPrompter prompter;
    QCOMPARE(PurgeTextFile(path, 1000, target, prompter, false), PurgeOutcome::Purged);
    const QByteArray result = readFile(path);
    // The newest whole lines that start after the cut point, unchanged.
    const qsizetype cut = content.size() - target - 1;
    qsizetype firstKept = -1;
    for (qsizetype start : lineStarts) {
        if (start > cut) {
            firstKept = start;
            break;
        }
    }
    QCOMPARE(result.size(), content.size() - firstKept);
    QVERIFY(result == content.mid(firstKept));
}

void TestRunLog::purgeFailureIsReported()
{
    // A folder where no temporary file can be made (as root every folder is writable;
    // a file name under a non-folder fails for everyone).
    const QString path = m_dir.filePath(u"readonly/x.log"_s);
    QVERIFY(QDir(m_dir.path()).mkpath(u"readonly"_s));
    writeFile(path, QByteArray(100, 'z') + "\r\n" + QByteArray(100, 'z') + "\r\n");
    // Read and search only, so no temporary file can be made beside the log. Permissions are put
    // back before any check, so the folder can still be removed.
    QFile::setPermissions(m_dir.filePath(u"readonly"_s), QFile::ReadOwner | QFile::ExeOwner);
    test::RecordingPrompter prompter;
    const PurgeOutcome outcome = PurgeTextFile(path, 10, 50, prompter, false);
    QFile::setPermissions(m_dir.filePath(u"readonly"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (outcome == PurgeOutcome::Purged)
        QSKIP("running with privileges that ignore folder permissions");
    QCOMPARE(outcome, PurgeOutcome::Failed);
    QCOMPARE(prompter.prompts.size(), 1);
    QVERIFY(prompter.prompts.at(0).text.startsWith(u"Error in Purge Text File.\r\r"_s));
    QCOMPARE(prompter.prompts.at(0).title, u"Orvanta"_s);
    // The log keeps its 204 bytes: two lines of 100 bytes plus CR LF each.
    QCOMPARE(readFile(path).size(), 204);
}

void TestRunLog::twoProcessesAppend()
{
    const QString set = m_dir.filePath(u"Shared.ovs"_s);
    QFile::remove(LogFileName(set));
    const QString appender = QStringLiteral(LOGAPPENDER);
    QProcess a;
    QProcess b;
    // Both processes start before either is waited for, so their appends overlap. 800 whole
    // records mean no record was interleaved with another or lost.
    a.start(appender, {set, u"A"_s, u"400"_s});
    b.start(appender, {set, u"B"_s, u"400"_s});
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    bool ok = false;
    const QMap<QString, int> records = wholeRecords(readFile(LogFileName(set)), &ok);
    QVERIFY(ok);
    QCOMPARE(records.value(u"count"_s), 800);
}

// A purge that runs while another process appends loses no record written after the
// purge began, and leaves only whole records behind.
void TestRunLog::purgeWhileAnotherProcessAppends()
{
    const QString set = m_dir.filePath(u"Busy.ovs"_s);
    const QString log = LogFileName(set);
    QFile::remove(log);
    QProcess writer;
    writer.start(QStringLiteral(LOGAPPENDER), {set, u"W"_s, u"1500"_s});
    QVERIFY(writer.waitForStarted());
    test::RecordingPrompter prompter;
    int purges = 0;
    while (writer.state() != QProcess::NotRunning) {
        // A limit of 20000 and a target of 10000, repeated for as long as the writer runs. Each
        // record is about 175 bytes, so purges come often.
        if (PurgeTextFile(log, 20000, 10000, prompter, false) == PurgeOutcome::Purged)
            ++purges;
        // Waits up to 5 ms, pacing the loop between purges.
        writer.waitForFinished(5);
    }
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(prompter.prompts.isEmpty());
    bool ok = false;
    const QMap<QString, int> records = wholeRecords(readFile(log), &ok);
    QVERIFY(ok);
    // Records are numbered from 0, so 1499 is the last of the 1500. The record written last
    // survives every purge.
    QCOMPARE(records.value(u"W"_s), 1499); // the newest record is there
    qInfo("purges during the appending: %d", purges);
}

void TestRunLog::openLogFile_data()
{
    QTest::addColumn<QString>("setName");
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QStringList>("started"); // program and arguments; the log path is %LOG
    QTest::addColumn<QString>("message");     // %LOG for the log path
    QTest::addColumn<bool>("ownWindow");      // the program's own log window is offered

    // The set name holds blanks, a semicolon and $HOME. The expected start shows the log path
    // passed unchanged as one argument.
    QTest::newRow("path with blanks and shell characters stays one argument")
        << u"My Sets; rm -rf $HOME.ovs"_s << true << u"viewer"_s << false
        << QStringList{u"/bin/viewer"_s, u"%LOG"_s} << QString() << false;
    // Quotes group words, and the program is resolved through findProgram to /bin/my viewer.
    QTest::newRow("viewer setting split by shell rules")
        << u"Daily.ovs"_s << true << u"\"my viewer\" -a \"b c\""_s << false
        << QStringList{u"/bin/my viewer"_s, u"-a"_s, u"b c"_s, u"%LOG"_s} << QString() << false;
    QTest::newRow("log missing") << u"Never.ovs"_s << false << u"viewer"_s << false << QStringList()
                                 << u"Log file %LOG not found."_s << false;
    QTest::newRow("viewer not found")
        << u"Daily.ovs"_s << true << u"missing-viewer"_s << false << QStringList()
        << u"Unable to open \r%LOG with \rmissing-viewer."_s << false;
    // A blank setting finds no program; the message shows the setting as it was given, blanks
    // included.
    QTest::newRow("empty viewer setting")
        << u"Daily.ovs"_s << true << u"  "_s << false << QStringList()
        << u"Unable to open \r%LOG with \r  ."_s << false;
    // A failed start is reported with the system's text for EACCES, "Permission denied".
    QTest::newRow("viewer fails to start")
        << u"Daily.ovs"_s << true << u"viewer"_s << true << QStringList()
        << u"Permission denied in OpenLogFile"_s << false;
    // Without a viewer the log shows in the program's own window instead of a message.
    QTest::newRow("viewer not found, own window") << u"Daily.ovs"_s << true << u"missing-viewer"_s
                                                  << false << QStringList() << QString() << true;
    QTest::newRow("viewer fails to start, own window")
        << u"Daily.ovs"_s << true << u"viewer"_s << true << QStringList() << QString() << true;
    // A missing log is reported even when an own window is offered; the fallback is not used.
    QTest::newRow("log missing, own window not opened")
        << u"Never.ovs"_s << false << u"viewer"_s << false << QStringList()
        << u"Log file %LOG not found."_s << true;
}

void TestRunLog::openLogFile()
{
    QFETCH(QString, setName);
    QFETCH(bool, logExists);
    QFETCH(QString, viewer);
    QFETCH(bool, startFails);
    QFETCH(QStringList, started);
    QFETCH(QString, message);
    QFETCH(bool, ownWindow);

    const QString set = m_dir.filePath(setName);
    const QString log = LogFileName(set);
    QFile::remove(log);
    if (logExists)
        writeFile(log, "\r\nSet=x\r\n");
    QList<QStringList> starts;
    QList<qint64> endKeys; // the viewer process each key went to
    QStringList shownInOwnWindow;
    ViewerLauncher launcher;
    if (ownWindow)
        launcher.showFallback = [&](const QString &path) {
            shownInOwnWindow.append(path);
            return true;
        };
    // The fake finds every program except names starting with "missing", which come back empty.
    launcher.findProgram = [](const QString &program) -> QString {
        return program.startsWith(u"missing"_s) ? QString() : u"/bin/"_s + program;
    };
    // The fake start either fails with EACCES or records the command and hands back process 4242.
    launcher.startDetached = [&](const QString &program, const QStringList &args, int *errorNumber,
                                 qint64 *pid) {
        if (startFails) {
            *errorNumber = EACCES;
            return false;
        }
        starts.append(QStringList{program} + args);
        *pid = 4242;
        return true;
    };
    launcher.sendEndKey = [&](qint64 pid) { endKeys.append(pid); };
    test::RecordingPrompter prompter;
    qint64 viewerPid = 0;
    const bool result = OpenLogFile(set, viewer, prompter, launcher, &viewerPid);

    // OpenLogFile returns true only when a viewer was started. Showing the log in the own window
    // still counts as false.
    QCOMPARE(result, !started.isEmpty());
    started.replaceInStrings(u"%LOG"_s, log);
    QCOMPARE(starts, started.isEmpty() ? QList<QStringList>() : QList<QStringList>{started});
    // The key goes to the viewer that was started, never to whatever window is active.
    QCOMPARE(endKeys, started.isEmpty() ? QList<qint64>() : QList<qint64>{4242});
    QCOMPARE(viewerPid, started.isEmpty() ? 0 : 4242);
    // The own window is used only when it was offered, the log exists and no viewer started.
    const bool fallback = ownWindow && started.isEmpty() && logExists;
    QCOMPARE(shownInOwnWindow, fallback ? QStringList{log} : QStringList());
    if (message.isEmpty()) {
        QVERIFY(prompter.prompts.isEmpty());
    } else {
        QCOMPARE(prompter.texts(), QStringList{QString(message).replace(u"%LOG"_s, log)});
        QCOMPARE(prompter.prompts.at(0).title, u"Orvanta"_s);
    }
}

void TestRunLog::failedViewerFallsBackToOwnWindow_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<bool>("ownWindow");
    // xdg-open without a program for text files ends with status 3 and shows nothing.
    QTest::newRow("ends with a failure") << u"sh -c 'exit 3'"_s << true;
    QTest::newRow("killed by a signal") << u"sh -c 'kill -9 $$'"_s << true;
    QTest::newRow("ends well") << u"true"_s << false;
}

// The real launcher: the viewer is our child, reaped when it ends (no defunct process), and
// one that fails hands the log to the program's own window.
void TestRunLog::failedViewerFallsBackToOwnWindow()
{
    QFETCH(QString, viewer);
    QFETCH(bool, ownWindow);
    const QString set = m_dir.filePath(u"Viewed.ovs"_s);
    const QString log = LogFileName(set);
    writeFile(log, "\r\nSet=x\r\n");
    // Real program lookup and start. The end key is switched off, and the fallback is replaced
    // with a recorder.
    ViewerLauncher launcher = ViewerLauncher::system();
    launcher.sendEndKey = {};
    QStringList shown;
    launcher.showFallback = [&shown](const QString &path) {
        shown.append(path);
        return true;
    };
    test::RecordingPrompter prompter;
    qint64 pid = 0;
    QVERIFY(OpenLogFile(set, viewer, prompter, launcher, &pid));
    QVERIFY(pid > 0);
    // Reaped: a defunct child would still answer signal 0.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0 && errno == ESRCH, 5000);
    // Waits until the fallback shows for a failed viewer. The later check after 300 ms proves it
    // showed once only, and that a viewer that ends well never triggers it.
    QTRY_COMPARE(shown, ownWindow ? QStringList{log} : QStringList());
    QTest::qWait(300);
    QCOMPARE(shown, ownWindow ? QStringList{log} : QStringList());
    QVERIFY(prompter.prompts.isEmpty());
}

// The key is sent only to a visible window of the viewer's own process, found within a time
// limit; a viewer whose window never comes gets no key, and no other window ever does.
void TestRunLog::endKeyWaitsForTheViewersWindow()
{
    // The whole command runs under timeout with the 10-second limit, so a window that never
    // appears ends the search without sending a key.
    const QStringList command = endKeyCommand(u"/usr/bin/xdotool"_s, 4242, 10);
    QCOMPARE(command.mid(0, 3), QStringList({u"timeout"_s, u"10"_s, u"/usr/bin/xdotool"_s}));
    const qsizetype search = command.indexOf(u"search"_s);
    const qsizetype key = command.indexOf(u"key"_s);
    QVERIFY(search > 0 && key > search);
    const QStringList lookup = command.mid(search, key - search);
    // --sync makes the search wait for a window, and --pid limits it to windows of the started
    // viewer.
    QVERIFY(lookup.contains(u"--sync"_s));
    QCOMPARE(lookup.at(lookup.indexOf(u"--pid"_s) + 1), u"4242"_s);
    // The found window is activated before the key goes out.
    QCOMPARE(command.mid(key - 3, 3), QStringList({u"windowactivate"_s, u"--sync"_s, u"%1"_s}));
    QCOMPARE(command.constLast(), u"ctrl+End"_s);
}

void TestRunLog::purgeOnOpen_data()
{
    QTest::addColumn<int>("autoPurge");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("purged");
    QTest::newRow("off") << 0 << true << PromptAnswer::Yes << false << false;
    QTest::newRow("on, answered Yes") << 1 << true << PromptAnswer::Yes << true << true;
    QTest::newRow("on, answered No") << 1 << true << PromptAnswer::No << true << false;
    QTest::newRow("on, without asking") << 1 << false << PromptAnswer::No << false << true;
}

// The purge runs when a set is opened, before the set file is read.
void TestRunLog::purgeOnOpen()
{
    QFETCH(int, autoPurge);
    QFETCH(bool, confirm);
    QFETCH(PromptAnswer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, purged);
    const QString setPath = m_dir.filePath(u"Opened.ovs"_s);
    // A current-format set with one item, so the open succeeds and ItemCount can be checked.
    writeFile(setPath, "FileVersion::Version 1.1 SQL\r\nDisplayInstructions::N\r\n"
                       "- - - - 1 - - - -\r\nRI_REPORT::Sales\r\nSetEnd");
    QByteArray log;
    for (int i = 0; i < 50; ++i)
        log += "log line " + QByteArray::number(i) + "\r\n";
    writeFile(LogFileName(setPath), log);

    AppSettings settings;
    settings.AutoPurgeLog = std::int16_t(autoPurge);
    // The limit is the log's own size, so the purge is due, as purgeThreshold shows for a size
    // equal to the limit.
    settings.AutoPurgeLimit = int(log.size());
    settings.AutoPurgeDownTo = 100;
    test::RecordingPrompter prompter;
    prompter.script = {answer};
    ReportSet set(settings, prompter);
    // Hooks the purge into opening the set; `confirm` decides whether the question is asked.
    attachLogPurge(set, confirm);
    QVERIFY(set.OpenReportSet(setPath, u"Opened.ovs"_s));
    QCOMPARE(set.ItemCount, std::int16_t(1));
    QCOMPARE(prompter.prompts.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(prompter.prompts.at(0).text.startsWith(u"Purge "_s + LogFileName(setPath)));
    const QByteArray after = readFile(LogFileName(setPath));
    // A changed log means it was purged. It is then at most 100 bytes and the tail of the old log.
    QCOMPARE(after != log, purged);
    if (purged)
        QVERIFY(after.size() <= 100 && log.endsWith(after));
}

void TestRunLog::recordIsWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("room"); // bytes the file may still grow by
    QTest::addColumn<bool>("written");
    // 175 bytes for tag F, so the rows give room of 0, 87, 174 and 175 bytes.
    const int record = int(appenderRecord(u"F"_s, 0).size());
    QTest::newRow("no room at all") << 0 << false;
    QTest::newRow("room for half the record") << record / 2 << false;
    QTest::newRow("one byte short") << record - 1 << false;
    QTest::newRow("room for exactly the record") << record << true;
}

// A full disk (here the file size limit, which acts the same on the write) leaves the log
// as it was and says so; the next record starts on a line of its own.
void TestRunLog::recordIsWrittenWholeOrNotAtAll()
{
    QFETCH(int, room);
    QFETCH(bool, written);
    const QString set = m_dir.filePath(u"Full.ovs"_s);
    const QString log = LogFileName(set);
    const QByteArray earlier = appenderRecord(u"E"_s, 0);
    writeFile(log, earlier);

    // The file-size cap lets the log grow by `room` bytes at most, so a record needing more must
    // leave the log as it was.
    const Run full =
        runAppender({u"--fsize"_s, QString::number(earlier.size() + room), set, u"F"_s, u"1"_s});
    QVERIFY(!full.crashed);
    QCOMPARE(full.exitCode, written ? 0 : 1);
    if (!written) {
        QCOMPARE(readFile(log), earlier);
        QVERIFY2(full.err.startsWith(
                     (u"The record could not be written to the log "_s + log + u": "_s).toUtf8()),
                 full.err.constData());
    }

    // The next record, written without a cap, must follow the earlier content directly. This shows
    // no part of a refused record stayed in the file.
    const Run next = runAppender({set, u"N"_s, u"1"_s});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(readFile(log), earlier + (written ? appenderRecord(u"F"_s, 0) : QByteArray()) +
                                appenderRecord(u"N"_s, 0));
}

void TestRunLog::logThatIsNoPlainFileIsRefused_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("why");
    QTest::newRow("symbolic link")
        << false << u"it is a symbolic link, and the log is never written through one."_s;
    QTest::newRow("named pipe") << true << u"it is not a regular file."_s;
}

// Neither the record nor the purge goes through a link planted in the log's place, and a
// pipe there does not hang the run.
void TestRunLog::logThatIsNoPlainFileIsRefused()
{
    QFETCH(bool, pipe);
    QFETCH(QString, why);
    // A folder of its own, so the planted link or pipe never reaches m_dir.
    QTemporaryDir dir;
    const QString set = dir.filePath(u"Planted.ovs"_s);
    const QString log = LogFileName(set);
    const QString victim = dir.filePath(u"victim.txt"_s);
    QByteArray content;
    for (int i = 0; i < 40; ++i)
        content += "precious line " + QByteArray::number(i) + "\r\n";
    writeFile(victim, content);
    // Either a named pipe or a relative symbolic link to victim.txt takes the log's place.
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(u"victim.txt"_s, log));

    // The refusal message ends with the reason for this kind of file, and the victim's content
    // stays as it was.
    const LogResult result = LogMsg(set, u"\r\nSet="_s + set);
    QCOMPARE(logPrompt(*result.failure).text,
             u"The record could not be written to the log "_s + log + u": "_s + why);
    QCOMPARE(readFile(victim), content);

    test::RecordingPrompter prompter;
    // A limit of 100 against a victim of several hundred bytes. The purge is due if the link were
    // followed, yet the victim must not change.
    const PurgeOutcome purge = PurgeTextFile(log, 100, 50, prompter, false);
    QCOMPARE(readFile(victim), content);
    if (pipe) {
        QCOMPARE(purge, PurgeOutcome::NotNeeded);
        QVERIFY(prompter.prompts.isEmpty());
        return;
    }
    QCOMPARE(purge, PurgeOutcome::Failed);
    QCOMPARE(prompter.texts(), QStringList{u"Error in Purge Text File.\r\r"_s + log +
                                           u" is a symbolic link; a log is never replaced "
                                           "through one."_s});
    // The link is still in place and still points at the victim; it was not replaced.
    QCOMPARE(QFileInfo(log).symLinkTarget(), victim);
    // A purge that is not due says nothing.
    prompter.prompts.clear();
    // A limit just above the victim's size makes the purge not due, and then the link is not
    // reported.
    QCOMPARE(PurgeTextFile(log, content.size() + 1, 50, prompter, false), PurgeOutcome::NotNeeded);
    QVERIFY(prompter.prompts.isEmpty());
}

// A purge killed while it copies leaves a temporary file that only its owner can read,
// and the next purge of that log clears it away once it is an hour old.
void TestRunLog::killedPurgeLeavesOnlyAPrivateLeftover()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"Killed.log"_s);
    QByteArray content;
    // About 200 KiB of log, with permissions 0644 that a purge must keep.
    for (int i = 0; content.size() < 200 * 1024; ++i)
        content += "run " + QByteArray::number(i) + " with a password-free line\r\n";
    writeFile(log, content);
    QVERIFY(QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther));

    // The helper purges under a 64 KiB file cap that kills it on reaching the cap, so it dies
    // while copying. The log stays unchanged, and exactly one leftover is there, 65536 bytes long
    // and readable only by its owner.
    const Run killed = runAppender(
        {u"--fsize"_s, u"65536"_s, u"--fsize-kills"_s, u"--purge"_s, log, u"1000"_s, u"150000"_s});
    QVERIFY(killed.crashed);
    QCOMPARE(readFile(log), content);
    const QStringList left = leftovers(dir.path());
    QCOMPARE(left.size(), 1);
    const QString leftover = dir.filePath(left.at(0));
    QCOMPARE(QFileInfo(leftover).size(), 65536);
    QCOMPARE(modeOf(leftover), mode_t(0600));

    // Not yet an hour old: it might be another purge's file, at work.
    test::RecordingPrompter prompter;
    // A fresh leftover is left alone while the purge still succeeds, and the replaced log keeps
    // mode 0644.
    QCOMPARE(PurgeTextFile(log, 1000, 150000, prompter, false), PurgeOutcome::Purged);
    QCOMPARE(leftovers(dir.path()), left);
    QCOMPARE(modeOf(log), mode_t(0644));

    // The full content makes the purge due again. Moving the leftover's time back 3700 seconds
    // makes it over an hour old, and the purge removes it.
    writeFile(log, content);
    QVERIFY(age(leftover, 3700));
    QCOMPARE(PurgeTextFile(log, 1000, 150000, prompter, false), PurgeOutcome::Purged);
    QCOMPARE(leftovers(dir.path()), QStringList());
    QVERIFY(prompter.prompts.isEmpty());
}

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
