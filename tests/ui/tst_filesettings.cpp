// The File Settings dialog: OK's checks in their order with their messages, nothing stored
// until every check passed, "..." through the runtime's data source dialog, the widget
// offscreen, and a purge limit set in the dialog taking effect at the next set open.
#include "filesettingslogic.h"
#include "frmfilesettings.h"
#include "logpurgehook.h"
#include "modalhelper.h"
#include "runlog.h"
#include "uitestfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

// Lets PromptAnswer be used in QTest data columns and QFETCH.
Q_DECLARE_METATYPE(orv::PromptAnswer)

namespace {

// The ending of the folder warnings, which ask Yes or No. Every other message lacks it and offers
// only OK.
const QString kAnyway = u"\r\n\r\nClose file settings anyway?"_s;

// A WindowFixture plus a FileSettingsLogic wired to its settings, set, access, selection and
// prompter. The member is initialised after the base, so all of those already exist.
struct Fixture : WindowFixture
{
    FileSettingsLogic logic{settings, set, access, selection, prompter};
};

} // namespace

class TestFileSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // m_dir must exist, because the rows expand @tmp to it and expect an existing folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void load();
    void confirm_data();
    void confirm();
    void chooseDataSource_data();
    void chooseDataSource();
    void dialogKeepsOpenAndFocuses();
    void purgeLimitTakesEffectAtNextOpen();

private:
    // Replaces each @tmp in a row's path with the temporary folder and leaves the blanks around
    // it, for the rows that test trimming.
    QString expand(QString text) const { return text.replace(u"@tmp"_s, m_dir.path()); }
    QTemporaryDir m_dir;
};

void TestFileSettings::load()
{
    // load trims the folder and viewer texts and turns the purge numbers into text unchanged. The
    // largest int and a negative value both come through.
    AppSettings s;
    s.ReportSetPath = u"  /sets  "_s;
    s.LogViewer = u" less "_s;
    s.AutoPurgeLog = 1;
    s.AutoPurgeLimit = 2147483647;
    s.AutoPurgeDownTo = -5;
    const FileSettingsFields f = FileSettingsLogic::load(s);
    QCOMPARE(f.ReportSetPath, u"/sets"_s);
    QCOMPARE(f.LogViewer, u"less"_s);
    QVERIFY(f.AutoPurgeLog);
    QCOMPARE(f.AutoPurgeLimit, u"2147483647"_s);
    QCOMPARE(f.AutoPurgeDownTo, u"-5"_s);
}

void TestFileSettings::confirm_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("downTo");
    QTest::addColumn<QString>("setPath"); // "@tmp" is an existing folder
    QTest::addColumn<QString>("libraryPath");
    QTest::addColumn<QString>("exportPath");
    QTest::addColumn<QList<PromptAnswer>>("answers");
    QTest::addColumn<QStringList>("prompts"); // "title|text"
    QTest::addColumn<int>("focus");           // a FileSettingsBox, -1: stored and closed
    QTest::addColumn<int>("storedLimit");
    // The limits expected in the settings when a row is accepted; they are zero in refused rows,
    // where they are not compared.
    QTest::addColumn<int>("storedDownTo");

    const QString numeric = u"File Settings|Numeric value required."_s;
    const QString purge = u"File Settings|Purge size must be less than log file size."_s;
    const QString overflow = u"Program Error|Overflow"_s;
    const QString setMissing = u"File Settings|Report set direcory does not exist."_s + kAnyway;
    const QString libMissing = u"File Settings|Library direcory does not exist."_s + kAnyway;
    const QString exportMissing = u"File Settings|Export direcory does not exist."_s + kAnyway;
    const int limitBox = int(FileSettingsBox::AutoPurgeLimit);
    const int downToBox = int(FileSettingsBox::AutoPurgeDownTo);
    const QString tmp = u"@tmp"_s;
    const QString gone = u"@tmp/gone"_s;
    using L = QList<PromptAnswer>;

    // The limit is checked first: when both fields are bad, only one message appears and the limit
    // box gets the focus.
    QTest::newRow("letters in the limit, before the down-to is read")
        << u"abc"_s << u"xyz"_s << tmp << tmp << tmp << L{} << QStringList{numeric} << limitBox << 0
        << 0;
    QTest::newRow("empty limit") << u""_s << u"1"_s << tmp << tmp << tmp << L{}
                                 << QStringList{numeric} << limitBox << 0 << 0;
    QTest::newRow("letters in the down-to") << u"500"_s << u"12a"_s << tmp << tmp << tmp << L{}
                                            << QStringList{numeric} << downToBox << 0 << 0;
    // The down-to must be strictly below the limit, and this refusal puts the focus back on the
    // limit box.
    QTest::newRow("down-to equal to the limit") << u"500"_s << u"500"_s << tmp << tmp << tmp << L{}
                                                << QStringList{purge} << limitBox << 0 << 0;
    QTest::newRow("down-to above the limit") << u"100"_s << u"200"_s << tmp << tmp << tmp << L{}
                                             << QStringList{purge} << limitBox << 0 << 0;
    QTest::newRow("down-to one less")
        << u"500"_s << u"499"_s << tmp << tmp << tmp << L{} << QStringList{} << -1 << 500 << 499;
    const QString negative = u"File Settings|Purge size must not be negative."_s;
    QTest::newRow("negative down-to") << u"500"_s << u"-1"_s << tmp << tmp << tmp << L{}
                                      << QStringList{negative} << downToBox << 0 << 0;
    // -0.6 rounds to -1 before the sign check, so it fails as negative rather than passing as
    // zero.
    QTest::newRow("negative down-to rounds from a fraction")
        << u"500"_s << u"-0.6"_s << tmp << tmp << tmp << L{} << QStringList{negative} << downToBox
        << 0 << 0;
    // The size rule comes before the sign rule. So -10 over -5 gets the size message, while -1
    // over -5 passes the size rule and fails on the sign.
    QTest::newRow("both negative: the size rule speaks first")
        << u"-10"_s << u"-5"_s << tmp << tmp << tmp << L{} << QStringList{purge} << limitBox << 0
        << 0;
    QTest::newRow("negative limit above a negative down-to")
        << u"-1"_s << u"-5"_s << tmp << tmp << tmp << L{} << QStringList{negative} << downToBox << 0
        << 0;
    // 2147483648 is one past the largest 32-bit int, and its message has a title of its own,
    // Program Error.
    QTest::newRow("limit beyond 32 bits") << u"2147483648"_s << u"1"_s << tmp << tmp << tmp << L{}
                                          << QStringList{overflow} << limitBox << 0 << 0;
    QTest::newRow("down-to beyond 32 bits") << u"1000"_s << u"-3000000000"_s << tmp << tmp << tmp
                                            << L{} << QStringList{overflow} << downToBox << 0 << 0;
    QTest::newRow("largest 32-bit limit") << u"2147483647"_s << u"0"_s << tmp << tmp << tmp << L{}
                                          << QStringList{} << -1 << 2147483647 << 0;
    // 1000.6 becomes 1001 and 999.5 becomes the even 1000, so a half is rounded to the even
    // neighbour rather than always up.
    QTest::newRow("fractions to the nearest, halves to even")
        << u"1000.6"_s << u"999.5"_s << tmp << tmp << tmp << L{} << QStringList{} << -1 << 1001
        << 1000;
    QTest::newRow("blanks around numbers") << u" 2000 "_s << u"\t100 "_s << tmp << tmp << tmp << L{}
                                           << QStringList{} << -1 << 2000 << 100;
    // Bad numbers are refused before any folder is looked at, so the missing folders raise no
    // question.
    QTest::newRow("numbers are checked before folders")
        << u"x"_s << u"1"_s << gone << gone << gone << L{} << QStringList{numeric} << limitBox << 0
        << 0;
    QTest::newRow("missing set folder, No")
        << u"500"_s << u"100"_s << gone << tmp << tmp << L{PromptAnswer::No}
        << QStringList{setMissing} << int(FileSettingsBox::ReportSetPath) << 0 << 0;
    // Yes to the first folder question stores everything at once; the missing library and export
    // folders get no question of their own.
    QTest::newRow("missing set folder, Yes: the others are not asked")
        << u"500"_s << u"100"_s << gone << gone << gone << L{PromptAnswer::Yes}
        << QStringList{setMissing} << -1 << 500 << 100;
    QTest::newRow("missing library folder, No")
        << u"500"_s << u"100"_s << tmp << gone << gone << L{PromptAnswer::No}
        << QStringList{libMissing} << int(FileSettingsBox::LibraryPath) << 0 << 0;
    QTest::newRow("missing export folder, Yes")
        << u"500"_s << u"100"_s << tmp << tmp << gone << L{PromptAnswer::Yes}
        << QStringList{exportMissing} << -1 << 500 << 100;
    // Empty set and library folders raise nothing, so the export question is the only one asked.
    QTest::newRow("missing export folder, No")
        << u"500"_s << u"100"_s << u""_s << u""_s << gone << L{PromptAnswer::No}
        << QStringList{exportMissing} << int(FileSettingsBox::ExportPath) << 0 << 0;
    QTest::newRow("empty folders pass") << u"500"_s << u"100"_s << u""_s << u""_s << u""_s << L{}
                                        << QStringList{} << -1 << 500 << 100;
    QTest::newRow("blanks around existing folders")
        << u"500"_s << u"100"_s << u"  @tmp "_s << u"   @tmp"_s << u"@tmp  "_s << L{}
        << QStringList{} << -1 << 500 << 100;
    // A folder only has to exist as a path, so a plain file passes too.
    QTest::newRow("a file passes as an existing path")
        << u"500"_s << u"100"_s << u"@tmp/file.txt"_s << tmp << tmp << L{} << QStringList{} << -1
        << 500 << 100;
}

void TestFileSettings::confirm()
{
    QFETCH(QString, limit);
    QFETCH(QString, downTo);
    QFETCH(QString, setPath);
    QFETCH(QString, libraryPath);
    QFETCH(QString, exportPath);
    QFETCH(QList<PromptAnswer>, answers);
    QFETCH(QStringList, prompts);
    QFETCH(int, focus);
    QFETCH(int, storedLimit);
    QFETCH(int, storedDownTo);
    {
        // Creates the file the last row names; opening for writing empties any earlier one, so
        // every row starts alike.
        QFile file(m_dir.filePath(u"file.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    Fixture f;
    f.settings.ReportSetPath = u"old sets"_s;
    f.settings.LogViewer = u"old viewer"_s;
    f.settings.AutoPurgeLimit = 30000;
    f.settings.AutoPurgeDownTo = 15000;
    // A copy of the settings before the call, used to show that a refused confirm changes no
    // stored field.
    const AppSettings before = f.settings;
    f.prompter.script = answers;

    FileSettingsFields fields;
    fields.ReportSetPath = expand(setPath);
    fields.LibraryPath = expand(libraryPath);
    fields.ExportPath = expand(exportPath);
    fields.DefaultDataSource = u" demo.sqlite "_s;
    // LogViewer and DefaultDataSource keep their blanks when stored, unlike the three folders.
    fields.LogViewer = u"  less -R  "_s;
    fields.AutoPurgeLog = true;
    fields.AutoPurgeLimit = limit;
    fields.AutoPurgeDownTo = downTo;
    // confirm returns the box to focus when it refuses, and nothing once it has stored everything.
    const std::optional<FileSettingsBox> refused = f.logic.confirm(fields);

    QStringList asked;
    for (const Prompt &p : std::as_const(f.prompter.prompts))
        asked << p.title + u'|' + p.text;
    QCOMPARE(asked, prompts);
    for (const Prompt &p : std::as_const(f.prompter.prompts))
        QCOMPARE(p.buttons, p.text.endsWith(kAnyway) ? PromptButtons::YesNo : PromptButtons::Ok);
    // The boxes show the folders trimmed, whatever the outcome.
    QCOMPARE(fields.ReportSetPath, expand(setPath).trimmed());
    QCOMPARE(fields.ExportPath, expand(exportPath).trimmed());

    QCOMPARE(refused.has_value(), focus >= 0);
    if (refused) {
        QCOMPARE(int(*refused), focus);
        // Nothing half-stored.
        QCOMPARE(f.settings.ReportSetPath, before.ReportSetPath);
        QCOMPARE(f.settings.LogViewer, before.LogViewer);
        QCOMPARE(f.settings.AutoPurgeLog, before.AutoPurgeLog);
        QCOMPARE(f.settings.AutoPurgeLimit, before.AutoPurgeLimit);
        QCOMPARE(f.settings.AutoPurgeDownTo, before.AutoPurgeDownTo);
        return;
    }
    QCOMPARE(f.settings.ReportSetPath, expand(setPath).trimmed());
    QCOMPARE(f.settings.LibraryPath, expand(libraryPath).trimmed());
    QCOMPARE(f.settings.ExportPath, expand(exportPath).trimmed());
    QCOMPARE(f.settings.DefaultDataSource, u" demo.sqlite "_s);
    QCOMPARE(f.settings.LogViewer, u"  less -R  "_s);
    // A ticked AutoPurgeLog is stored as the 16-bit value 1.
    QCOMPARE(f.settings.AutoPurgeLog, std::int16_t(1));
    QCOMPARE(f.settings.AutoPurgeLimit, storedLimit);
    QCOMPARE(f.settings.AutoPurgeDownTo, storedDownTo);
}

void TestFileSettings::chooseDataSource_data()
{
    QTest::addColumn<bool>("hasItem");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("running");      // a report is running meanwhile
    QTest::addColumn<QByteArray>("chosen"); // null: the user cancelled the runtime's dialog
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("result"); // "-": nothing comes back

    QTest::newRow("no current item")
        << false << true << false << QByteArray("x.sqlite")
        << QStringList{u"You must have a report selected before using this tool to select a "
                       u"default data source."_s}
        << u"-"_s;
    QTest::newRow("chosen") << true << true << false << QByteArray("odbc:Sales") << QStringList{}
                            << u"odbc:Sales"_s;
    QTest::newRow("cancelled keeps the box")
        << true << true << false << QByteArray() << QStringList{} << u"-"_s;
    QTest::newRow("report does not open: said, then asked anyway")
        << true << false << false << QByteArray("demo.sqlite")
        << QStringList{u"Library missing\rcmdDataSource"_s} << u"demo.sqlite"_s;
    QTest::newRow("during a run the runtime is left alone")
        << true << true << true << QByteArray("odbc:Sales")
        << QStringList{u"A report is running. Choose the default data source when the run has "
                       u"ended."_s}
        << u"-"_s;
}

void TestFileSettings::chooseDataSource()
{
    QFETCH(bool, hasItem);
    QFETCH(bool, opens);
    QFETCH(bool, running);
    QFETCH(QByteArray, chosen);
    QFETCH(QStringList, prompts);
    QFETCH(QString, result);

    Fixture f;
    if (hasItem) {
        // One item, made current and given a library, for the logic to open.
        f.fill({u"Sales"_s});
        f.set.CurrentItem = 0;
        f.set.item(0).RI_LIBRARY = u"lib.toml"_s;
    }
    if (!opens) {
        // The runtime's report selection fails with the scripted code and message. The row expects
        // a prompt that joins that message and cmdDataSource with a carriage return, and still
        // gets the chosen source back.
        f.runtime.defaultScript.selectFails = true;
        f.runtime.defaultScript.selectErrorCode = "L";
        f.runtime.defaultScript.selectErrorMessage = "Library missing";
    }
    f.runtime.chosenDataSource = chosen;
    // While runInProgress returns true, the logic only warns and calls neither chooseReport nor
    // chooseDataSource.
    f.logic.runInProgress = [running] { return running; };
    const std::optional<QString> got = f.logic.chooseDataSource();
    QCOMPARE(f.prompter.texts(), prompts);
    QCOMPARE(got.value_or(u"-"_s), result);
    if (hasItem && !running) {
        // The runtime's dialog starts empty, and the report is ended afterwards.
        QCOMPARE(f.runtime.args("chooseDataSource").value(1), QByteArray());
        // endReport follows only when the report opened; a failed open leaves nothing to end.
        QCOMPARE(f.runtime.count("endReport"), opens ? 1 : 0);
        // Only OK stores: the item and the set are untouched.
        QVERIFY(!f.set.Changed);
        QCOMPARE(f.set.item(0).DataSource, QString());
    } else {
        QCOMPARE(f.runtime.count("chooseReport"), 0);
        QCOMPARE(f.runtime.count("chooseDataSource"), 0);
    }
}

void TestFileSettings::dialogKeepsOpenAndFocuses()
{
    Fixture f;
    FileSettingsFields fields = FileSettingsLogic::load(f.settings);
    // Blanks around the folder, which a refused OK still trims in the box.
    fields.ReportSetPath = u"  "_s + m_dir.path() + u"  "_s;
    FrmFileSettings dialog(fields, f.logic);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *limit = dialog.findChild<QLineEdit *>(u"txtAutoPurgeLimit"_s);
    auto *ok = dialog.findChild<QPushButton *>(u"cmdOK"_s);
    QVERIFY(limit && ok);
    QVERIFY(ok->isDefault());
    limit->setText(u"ten"_s);
    ok->click();
    // A bad limit keeps the dialog open, puts the focus on the limit box and stores nothing, so
    // the stored limit stays at its earlier 30000.
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), limit);
    QCOMPARE(dialog.findChild<QLineEdit *>(u"txtReportSetPath"_s)->text(), m_dir.path());
    QCOMPARE(f.settings.AutoPurgeLimit, 30000);

    limit->setText(u"40000"_s);
    dialog.findChild<QCheckBox *>(u"chkAutoPurgeLog"_s)->setChecked(true);
    ok->click();
    // A good limit accepts the dialog and stores the limit, the ticked box and the trimmed folder.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.settings.AutoPurgeLimit, 40000);
    QCOMPARE(f.settings.AutoPurgeLog, std::int16_t(1));
    QCOMPARE(f.settings.ReportSetPath, m_dir.path());
}

// The purge reads the settings held in memory when a set opens, so a limit set in the
// dialog cuts a large log at the very next open.
void TestFileSettings::purgeLimitTakesEffectAtNextOpen()
{
    const QString setPath = m_dir.filePath(u"Big.ovs"_s);
    {
        QFile set(setPath);
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("FileVersion::Version 1.1 SQL\r\nDisplayInstructions::N\r\n"
                  "- - - - 1 - - - -\r\nRI_REPORT::Sales\r\nSetEnd");
    }
    // Each line is 102 bytes: 100 x's plus CR LF. 50000 lines make a log of 5,100,000 bytes, well
    // above the 1,000,000 limit set below.
    QByteArray line(100, 'x');
    line += "\r\n";
    {
        QFile log(LogFileName(setPath));
        QVERIFY(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < 50000; ++i) // 5 MB
            log.write(line);
    }

    Fixture f;
    // The purge asks before it cuts, and the scripted Yes lets it go ahead.
    f.prompter.script = {PromptAnswer::Yes}; // the purge's own question
    attachLogPurge(f.set, true);
    FileSettingsFields fields = FileSettingsLogic::load(f.settings);
    fields.AutoPurgeLog = true;
    fields.AutoPurgeLimit = u"1000000"_s;
    fields.AutoPurgeDownTo = u"20000"_s;
    // No box returned means the new limits are already stored in f.settings before the set is
    // opened.
    QVERIFY(!f.logic.confirm(fields));
    QVERIFY(f.set.OpenReportSet(setPath, u"Big.ovs"_s));
    const qint64 size = QFileInfo(LogFileName(setPath)).size();
    // After the open, the log must be cut to at most the 20000 down-to size, yet not emptied.
    QVERIFY2(size > 0 && size <= 20000, QByteArray::number(size).constData());
}

QTEST_MAIN(TestFileSettings)
#include "tst_filesettings.moc"
