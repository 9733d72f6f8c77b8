/*
 * Drives FileCommands over a WindowFixture, using file dialogs that answer from a script. It
 * checks the prompts, the dialog specs, the set's state and the window caption that each command
 * leaves behind. Each test queues prompter answers in f.prompter.script and dialog answers in
 * ScriptedDialogs::answers before the command that uses them, then compares what was recorded. The
 * cases cover Save of an unnamed set and of a read-only one, Save As over an existing file, the
 * questions asked on close and on New, the recent files captions, and Open with the read-only box
 * ticked.
 */
#include "filecommands.h"
#include "filedialogs.h"
#include "pathhelpers.h"
#include "uitestfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

namespace {

// File dialogs answered from a script; every dialog shown is recorded.
class ScriptedDialogs final : public FileDialogs
{
public:
    // Every spec passed to open or save, in call order, whether or not an answer was queued for
    // it.
    QList<FileDialogSpec> shown;
    // Queued answers, taken from the front; std::nullopt plays the user's Cancel.
    QList<std::optional<FileDialogChoice>> answers;

    std::optional<FileDialogChoice> open(const FileDialogSpec &spec) override { return next(spec); }
    std::optional<FileDialogChoice> save(const FileDialogSpec &spec) override { return next(spec); }

private:
    std::optional<FileDialogChoice> next(const FileDialogSpec &spec)
    {
        shown.append(spec);
        // Once the answers run out, nullopt is returned, so a test that queues nothing sees every
        // dialog cancelled.
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void saveOfANewSetAsksForAName();
    void saveOfAReadOnlySet();
    void saveAsOverAnExistingFile_data();
    void saveAsOverAnExistingFile();
    void cancelledSaveStopsExit();
    void closingWithTheTimerSet();
    void recentFilesMenu();
    void openWithTheReadOnlyBox();

private:
    // One temporary folder shared by every test of the class; each test uses file names of its own
    // inside it.
    QTemporaryDir m_dir;
};

void TestFileCommands::saveOfANewSetAsksForAName()
{
    WindowFixture f;
    ScriptedDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    f.settings.ReportSetPath = m_dir.path();
    f.set.NewItem();
    // No dialog answer is queued, so the Save As dialog is cancelled and the set must stay
    // changed.
    files.fileSave();
    QCOMPARE(dialogs.shown.size(), 1);
    const FileDialogSpec &spec = dialogs.shown.constFirst();
    QCOMPARE(spec.title, QStringLiteral("Save As"));
    QCOMPARE(spec.fileName, QStringLiteral("Untitled.ovs"));
    QCOMPARE(spec.folder, m_dir.path());
    QCOMPARE(spec.defaultExtension, QStringLiteral("ovs"));
    QCOMPARE(spec.filter, QStringLiteral("Report Sets (*.ovs)|*.ovs|All files (*.*)|*.*"));
    QVERIFY(!spec.showReadOnly);
    QVERIFY(f.set.Changed); // cancelled: nothing happened

    const QString path = m_dir.filePath(QStringLiteral("new.ovs"));
    // false leaves the read-only box unticked.
    dialogs.answers.append(FileDialogChoice{path, false});
    files.fileSave();
    QVERIFY(FileExists(path));
    QCOMPARE(f.set.FilePath, path);
    QVERIFY(!f.set.Changed);
    QCOMPARE(f.view.caption, QStringLiteral("new.ovs - Orvanta"));
    QVERIFY(f.prompter.prompts.isEmpty());
}

void TestFileCommands::saveOfAReadOnlySet()
{
    WindowFixture f;
    ScriptedDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    const QString held = m_dir.filePath(QStringLiteral("held.ovs"));
    f.set.NewItem();
    f.set.SaveSet(held);
    // The set is saved first so the file exists, then marked read only and changed, as if it had
    // been opened read only and edited.
    f.set.ReadOnly = true;
    f.set.Changed = true;
    f.logic.SetFormCaption();
    QCOMPARE(f.view.caption, QStringLiteral("held.ovs - Orvanta (Read Only)"));

    f.prompter.script = {PromptAnswer::Cancel};
    // Cancel at the read-only question must stop before any file dialog is shown.
    files.fileSave();
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("held.ovs is read only.\r\n\r\n"
                                        "Would you like to save it under a different name?")});
    const Prompt &asked = f.prompter.prompts.constFirst();
    QCOMPARE(asked.icon, PromptIcon::Information);
    QCOMPARE(asked.buttons, PromptButtons::OkCancel);
    QCOMPARE(asked.defaultAnswer, PromptAnswer::Cancel);
    QVERIFY(dialogs.shown.isEmpty());

    const QString copy = m_dir.filePath(QStringLiteral("copy.ovs"));
    f.prompter.script = {PromptAnswer::Ok};
    dialogs.answers.append(FileDialogChoice{copy, false});
    // OK leads to Save As, prefilled with the set's current file name; saving under the new name
    // clears ReadOnly.
    files.fileSave();
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.constFirst().fileName, QStringLiteral("held.ovs"));
    QVERIFY(!f.set.ReadOnly);
    QCOMPARE(f.view.caption, QStringLiteral("copy.ovs - Orvanta"));
}

void TestFileCommands::saveAsOverAnExistingFile_data()
{
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << PromptAnswer::Yes << true;
    QTest::newRow("no") << PromptAnswer::No << false;
    QTest::newRow("cancel") << PromptAnswer::Cancel << false;
}

void TestFileCommands::saveAsOverAnExistingFile()
{
    QFETCH(PromptAnswer, answer);
    QFETCH(bool, replaced);
    WindowFixture f;
    ScriptedDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    // The answer's number in the file name gives each data row its own file, because m_dir is
    // shared across rows.
    const QString target = m_dir.filePath(QStringLiteral("existing-%1.ovs").arg(int(answer)));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old content");
    }
    f.set.NewItem();
    f.prompter.script = {answer};
    dialogs.answers.append(FileDialogChoice{target, false});
    files.fileSaveAs();
    QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Replace existing file?")});
    QCOMPARE(f.prompter.prompts.constFirst().buttons, PromptButtons::YesNoCancel);
    // Only Yes overwrites the file. For No and Cancel the file keeps its old bytes, and the set
    // keeps its earlier path and stays changed.
    QCOMPARE(readFile(target) != "old content", replaced);
    QCOMPARE(f.set.FilePath == target, replaced);
    QCOMPARE(f.set.Changed, !replaced);
}

void TestFileCommands::cancelledSaveStopsExit()
{
    WindowFixture f;
    ScriptedDialogs dialogs; // Save As is cancelled
    FileCommands files(f.logic, dialogs);
    f.set.NewItem();
    f.prompter.script = {PromptAnswer::Yes};
    // false means the window must not close. Yes to the save question opened Save As, and the
    // empty answer list cancelled it.
    QVERIFY(!files.queryClose());
    QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Save changes to Untitled.ovs?")});
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::Question);
    QCOMPARE(f.prompter.prompts.constFirst().buttons, PromptButtons::YesNoCancel);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(f.set.ItemCount, 1);
    QVERIFY(f.set.Changed);

    // New stops the same way; Cancel stops without a dialog; No gives the changes up.
    f.prompter.script = {PromptAnswer::Cancel};
    files.fileNew();
    QCOMPARE(f.set.ItemCount, 1);
    QCOMPARE(dialogs.shown.size(), 1);
    f.prompter.script = {PromptAnswer::No};
    files.fileNew();
    QCOMPARE(f.set.ItemCount, 0);
    // No discarded the item, so the set counts as unchanged and closing asks nothing. That makes
    // three prompts in all, one from each earlier call.
    QVERIFY(files.queryClose()); // nothing changed any more: no question
    QCOMPARE(f.prompter.prompts.size(), 3);
}

void TestFileCommands::closingWithTheTimerSet()
{
    WindowFixture f;
    ScriptedDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    f.logic.setTimerOn(true);
    f.prompter.script = {PromptAnswer::Cancel};
    QVERIFY(!files.queryClose());
    QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Timer is set. Quit anyway?")});
    QCOMPARE(f.prompter.prompts.constFirst().icon, PromptIcon::Exclamation);
    QCOMPARE(f.prompter.prompts.constFirst().buttons, PromptButtons::OkCancel);
    // Cancel at the timer question keeps the window open and leaves the timer on.
    QVERIFY(f.logic.TimerOn());

    // OK, then Cancel at the save question: still running, the timer still on.
    f.set.Changed = true;
    f.prompter.script = {PromptAnswer::Ok, PromptAnswer::Cancel};
    QVERIFY(!files.queryClose());
    // Three prompts: the timer question from the first call, then this call's timer question and
    // its save question.
    QCOMPARE(f.prompter.prompts.size(), 3);
    QVERIFY(f.logic.TimerOn());

    f.set.Changed = false;
    f.prompter.script = {PromptAnswer::Ok};
    // With nothing to save, only the timer question is asked, and OK lets the window close.
    QVERIFY(files.queryClose());
}

void TestFileCommands::recentFilesMenu()
{
    WindowFixture f;
    f.settings.ReportSetPath = QStringLiteral("  /srv/Sets ");
    f.settings.RecentFiles = {QStringLiteral("/srv/sets/Daily.ovs"),
                              QStringLiteral("/archive/Weekly.ovs"),
                              QStringLiteral("/home/someone/Reports/Monthly/Totals.ovs")};
    f.logic.UpdateFileListMenu();
    // A path inside ReportSetPath shows only its file name; the folder is compared after trimming
    // and without regard to letter case. Other paths are shown whole, except the long one, which
    // is cut to its first three characters, an ellipsis and its last two path parts. Each caption
    // starts with an accelerator: &1, &2, &3.
    QCOMPARE(f.view.recentCaptions,
             QStringList({QStringLiteral("&1 Daily.ovs"), QStringLiteral("&2 /archive/Weekly.ovs"),
                          QStringLiteral("&3 /ho...") + QStringLiteral("/Monthly/Totals.ovs")}));
    f.settings.ReportSetPath.clear();
    f.logic.UpdateFileListMenu();
    // With ReportSetPath empty, the third entry shows only its file name instead of the shortened
    // path.
    QCOMPARE(f.view.recentCaptions.at(2), QStringLiteral("&3 Totals.ovs"));

    // A save puts the path on top and rebuilds the menu; the same path in another letter
    // case moves up instead of appearing twice.
    WindowFixture g;
    for (int i = 0; i < 8; ++i)
        g.settings.RecentFiles.append(m_dir.filePath(QStringLiteral("r%1.ovs").arg(i)));
    g.set.NewItem();
    const QString path = m_dir.filePath(QStringLiteral("R3.ovs"));
    // R3.ovs differs from r3.ovs only in case, so the list stays at eight entries. R3 moves to the
    // top, r0 to r2 move down one, and r4 stays at index 4.
    QVERIFY(g.set.SaveSet(path));
    QCOMPARE(g.settings.RecentFiles.size(), 8);
    QCOMPARE(g.view.recentCaptions.size(), 8);
    QCOMPARE(g.view.recentCaptions.constFirst(), QStringLiteral("&1 R3.ovs"));
    QCOMPARE(g.settings.RecentFiles.at(4), m_dir.filePath(QStringLiteral("r4.ovs")));
}

void TestFileCommands::openWithTheReadOnlyBox()
{
    WindowFixture f;
    ScriptedDialogs dialogs;
    FileCommands files(f.logic, dialogs);
    const QString path = m_dir.filePath(QStringLiteral("shared.ovs"));
    f.set.NewItem();
    f.set.item(0).Description = QStringLiteral("First");
    QVERIFY(f.set.SaveSet(path));
    f.set.NewSet();

    // true ticks the read-only box, so the set opens read only.
    dialogs.answers.append(FileDialogChoice{path, true});
    files.fileOpen();
    const FileDialogSpec &spec = dialogs.shown.constFirst();
    QCOMPARE(spec.title, QStringLiteral("Open Report Set"));
    QVERIFY(spec.showReadOnly);
    QCOMPARE(spec.filter, QStringLiteral("Report Sets (*.ovs)|*.ovs|Report Sets ver 0.1 (*.ovs)|"
                                         "*.ovs|All files (*.*)|*.*"));
    QVERIFY(f.set.ReadOnly);
    QCOMPARE(f.view.caption, QStringLiteral("shared.ovs - Orvanta (Read Only)"));
    QCOMPARE(f.view.rows, QStringList{QStringLiteral("First")});
    QCOMPARE(f.view.selected, 0);

    // Cancelling the dialog leaves the read-only request cleared and the set as it is.
    files.fileOpen();
    QVERIFY(!f.set.OpenReadOnly);
    QCOMPARE(f.set.ItemCount, 1);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
