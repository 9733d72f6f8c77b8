// Two processes and one set file: the holder keeps the set, the second gets it read-only
// and cannot save over it.
#include "appsettings.h"
#include "recordingprompter.h"
#include "reportset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace orv;

namespace {

// main looks for this flag in argv[1] to run the test binary as the child that holds the set, not
// as the test.
const char kHoldArgument[] = "--hold-set";

// The child: opens the set (which takes the lock), says so, and holds it until its input
// closes.
int holdSet(const QString &path)
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    // The open's result is not checked here; the printed line reports whether the lock was taken,
    // and the parent fails unless it reads "held".
    set.OpenReportSet(path, QStringLiteral("held.ovs"));
    std::printf("%s\n", set.SetFile.isLocked() ? "held" : "not held");
    // Flushed at once because stdout is a pipe to the parent, which waits on this line before it
    // opens the set itself.
    std::fflush(stdout);
    char buffer[16];
    // Blocks until the parent closes the child's stdin, so the set stays open, and locked, for as
    // long as the parent needs.
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return 0;
}

// A file that cannot be opened reads as empty bytes rather than failing the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSetLock final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondProcessGetsTheSetReadOnly();
};

void TestSetLock::secondProcessGetsTheSetReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.ovs"));
    AppSettings settings;
    test::RecordingPrompter prompter;
    {
        // Kept in its own block so that this first ReportSet is gone before the holder starts.
        ReportSet first(settings, prompter);
        QVERIFY(first.NewItem());
        first.item(0).RI_REPORT = QStringLiteral("Held");
        QVERIFY(first.SaveSet(path));
    }
    // Kept to show later that the refused save left the file byte for byte as it was.
    const QByteArray original = readBytes(path);

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kHoldArgument), path});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    ReportSet second(settings, prompter);
    // The open still succeeds despite the lock, with exactly one information prompt.
    QVERIFY(second.OpenReportSet(path, QStringLiteral("held.ovs")));
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("This file is locked or currently open by another user.\r"
                                        "Opening read-only.")});
    QCOMPARE(prompter.prompts.at(0).icon, PromptIcon::Information);
    QVERIFY(second.ReadOnly);
    QCOMPARE(second.ItemCount, 1);
    QCOMPARE(second.item(0).RI_REPORT, QStringLiteral("Held"));
    QVERIFY(second.SetFile.isOpen());
    QVERIFY(!second.SetFile.isLocked());

    // Cleared so the next comparison sees only the save's prompt.
    prompter.prompts.clear();
    second.item(0).RI_REPORT = QStringLiteral("Changed");
    // Changed is set by hand because editing the item's field directly does not set it.
    second.Changed = true;
    QVERIFY(!second.SaveSet(path));
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral(
                 "Unable to open file. It may be read-only or in use by someone else.")});
    QCOMPARE(prompter.prompts.at(0).icon, PromptIcon::Information);
    QCOMPARE(readBytes(path), original);
    QVERIFY(second.Changed);
    QVERIFY(second.ReadOnly);
    // The refused save leaves the set closed and unsaved, with no ORV temporary file left in the
    // folder.
    QVERIFY(!second.SetFile.isOpen());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("ORV*")}, QDir::Files), QStringList());

    // Once the holder lets go, the same save goes through and takes the lock itself.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    prompter.prompts.clear();
    QVERIFY(second.SaveSet(path));
    QVERIFY(prompter.prompts.isEmpty());
    QVERIFY(!second.ReadOnly);
    QVERIFY(second.SetFile.isLocked());
    QVERIFY(readBytes(path).contains("RI_REPORT::Changed\r\n"));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Exactly three arguments with the flag select the child; any other command line runs the
    // tests.
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0)
        return holdSet(QString::fromLocal8Bit(argv[2]));
    TestSetLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setlock.moc"
