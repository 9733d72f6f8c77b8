// orvanta-run --schedule and --scheduled end to end: the built runner writes a schedule for a
// set at a long path with blanks and umlauts, the timer's drop-in and the systemctl line,
// refuses what a unit could not run, and runs the scheduled set from the schedule's folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The runner and runtime come from the build's binary folder; the examples folder beside it holds
// the demo set and database that the long-path test copies.
const QString kRunner = QStringLiteral(ORVANTA_BINDIR "/orvanta-run");
const QString kRuntime = QStringLiteral(ORVANTA_BINDIR "/libttrpt.so");
const QString kDemoDir = QStringLiteral(ORVANTA_BINDIR "/../examples");

// exitCode stays -1 when the runner was given up on or ended by a signal, so any check for a real
// exit code fails.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// HOME is `home` and XDG_CONFIG_HOME is its config folder, so schedules and systemd files land in
// the temporary folder. The working folder is `folder`, which --schedule records as the schedule's
// Folder.
Result runner(const QStringList &arguments, const QString &home, const QString &folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANTA_RUNTIME"_s, kRuntime);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"HOME"_s, home);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(kRunner, arguments);
    Result r;
    // After two minutes the empty Result is returned, with exit code -1 and no output.
    if (!process.waitForFinished(120000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// An empty string for a file that cannot be opened, so a missing file fails the checks on its
// content.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A folder path of `length` characters below `root`, with blanks and umlauts in every part.
QString longFolder(const QString &root, int length)
{
    QString path = root;
    // Parts are appended until the path is at least `length` long, then cut to exactly `length`,
    // so the last part may end mid-name; each umlaut counts as one QChar.
    for (int i = 0; path.size() < length; ++i)
        path += u"/Berichte für Jörg %1 ä"_s.arg(i);
    return path.left(length);
}

} // namespace

class TestSchedule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longPathScheduledAndRun();
    void refused_data();
    void refused();
    void version();
};

void TestSchedule::longPathScheduledAndRun()
{
    if (!QFileInfo::exists(kDemoDir + u"/demo.sqlite"_s))
        QSKIP("the demo database is not built");
    QTemporaryDir home;
    // The set's name "/demo.ovs" adds 9 characters, making the set's path exactly 290 characters
    // long, as the check below requires.
    const QString folder = longFolder(home.path(), 290 - 9);
    QVERIFY(QDir().mkpath(folder));
    const QString set = folder + u"/demo.ovs"_s;
    QVERIFY(set.size() >= 290);
    QVERIFY(QFile::copy(kDemoDir + u"/demo.ovs"_s, set));
    const QString work = home.filePath(u"work"_s);
    QVERIFY(QDir().mkpath(work));

    // The runner runs in `work`, and the schedule records that as its Folder; the --json pair is
    // kept as Argument lines for the scheduled run.
    const Result scheduled = runner({u"--schedule"_s, u"nightly-demo"_s, set, u"--at"_s,
                                     u"Mon..Fri 06:30"_s, u"--json"_s, u"results.json"_s},
                                    home.path(), work);
    QVERIFY2(scheduled.exitCode == 0, qPrintable(scheduled.err));
    QVERIFY2(scheduled.out.contains(
                 u"\n  systemctl --user enable --now orvanta-schedule@nightly-demo.timer\n"_s),
             qPrintable(scheduled.out));
    const QString config = home.filePath(u"config"_s);
    const QStringList conf =
        readText(config + u"/orvanta/schedules/nightly-demo.conf"_s).split(u'\n');
    QVERIFY(conf.contains(u"Set="_s + set));
    QVERIFY(conf.contains(u"Folder="_s + work));
    QVERIFY(conf.contains(u"At=Mon..Fri 06:30"_s));
    QCOMPARE(conf.filter(u"Argument="_s),
             QStringList({u"Argument=--json"_s, u"Argument=results.json"_s}));
    const QString dropIn =
        readText(config + u"/systemd/user/orvanta-schedule@nightly-demo.timer.d/schedule.conf"_s);
    // The empty OnCalendar= first clears any time the timer template sets, so only this schedule's
    // time applies.
    QVERIFY2(dropIn.contains(u"[Timer]\nOnCalendar=\nOnCalendar=Mon..Fri 06:30\n"_s),
             qPrintable(dropIn));

    // Run as the unit runs it: from the home folder; the schedule's folder holds the results.
    const Result run = runner({u"--scheduled"_s, u"nightly-demo"_s}, home.path(), home.path());
    // 1: the demo's item that asks for its destination needs a person.
    QVERIFY2(run.exitCode == 1, qPrintable(run.err));
    // results.json was given relative, so it must land in the recorded Folder `work`, not in the
    // home folder the run started from.
    QVERIFY(readText(work + u"/results.json"_s).contains(u"\"summary\""_s));
    // The log is written beside the set, in the long folder.
    QVERIFY(!readText(folder + u"/demo.log"_s).isEmpty());
}

void TestSchedule::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString set = u"SET"_s;
    // SET is replaced in refused() by an empty set file that exists, so only the named fault
    // refuses the schedule.
    QTest::newRow("no time") << QStringList{u"n"_s, set} << u"give NAME SET.ovs --at WHEN"_s;
    QTest::newRow("a name with a slash")
        << QStringList{u"a/b"_s, set, u"--at"_s, u"daily"_s} << u"the name \"a/b\""_s;
    QTest::newRow("a name starting with -")
        << QStringList{u"-x"_s, set, u"--at"_s, u"daily"_s} << u"the name \"-x\""_s;
    QTest::newRow("a name with an umlaut")
        << QStringList{u"bücher"_s, set, u"--at"_s, u"daily"_s} << u"the name"_s;
    QTest::newRow("no such set") << QStringList{u"n"_s, u"missing.ovs"_s, u"--at"_s, u"daily"_s}
                                 << u"no set file"_s;
    QTest::newRow("an option a run does not take")
        << QStringList{u"n"_s, set, u"--at"_s, u"daily"_s, u"--check"_s, u"x"_s}
        << u"not --check."_s;
    QTest::newRow("a time with a line break")
        << QStringList{u"n"_s, set, u"--at"_s, u"daily\nOnCalendar=hourly"_s} << u"--at needs"_s;
    // The row is added only when systemd-analyze is found on PATH.
    if (!QStandardPaths::findExecutable(u"systemd-analyze"_s).isEmpty())
        QTest::newRow("a time systemd cannot read")
            << QStringList{u"n"_s, set, u"--at"_s, u"Someday 25:99"_s} << u"cannot read the time"_s;
}

// Nothing is written when the schedule could not be run by its unit.
void TestSchedule::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir home;
    const QString set = home.filePath(u"set.ovs"_s);
    QFile file(set);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // replaceInStrings swaps the placeholder in every argument; "missing.ovs" does not contain it
    // and stays a set that is not there.
    arguments.replaceInStrings(u"SET"_s, set);
    const Result r = runner(QStringList{u"--schedule"_s} + arguments, home.path(), home.path());
    // Exit code 2 is a refusal, and no config folder may have been created.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(home.filePath(u"config"_s)));
}

void TestSchedule::version()
{
    QTemporaryDir home;
    const Result r = runner({u"--version"_s}, home.path(), home.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"orvanta-run " ORVANTA_VERSION "\n"_s);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
