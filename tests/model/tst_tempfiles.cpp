// The temporary files of saves: private while they are written, given the right mode when
// they take the set's place, and cleared away when a save that died left one behind.
#include "appsettings.h"
#include "recordingprompter.h"
#include "reportset.h"
#include "tempfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orv;
using namespace Qt::StringLiterals;

namespace {

const char kSaveArgument[] = "--save-past-size-limit";

// The child: saves a set too big for the file size limit, so that the kernel kills it
// (SIGXFSZ) half-way through writing the temporary file, as kill -9 would at that moment.
int saveUntilKilled(const QString &path, rlim_t limit)
{
    AppSettings settings;
    test::RecordingPrompter prompter;
    ReportSet set(settings, prompter);
    for (int i = 0; i < 2000; ++i) {
        if (!set.NewItem())
            return 3;
        set.item(i).RI_REPORT = u"Report "_s + QString::number(i);
        set.item(i).Password = u"secret"_s;
    }
    const struct rlimit noCore
    {
        0, 0
    };
    const struct rlimit cap
    {
        limit, limit
    };
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &cap) != 0)
        return 3;
    std::signal(SIGXFSZ, SIG_DFL);
    set.SaveSet(path);
    return 0; // not reached while the limit holds
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(native(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool exists(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(native(path).constData(), &st) == 0;
}

// Sets the last write of `path` (not of what a link names) `seconds` back.
bool age(const QString &path, int seconds)
{
    const time_t then = ::time(nullptr) - seconds;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({u"ORV*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestTempFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void removeStaleTempFiles_data();
    void removeStaleTempFiles();
    void killedSaveLeavesOnlyAPrivateLeftover();
    void savedSetMode_data();
    void savedSetMode();

private:
    AppSettings m_settings;
    test::RecordingPrompter m_prompter;
};

void TestTempFiles::init()
{
    m_prompter.prompts.clear();
}

void TestTempFiles::removeStaleTempFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, folder, link (to an old private file), hardlink
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::newRow("leftover over an hour old")
        << u"ORVa1B2c3"_s << u"file"_s << 0600 << 3700 << true;
    QTest::newRow("a day old") << u"ORVzzzzzz"_s << u"file"_s << 0600 << 86400 << true;
    QTest::newRow("under an hour: maybe at work")
        << u"ORVa1B2c3"_s << u"file"_s << 0600 << 3400 << false;
    QTest::newRow("readable by others: not ours")
        << u"ORVa1B2c3"_s << u"file"_s << 0644 << 3700 << false;
    QTest::newRow("five characters") << u"ORVa1B2c"_s << u"file"_s << 0600 << 3700 << false;
    QTest::newRow("seven characters") << u"ORVa1B2c3d"_s << u"file"_s << 0600 << 3700 << false;
    QTest::newRow("not letters or digits") << u"ORVa1-2.3"_s << u"file"_s << 0600 << 3700 << false;
    QTest::newRow("other prefix") << u"orva1B2c3"_s << u"file"_s << 0600 << 3700 << false;
    QTest::newRow("folder") << u"ORVa1B2c3"_s << u"folder"_s << 0700 << 3700 << false;
    QTest::newRow("symbolic link") << u"ORVa1B2c3"_s << u"link"_s << 0600 << 3700 << false;
    QTest::newRow("second name of a file")
        << u"ORVa1B2c3"_s << u"hardlink"_s << 0600 << 3700 << false;
}

void TestTempFiles::removeStaleTempFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString other = dir.filePath(u"ORVother"_s); // the file a link names
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"file") {
        writeBytes(path, "FileVersion::Version 1.1 SQL\r\n");
    } else {
        writeBytes(other, "FileVersion::Version 1.1 SQL\r\n");
        QCOMPARE(::chmod(native(other).constData(), 0600), 0);
        QVERIFY(age(other, 86400));
        if (kind == u"link")
            QCOMPARE(::symlink("ORVother", native(path).constData()), 0);
        else
            QCOMPARE(::link(native(other).constData(), native(path).constData()), 0);
    }
    if (kind != u"link")
        QCOMPARE(::chmod(native(path).constData(), mode_t(mode)), 0);
    QVERIFY(age(path, ageSeconds));

    QCOMPARE(orv::removeStaleTempFiles(dir.path()), removed ? 1 : 0);
    QCOMPARE(exists(path), !removed);
    if (kind == u"link" || kind == u"hardlink")
        QVERIFY(exists(other));
}

// The save that dies half-way leaves the set as it was and a temporary file that only its
// owner can read; opening the set clears it away once it is an hour old.
void TestTempFiles::killedSaveLeavesOnlyAPrivateLeftover()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"killed.ovs"_s);
    {
        ReportSet set(m_settings, m_prompter);
        QVERIFY(set.NewItem());
        set.item(0).RI_REPORT = u"Kept"_s;
        QVERIFY(set.SaveSet(path));
    }
    QCOMPARE(::chmod(native(path).constData(), 0644), 0);
    const QByteArray before = readBytes(path);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kSaveArgument), path, u"65536"_s});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readBytes(path), before);
    const QStringList left = leftovers(dir.path());
    QCOMPARE(left.size(), 1);
    const QString leftover = dir.filePath(left.at(0));
    QCOMPARE(QFileInfo(leftover).size(), 65536);
    QCOMPARE(modeOf(leftover), mode_t(0600));

    // Under an hour old it may be another program's save at work, and stays.
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.OpenReportSet(path, u"killed.ovs"_s));
    QCOMPARE(leftovers(dir.path()), left);

    set.SetFile.close();
    QVERIFY(age(leftover, 3700));
    QVERIFY(set.OpenReportSet(path, u"killed.ovs"_s));
    QCOMPARE(leftovers(dir.path()), QStringList());
    QCOMPARE(set.ItemCount, 1);
    QCOMPARE(set.item(0).RI_REPORT, u"Kept"_s);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestTempFiles::savedSetMode_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no file there yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    QTest::newRow("replaced set keeps its mode") << 0640 << 022 << 0640;
    QTest::newRow("private set stays private") << 0600 << 022 << 0600;
    QTest::newRow("new set under umask 022") << -1 << 022 << 0644;
    QTest::newRow("new set under umask 077") << -1 << 077 << 0600;
}

// The temporary file is 0600 while it is written; the set it becomes is not.
void TestTempFiles::savedSetMode()
{
    QFETCH(int, existingMode);
    QFETCH(int, umask);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"mode.ovs"_s);
    if (existingMode >= 0) {
        writeBytes(path, "old");
        QCOMPARE(::chmod(native(path).constData(), mode_t(existingMode)), 0);
    }
    const mode_t previous = ::umask(mode_t(umask));
    ReportSet set(m_settings, m_prompter);
    QVERIFY(set.NewItem());
    const bool saved = set.SaveSet(path);
    ::umask(previous);
    QVERIFY(saved);
    QCOMPARE(modeOf(path), mode_t(expected));
    QCOMPARE(leftovers(dir.path()), QStringList());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kSaveArgument) == 0)
        return saveUntilKilled(QString::fromLocal8Bit(argv[2]), rlim_t(std::atoll(argv[3])));
    TestTempFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempfiles.moc"
