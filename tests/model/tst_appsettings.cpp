/*
 * Qt Test cases for reading and writing the application settings in an INI store, for moving a
 * file to the front of the recent list, and for building recent-file menu captions. Each store
 * test deletes the INI file in a temporary directory and may seed it through a scoped QSettings.
 * It then reads the file with loadSettings, passing a RecordingPrompter that captures any message
 * shown. The data-driven cases pair a _data function that fills rows with a function that fetches
 * the columns and compares.
 */
#include "appsettings.h"
#include "recentfiles.h"
#include "recordingprompter.h"
#include "settingsprompts.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace Qt::StringLiterals;

class TestAppSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsAndTheFirstExitWritesEveryKey();
    void storedValuesAndBlankViewer();
    void recentFilesStopAtTheFirstGap();
    void notANumberStopsTheReading();
    void updateFileListArray_data();
    void updateFileListArray();
    void recentFileCaptions_data();
    void recentFileCaptions();

private:
    // Every test uses this same path inside m_dir, so each one removes the file first to keep
    // earlier tests from leaking values.
    QString storePath() const { return m_dir.filePath(QStringLiteral("OrvantaS32.ini")); }
    QTemporaryDir m_dir;
};

void TestAppSettings::defaultsAndTheFirstExitWritesEveryKey()
{
    QFile::remove(storePath());
    QSettings store(storePath(), QSettings::IniFormat);
    test::RecordingPrompter prompter;
    AppSettings s;
    loadSettings(s, store, prompter);
    // An empty store is not an error: no prompt is raised and every field takes its default.
    QVERIFY(prompter.prompts.isEmpty());
    QCOMPARE(s.ReportSetPath, QString());
    QCOMPARE(s.LibraryPath, QString());
    QCOMPARE(s.ExportPath, QString());
    QCOMPARE(s.DefaultDataSource, QString());
    QCOMPARE(s.LogViewer, QStringLiteral("xdg-open"));
    QCOMPARE(s.AutoPurgeLog, 0);
    QCOMPARE(s.AutoPurgeLimit, 30000);
    QCOMPARE(s.AutoPurgeDownTo, 15000);
    QCOMPARE(s.WindowState, 0);
    QCOMPARE(s.RecentFiles, QStringList());

    // save writes every key even when it holds a default, and numbers land as text, as the check
    // on "30000" below shows.
    s.save(store);
    QSettings written(storePath(), QSettings::IniFormat);
    const QStringList keys = written.allKeys();
    for (const char *key :
         {"File Settings/Report Set Path", "File Settings/Library Path",
          "File Settings/Export Path", "File Settings/Default Data Source",
          "File Settings/Log Viewer", "File Settings/AutoPurgeLog", "File Settings/AutoPurgeLimit",
          "File Settings/AutoPurgeDownTo", "Display/WindowState"})
        QVERIFY2(keys.contains(QLatin1StringView(key)), key);
    QCOMPARE(written.value(QStringLiteral("File Settings/AutoPurgeLimit")).toString(),
             QStringLiteral("30000"));
}

void TestAppSettings::storedValuesAndBlankViewer()
{
    QFile::remove(storePath());
    {
        // The enclosing braces destroy this QSettings before the read below, so the seeded values
        // are on disk first.
        QSettings store(storePath(), QSettings::IniFormat);
        // The comma must survive the INI round trip as part of one string value.
        store.setValue(QStringLiteral("File Settings/Report Set Path"),
                       QStringLiteral("/home/u/Sets, old"));
        // A viewer made only of spaces counts as blank and is replaced by the default, as the
        // check on LogViewer expects.
        store.setValue(QStringLiteral("File Settings/Log Viewer"), QStringLiteral("   "));
        store.setValue(QStringLiteral("File Settings/AutoPurgeLog"), QStringLiteral("1"));
        store.setValue(QStringLiteral("File Settings/AutoPurgeLimit"), QStringLiteral("500"));
        store.setValue(QStringLiteral("Display/WindowState"), QStringLiteral("2"));
    }
    QSettings store(storePath(), QSettings::IniFormat);
    test::RecordingPrompter prompter;
    AppSettings s;
    loadSettings(s, store, prompter);
    QVERIFY(prompter.prompts.isEmpty());
    QCOMPARE(s.ReportSetPath, QStringLiteral("/home/u/Sets, old"));
    QCOMPARE(s.LogViewer, QStringLiteral("xdg-open"));
    QCOMPARE(s.AutoPurgeLog, 1);
    QCOMPARE(s.AutoPurgeLimit, 500);
    // A key absent from the store keeps its default even when its neighbours are overridden.
    QCOMPARE(s.AutoPurgeDownTo, 15000);
    QCOMPARE(s.WindowState, 2);
}

void TestAppSettings::recentFilesStopAtTheFirstGap()
{
    QFile::remove(storePath());
    {
        QSettings store(storePath(), QSettings::IniFormat);
        store.setValue(QStringLiteral("Recently Opened/1"), QStringLiteral("/a.ovs"));
        store.setValue(QStringLiteral("Recently Opened/2"), QStringLiteral("/b.ovs"));
        // Index 3 is left out on purpose to make a gap.
        store.setValue(QStringLiteral("Recently Opened/4"), QStringLiteral("/d.ovs"));
    }
    QSettings store(storePath(), QSettings::IniFormat);
    test::RecordingPrompter prompter;
    AppSettings s;
    loadSettings(s, store, prompter);
    // Reading stops at the first missing index, so "/d.ovs" at index 4 is never loaded.
    QCOMPARE(s.RecentFiles, (QStringList{QStringLiteral("/a.ovs"), QStringLiteral("/b.ovs")}));

    s.RecentFiles = {QStringLiteral("/c.ovs"), QStringLiteral("/a.ovs")};
    // Saving two entries rewrites keys 1 and 2 only; key 3 stays absent and the stale key 4 is not
    // removed.
    s.save(store);
    QSettings written(storePath(), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("Recently Opened/1")).toString(),
             QStringLiteral("/c.ovs"));
    QCOMPARE(written.value(QStringLiteral("Recently Opened/2")).toString(),
             QStringLiteral("/a.ovs"));
    QVERIFY(!written.contains(QStringLiteral("Recently Opened/3")));
    QCOMPARE(written.value(QStringLiteral("Recently Opened/4")).toString(),
             QStringLiteral("/d.ovs"));
}

void TestAppSettings::notANumberStopsTheReading()
{
    QFile::remove(storePath());
    {
        QSettings store(storePath(), QSettings::IniFormat);
        store.setValue(QStringLiteral("File Settings/Export Path"), QStringLiteral("/exports"));
        store.setValue(QStringLiteral("File Settings/AutoPurgeLog"), QStringLiteral("1"));
        // A non-numeric value where a number is expected triggers the failure this test checks.
        store.setValue(QStringLiteral("File Settings/AutoPurgeLimit"), QStringLiteral("lots"));
        store.setValue(QStringLiteral("Recently Opened/1"), QStringLiteral("/a.ovs"));
        store.setValue(QStringLiteral("Display/WindowState"), QStringLiteral("2"));
    }
    QSettings store(storePath(), QSettings::IniFormat);
    test::RecordingPrompter prompter;
    AppSettings s;
    loadSettings(s, store, prompter);
    // Exactly one prompt is raised, with no icon and the application title.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Type mismatch in GetInitialization")});
    QCOMPARE(prompter.prompts.at(0).icon, PromptIcon::None);
    QCOMPARE(prompter.prompts.at(0).title, QStringLiteral("Orvanta"));
    // Values read before the bad key are kept, while the bad key and everything after it come out
    // as zero or empty rather than their defaults: DownTo is 0 not 15000, and WindowState is 0
    // despite the stored 2.
    QCOMPARE(s.ExportPath, QStringLiteral("/exports"));
    QCOMPARE(s.AutoPurgeLog, 1);
    QCOMPARE(s.AutoPurgeLimit, 0);
    QCOMPARE(s.AutoPurgeDownTo, 0);
    QCOMPARE(s.RecentFiles, QStringList());
    QCOMPARE(s.WindowState, 0);
}

void TestAppSettings::updateFileListArray_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("fileSpec");
    QTest::addColumn<QStringList>("after");
    // Eight entries is the length at which a new file pushes the oldest one out.
    const QStringList eight = {u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s,
                               u"/5"_s, u"/6"_s, u"/7"_s, u"/8"_s};
    QTest::newRow("empty") << QStringList() << u"/a"_s << QStringList{u"/a"_s};
    // "/C" matches "/c" regardless of letter case; the old spelling is removed and the new one
    // goes to the front.
    QTest::newRow("moves up, letter case ignored")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/C"_s
        << QStringList{u"/C"_s, u"/a"_s, u"/b"_s, u"/d"_s};
    QTest::newRow("ninth drops the oldest")
        << eight << u"/9"_s
        << QStringList{u"/9"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s, u"/5"_s, u"/6"_s, u"/7"_s};
    QTest::newRow("seven grow to eight")
        << eight.mid(0, 7) << u"/9"_s
        << QStringList{u"/9"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s, u"/5"_s, u"/6"_s, u"/7"_s};
    // A stored list of ten keeps ten entries: the new file goes first and only the last, "/y",
    // drops off.
    QTest::newRow("a longer stored list keeps its length")
        << eight + QStringList{u"/x"_s, u"/y"_s} << u"/new"_s
        << QStringList{u"/new"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s,
                       u"/5"_s,   u"/6"_s, u"/7"_s, u"/8"_s, u"/x"_s};
    // An existing entry is moved to the front without dropping anything, so the nine entries stay
    // nine.
    QTest::newRow("existing entry of a long list")
        << eight + QStringList{u"/x"_s} << u"/5"_s
        << QStringList{u"/5"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s,
                       u"/6"_s, u"/7"_s, u"/8"_s, u"/x"_s};
}

void TestAppSettings::updateFileListArray()
{
    QFETCH(QStringList, before);
    QFETCH(QString, fileSpec);
    QFETCH(QStringList, after);
    // The list is changed in place, so the result is read back from before.
    UpdateFileListArray(before, fileSpec);
    QCOMPARE(before, after);
}

void TestAppSettings::recentFileCaptions_data()
{
    QTest::addColumn<QString>("setPath");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // The set folder is trimmed and matched without regard to case, and only the file name remains
    // after the folder prefix; index 1 yields the "&1 " mnemonic prefix.
    QTest::newRow("inside the set folder")
        << u" /home/u/Sets "_s << u"/HOME/u/sets/Daily.ovs"_s << u"&1 Daily.ovs"_s;
    QTest::newRow("elsewhere, short")
        << u"/home/u/Sets"_s << u"/archive/Weekly.ovs"_s << u"&1 /archive/Weekly.ovs"_s;
    // A long outside path keeps its first three characters, then "...", then the tail
    // "/Reports/Sets/Daily.ovs", while the short path above is shown whole.
    QTest::newRow("elsewhere, long")
        << u"/home/u/Sets"_s << u"/mnt/Program Files/Reports/Sets/Daily.ovs"_s
        << u"&1 /mn.../Reports/Sets/Daily.ovs"_s;
    // With no set folder, only the file name is shown, however deep the path.
    QTest::newRow("no set folder") << u""_s << u"/archive/deep/Weekly.ovs"_s << u"&1 Weekly.ovs"_s;
}

void TestAppSettings::recentFileCaptions()
{
    QFETCH(QString, setPath);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(recentFileCaption(1, path, setPath), caption);
}

// No GUI is needed, since the prompts are recorded rather than shown.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
