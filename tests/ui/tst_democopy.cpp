// Help -> Open the Demo: the copy of the demo in a folder of the user's own, and the command
// that makes and opens it.
#include "democopy.h"
#include "filecommands.h"
#include "filedialogs.h"
#include "uitestfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using namespace orv::test;

namespace {

class NoDialogs final : public FileDialogs
{
public:
    std::optional<FileDialogChoice> open(const FileDialogSpec &) override { return {}; }
    std::optional<FileDialogChoice> save(const FileDialogSpec &) override { return {}; }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A demo as the package installs it (library by absolute path, outputs by plain name), or
// as the build tree has it (outputs in output/ below the demo), plus one item whose output
// lies elsewhere and must stay there.
QString demoSet(const QString &folder, bool installed)
{
    const QString out = installed ? QString() : folder + u"/output/"_s;
    const QStringList lines = {
        u"FileVersion::Version 1.1 SQL"_s,
        u"Instructions::The demo set. Output goes to "_s +
            (installed ? u"the current folder."_s : folder + u"/output."_s),
        u"- - - - 1 - - - -"_s,
        u"RI_REPORT::Customer List"_s,
        u"RI_LIBRARY::"_s + folder + u"/demo.toml"_s,
        u"RI_OUTFILE::"_s + out + u"customers.txt"_s,
        u"RI_PRINTER::T"_s,
        u"- - - - 2 - - - -"_s,
        u"RI_REPORT::Monthly Sales"_s,
        u"RI_LIBRARY::"_s + folder + u"/demo.toml"_s,
        u"RI_OUTFILE::/srv/reports/sales.csv"_s,
        u"RI_PRINTER::C"_s,
        u"SetEnd"_s,
    };
    return lines.join(u"\r\n"_s);
}

bool makeDemo(const QString &folder, bool installed)
{
    return QDir().mkpath(folder) && writeFile(folder + u"/demo.toml"_s, "[[report]]\n") &&
           writeFile(folder + u"/demo.sqlite"_s, QByteArray("SQLite format 3\0\x01\xff", 18)) &&
           writeFile(folder + u"/demo.ovs"_s, demoSet(folder, installed).toUtf8());
}

} // namespace

class TestDemoCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyPointsIntoItself_data();
    void copyPointsIntoItself();
    void earlierCopy_data();
    void earlierCopy();
    void missingDemo();
    void demoRunsFromTheCopy();
};

void TestDemoCopy::copyPointsIntoItself_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("target");
    QTest::newRow("installed demo") << true << u"Orvanta demo"_s;
    QTest::newRow("build tree demo") << false << u"Orvanta demo"_s;
    QTest::newRow("blanks and umlauts") << true << u"Dokumente/Übersicht für Jörg/Orvanta demo"_s;
}

// The copy's set names the copy's library and writes its outputs into the copy; an output the
// demo names elsewhere stays where it was. The library and database are copied unchanged,
// the set keeps its CR LF lines, and the copy opens writable.
void TestDemoCopy::copyPointsIntoItself()
{
    QFETCH(bool, installed);
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString source = dir.filePath(u"share/orvanta/examples"_s);
    QVERIFY(makeDemo(source, installed));
    const QString copy = dir.filePath(target);
    DemoCopy demo(source, copy);
    QVERIFY(demo.hasDemo());
    QVERIFY(!demo.hasEarlierCopy());

    QCOMPARE(demo.make(), QString());

    QVERIFY(demo.hasEarlierCopy());
    QCOMPARE(demo.setPath(), copy + u"/demo.ovs"_s);
    for (const QString &name : {u"demo.toml"_s, u"demo.sqlite"_s})
        QCOMPARE(readFile(copy + u'/' + name), readFile(source + u'/' + name));
    const QString text = QString::fromUtf8(readFile(demo.setPath()));
    const QStringList lines = text.split(u"\r\n"_s);
    QCOMPARE(lines.size(), demoSet(source, installed).split(u"\r\n"_s).size());
    QVERIFY(!text.contains(source));
    QVERIFY(lines.contains(u"RI_LIBRARY::"_s + copy + u"/demo.toml"_s));
    const QString out = installed ? copy : copy + u"/output"_s;
    QVERIFY(lines.contains(u"RI_OUTFILE::"_s + out + u"/customers.txt"_s));
    QVERIFY(QFileInfo(out).isDir());
    QVERIFY(lines.contains(u"RI_OUTFILE::/srv/reports/sales.csv"_s));
    QVERIFY(lines.contains(u"Instructions::The demo set. Output goes to "_s + out + u'.'));
    QCOMPARE(QFileInfo(demo.setPath()).permissions() & QFileDevice::WriteOwner,
             QFileDevice::WriteOwner);

    WindowFixture f;
    NoDialogs dialogs;
    FileCommands(f.logic, dialogs).openTheDemo(demo);
    QCOMPARE(f.set.FilePath, demo.setPath());
    QVERIFY(!f.set.ReadOnly);
    QCOMPARE(f.set.ItemCount, 2);
    QCOMPARE(f.set.item(0).RI_LIBRARY, copy + u"/demo.toml"_s);
    QCOMPARE(f.prompter.texts(), QStringList{u"An earlier copy of the demo is in "_s + copy +
                                             u".\r\n\r\nReplace it with a fresh copy? No "
                                             "opens the earlier copy as it is."_s});
}

void TestDemoCopy::earlierCopy_data()
{
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes: a fresh copy") << PromptAnswer::Yes << true;
    QTest::newRow("no: the earlier copy as it is") << PromptAnswer::No << false;
    QTest::newRow("cancel: nothing") << PromptAnswer::Cancel << false;
}

// An earlier copy, changed by the user, is only replaced when the user says so; the copy
// that is open in the window is let go first, so that its set file can be replaced.
void TestDemoCopy::earlierCopy()
{
    QFETCH(PromptAnswer, answer);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString source = dir.filePath(u"examples"_s);
    QVERIFY(makeDemo(source, true));
    DemoCopy demo(source, dir.filePath(u"copy"_s));
    WindowFixture f;
    NoDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    files.openTheDemo(demo);
    QCOMPARE(f.set.FilePath, demo.setPath());
    QVERIFY(f.prompter.prompts.isEmpty());
    const QByteArray fresh = readFile(demo.setPath());
    const QByteArray edited = fresh + "\r\nDescription::mine";
    QVERIFY(writeFile(demo.setPath(), edited));
    const QString library = dir.filePath(u"copy/demo.toml"_s);
    QVERIFY(writeFile(library, "edited"));

    f.prompter.script = {answer};
    files.openTheDemo(demo);

    QCOMPARE(f.prompter.prompts.size(), 1);
    QCOMPARE(f.prompter.prompts.at(0).buttons, PromptButtons::YesNoCancel);
    QCOMPARE(f.prompter.prompts.at(0).defaultAnswer, PromptAnswer::No);
    QCOMPARE(readFile(demo.setPath()), replaced ? fresh : edited);
    QCOMPARE(readFile(library), replaced ? QByteArray("[[report]]\n") : QByteArray("edited"));
    // Cancel leaves the window as it was: the copy opened the first time.
    QCOMPARE(f.set.FilePath, demo.setPath());
    QCOMPARE(f.set.ReadOnly, false);
}

void TestDemoCopy::missingDemo()
{
    QTemporaryDir dir;
    DemoCopy demo(dir.filePath(u"nowhere"_s), dir.filePath(u"copy"_s));
    WindowFixture f;
    NoDialogs dialogs;
    FileCommands(f.logic, dialogs).openTheDemo(demo);
    QCOMPARE(f.prompter.texts(),
             QStringList{u"The demo is not installed: "_s + dir.filePath(u"nowhere"_s) +
                         u" holds no demo.ovs."_s});
    QVERIFY(!QFileInfo::exists(dir.filePath(u"copy"_s)));
    QCOMPARE(f.set.FilePath, u"Untitled.ovs"_s);
}

// The real demo, copied as Open the Demo copies it, runs from the copy with the runner:
// every output and the log land in the copy. ORVANTA_DEMO_SOURCE and ORVANTA_RUNNER point
// it at an installed demo and runner (the package check); by default the build tree's.
void TestDemoCopy::demoRunsFromTheCopy()
{
    const QString source =
        qEnvironmentVariable("ORVANTA_DEMO_SOURCE", QStringLiteral(ORVANTA_BUILD_DEMO));
    const QString runner =
        qEnvironmentVariable("ORVANTA_RUNNER", QStringLiteral(ORVANTA_BUILD_RUNNER));
    if (!QFileInfo::exists(runner) || !QFileInfo::exists(source + u"/demo.sqlite"_s)) {
        // Pointed at an installed system, a missing demo is a fault, not a reason to skip.
        QVERIFY2(!qEnvironmentVariableIsSet("ORVANTA_DEMO_SOURCE"), qPrintable(source));
        QSKIP("no runner or no demo database");
    }
    QTemporaryDir dir;
    DemoCopy demo(source, dir.filePath(u"Dokumente/Orvanta demo"_s));
    QCOMPARE(demo.make(), QString());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, dir.path());
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u".config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (qEnvironmentVariableIsSet("ORVANTA_RUNNER"))
        env.remove(u"ORVANTA_RUNTIME"_s);
    run.setProcessEnvironment(env);
    // Started from elsewhere: nothing may depend on the folder the runner starts in.
    run.setWorkingDirectory(dir.path());
    run.start(runner, {demo.setPath()});
    QVERIFY(run.waitForFinished(120000));
    // 1: the item that asks for its destination needs a person.
    QVERIFY2(run.exitCode() == 1, run.readAllStandardError().constData());
    const QString copy = demo.targetFolder();
    const QString out = QFileInfo::exists(copy + u"/output"_s) ? copy + u"/output"_s : copy;
    for (const QString &name :
         {u"customers.txt"_s, u"sales.csv"_s, u"orderlines.pdf"_s, u"products.dbf"_s,
          u"customers-merge.rtf"_s, u"sales.rtf"_s, u"products.wks"_s})
        QVERIFY2(QFileInfo(out + u'/' + name).size() > 0, qPrintable(name));
    QVERIFY(QFileInfo(copy + u"/demo.log"_s).size() > 0);
    QVERIFY(QDir(dir.path()).entryList({u"*.csv"_s, u"*.txt"_s}, QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestDemoCopy)
#include "tst_democopy.moc"
