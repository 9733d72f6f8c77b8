// The item-settings dialogs as widgets (offscreen): each real dialog driven through its
// controls, and the main window's indicator boxes and Copy -> Printer that open them.
#include "../paint/cupsqueue.h"
#include "datasourcelogic.h"
#include "filedialogs.h"
#include "frmdatasource.h"
#include "frmdestination.h"
#include "frmjoinedit.h"
#include "frmjoins.h"
#include "frmmasterinfo.h"
#include "frmorvanta.h"
#include "frmpagesettings.h"
#include "itemdialogs.h"
#include "joinslogic.h"
#include "modalhelper.h"
#include "tablechoice.h"
#include "uitestfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

namespace {

// File dialogs that record what they were asked and answer from a script.
class ScriptedDialogs final : public FileDialogs
{
public:
    // Every spec handed to open or save, appended in call order, so a test can check how many
    // times a file dialog was asked for and with which folder, file name and default extension.
    QList<FileDialogSpec> asked;
    // Returned unchanged by both open and save; an empty optional plays a cancelled dialog, which
    // is how the destination test checks that cancelling leaves the path box alone.
    std::optional<FileDialogChoice> answer;
    // Both open and save share the one scripted answer, so getting different replies from
    // successive calls means changing answer between them.
    std::optional<FileDialogChoice> open(const FileDialogSpec &spec) override
    {
        asked << spec;
        return answer;
    }
    std::optional<FileDialogChoice> save(const FileDialogSpec &spec) override
    {
        asked << spec;
        return answer;
    }
};

// Looks the widget up by object name among all descendants; a missing name only logs a warning and
// yields null, so a renamed control shows up as that warning before the test fails on the null.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Presses the named push button with a real left-button mouse click, so the dialog's own clicked
// handlers run just as they would for a user.
void click(QWidget *parent, const char *name)
{
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

// A window fixture holding one report item, "Sales", which is selected; each test below edits that
// item through the dialogs.
struct ItemFixture : WindowFixture
{
    // Changed and the runtime call log are cleared after fill, so whatever the setup itself did
    // never counts in the later checks on Changed or on runtime.calls.
    ItemFixture()
    {
        fill({u"Sales"_s});
        set.CurrentItem = 0;
        set.Changed = false;
        runtime.calls.clear();
    }
    // A reference into the set, so edits that a commit applies to the set's item can be seen
    // through it.
    ReportItem &item() { return set.item(0); }
};

} // namespace

class TestItemDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void destination();
    void destinationRefusesMissingFile();
    void dataSource();
    void pageSettings();
    void masterInfo();
    void joins();
    void joinListsScrollTogether();
    // Supplies one row per dialog for the data-driven test that follows.
    void okHandsOneChangeToTheCommit_data();
    void okHandsOneChangeToTheCommit();
    void indicatorsOpenTheDialogs();
    void copyPrinter();
    void cupsPrintersListed();
};

// Destination dialog: the stored code and path decide the opening choice, browsing fills the path,
// and nothing reaches the item before OK.
void TestItemDialogs::destination()
{
    ItemFixture f;
    ReportItem &item = f.item();
    // Code 'C' makes the combo open on "Text Data File"; the later asserts also show 'P' for the
    // printer, 'T' for combo index 2 and '?' for "Prompt at Run Time".
    item.RI_PRINTER = std::int16_t('C');
    // The spaces around the path are trimmed in the box (/out/SALES.TXT), and that trimmed path is
    // what the browse request is built from.
    item.RI_OUTFILE = u"  /out/SALES.TXT "_s;
    // The padded name " Laser " still selects the listed "Laser", so the match ignores the
    // surrounding spaces.
    item.Printer = u" Laser "_s;
    ScriptedDialogs dialogs;
    // The answer given to the first browse; the reply includes a false flag alongside the path.
    dialogs.answer = FileDialogChoice{u"/tmp/sales.csv"_s, false};
    FrmDestination dialog(item, commitTo(f.set, item), {u"Ink"_s, u"Laser"_s}, u"/exports"_s,
                          dialogs, f.prompter);
    dialog.show();
    auto *combo = child<QComboBox>(&dialog, "cboDestination");
    auto *box = child<QLineEdit>(&dialog, "txtRI_OUTFILE");
    auto *printers = child<QListWidget>(&dialog, "lstPrinters");
    // Nine destination choices; the tests rely on index 0 being the printer, 1 "Print to File" and
    // 8 "Prompt at Run Time".
    QCOMPARE(combo->count(), 9);
    QCOMPARE(combo->currentText(), u"Text Data File"_s);
    QCOMPARE(box->text(), u"/out/SALES.TXT"_s);
    QVERIFY(box->isEnabled());
    QCOMPARE(printers->selectedItems().size(), 1);
    QCOMPARE(printers->selectedItems().first()->text(), u"Laser"_s);

    // The request splits the box text into folder /out and file SALES.TXT and carries "txt" as the
    // default extension; the chosen path then replaces the box text.
    click(&dialog, "cmdSelectOutputFile");
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked.first().folder, u"/out"_s);
    QCOMPARE(dialogs.asked.first().fileName, u"SALES.TXT"_s);
    QCOMPARE(dialogs.asked.first().defaultExtension, u"txt"_s);
    QCOMPARE(box->text(), u"/tmp/sales.csv"_s);
    dialogs.answer.reset(); // cancelled: nothing changes
    click(&dialog, "cmdSelectOutputFile");
    QCOMPARE(box->text(), u"/tmp/sales.csv"_s);

    // The printer: the box is disabled, its text is still stored.
    combo->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it itself to run the dialog's handler.
    Q_EMIT combo->activated(0);
    QVERIFY(!box->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "cmdSelectOutputFile")->isEnabled());
    // Clears the list selection, meaning the default printer; OK then stores an empty Printer.
    click(&dialog, "cmdDefaultPrinter");
    QVERIFY(printers->selectedItems().isEmpty());
    QCOMPARE(item.Printer, u" Laser "_s); // nothing stored before OK
    click(&dialog, "cmdOK");
    QVERIFY(dialog.stored());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The out-file path is stored even though its box is disabled for the printer choice.
    QCOMPARE(item.RI_PRINTER, std::int16_t('P'));
    QCOMPARE(item.RI_OUTFILE, u"/tmp/sales.csv"_s);
    QCOMPARE(item.Printer, QString());
    QVERIFY(f.prompter.prompts.isEmpty());
}

void TestItemDialogs::destinationRefusesMissingFile()
{
    ItemFixture f;
    ReportItem &item = f.item();
    // A code that no combo entry maps to opens as index 0, the printer, with the path box
    // disabled.
    item.RI_PRINTER = std::int16_t('Z'); // not a listed code: opens as the printer
    item.Printer = u"Gone"_s;
    const ReportItem before = item;
    ScriptedDialogs dialogs;
    FrmDestination dialog(item, commitTo(f.set, item), {u"Ink"_s}, u"/exports"_s, dialogs,
                          f.prompter);
    dialog.show();
    auto *combo = child<QComboBox>(&dialog, "cboDestination");
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(!child<QLineEdit>(&dialog, "txtRI_OUTFILE")->isEnabled());
    QVERIFY(child<QListWidget>(&dialog, "lstPrinters")->selectedItems().isEmpty());
    // "Print to File" with an empty path makes OK show an exclamation prompt, leave the dialog
    // open and keep the item exactly as before.
    combo->setCurrentIndex(1); // "Print to File"
    Q_EMIT combo->activated(1);
    click(&dialog, "cmdOK");
    QCOMPARE(
        f.prompter.texts(),
        QStringList{u"Please enter an output file, or select 'Printer' as the destination."_s});
    QCOMPARE(f.prompter.prompts.first().icon, PromptIcon::Exclamation);
    QVERIFY(dialog.isVisible());
    QCOMPARE(item, before);
    // A folder that does not exist is refused too.
    child<QLineEdit>(&dialog, "txtRI_OUTFILE")->setText(u"/no/such/folder/a.pdf"_s);
    click(&dialog, "cmdOK");
    // A path whose folder does not exist is refused too, and the prompt names that folder.
    QVERIFY(f.prompter.texts().last().contains(u"/no/such/folder"_s));
    QCOMPARE(item, before);
    // "Prompt at Run Time" needs no file.
    child<QLineEdit>(&dialog, "txtRI_OUTFILE")->clear();
    // Index 8 needs no file, so OK is accepted with the path box empty and stores '?'.
    combo->setCurrentIndex(8);
    Q_EMIT combo->activated(8);
    click(&dialog, "cmdOK");
    QVERIFY(dialog.stored());
    QCOMPARE(item.RI_PRINTER, std::int16_t('?'));
    // "Gone" is not in the passed printer list, so no line is selected and OK stores an empty
    // Printer.
    QCOMPARE(item.Printer, QString()); // no longer installed: the default printer
}

// Data source dialog: choosing a source takes effect at once and survives Cancel, while typed
// credentials are stored only by OK.
void TestItemDialogs::dataSource()
{
    ItemFixture f;
    ReportItem &item = f.item();
    item.DataSource = u"demo.sqlite"_s;
    item.UserName = u"ann"_s;
    item.Password = u"s3cret"_s;
    // The path the runtime hands back when the dialog asks it to pick a data source.
    f.runtime.chosenDataSource = "/data/other.sqlite";
    DataSourceLogic logic(f.set, f.access, f.selection, f.prompter);
    {
        // The third argument is shown in a read-only box, apart from the editable source.
        FrmDataSource dialog(item, commitTo(f.set, item), u"saved.sqlite"_s, logic, f.prompter);
        dialog.show();
        QCOMPARE(child<QLineEdit>(&dialog, "txtSavedDataSource")->text(), u"saved.sqlite"_s);
        QVERIFY(child<QLineEdit>(&dialog, "txtSavedDataSource")->isReadOnly());
        auto *password = child<QLineEdit>(&dialog, "txtPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), u"s3cret"_s);
        // Password echo masks each of the six characters as an asterisk.
        QCOMPARE(password->displayText(), u"******"_s);
        click(&dialog, "cmdDataSource");
        QCOMPARE(child<QLineEdit>(&dialog, "txtDataSource")->text(), u"/data/other.sqlite"_s);
        child<QLineEdit>(&dialog, "txtUserName")->setText(u"bob"_s);
        click(&dialog, "cmdCancel");
    }
    // The chosen data source stays; the typed user name does not.
    QCOMPARE(item.DataSource, u"/data/other.sqlite"_s);
    QCOMPARE(item.UserName, u"ann"_s);
    // Changed is set by the data-source choice alone, with no OK.
    QVERIFY(f.set.Changed);

    FrmDataSource dialog(item, commitTo(f.set, item), QString(), logic, f.prompter);
    dialog.show();
    // 51 characters, one past the 50-byte limit, are refused with a prompt; the item stays "ann"
    // and the dialog stays open.
    child<QLineEdit>(&dialog, "txtUserName")->setText(QString(51, u'u'));
    click(&dialog, "cmdOK");
    QCOMPARE(f.prompter.texts(), QStringList{u"The user name is too long: at most 50 bytes."_s});
    QCOMPARE(item.UserName, u"ann"_s);
    QVERIFY(dialog.isVisible());
    child<QLineEdit>(&dialog, "txtUserName")->setText(u" bob "_s);
    child<QLineEdit>(&dialog, "txtPassword")->setText(u"pw"_s);
    click(&dialog, "cmdOK");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Spaces are kept as typed, unlike the destination path and master table, which are shown
    // trimmed.
    QCOMPARE(item.UserName, u" bob "_s); // as typed
    QCOMPARE(item.Password, u"pw"_s);
}

// Page settings: each box stores the number its text starts with, and a zero is shown as an empty
// box.
void TestItemDialogs::pageSettings()
{
    ItemFixture f;
    ReportItem &item = f.item();
    {
        FrmPageSettings dialog(item, commitTo(f.set, item), f.prompter);
        dialog.show();
        for (const char *name : {"txtRI_COPIES", "txtRI_BEGPAGE", "txtRI_ENDPAGE"})
            QCOMPARE(child<QLineEdit>(&dialog, name)->text(), QString());
        // "3 copies" is stored as 3 and "two" as 0, so leading digits are read and text without a
        // leading number counts as zero.
        child<QLineEdit>(&dialog, "txtRI_COPIES")->setText(u"3 copies"_s);
        child<QLineEdit>(&dialog, "txtRI_BEGPAGE")->setText(u"5"_s);
        child<QLineEdit>(&dialog, "txtRI_ENDPAGE")->setText(u"two"_s);
        click(&dialog, "cmdOK");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(item.RI_COPIES, 3.0);
    QCOMPARE(item.RI_BEGPAGE, 5.0);
    QCOMPARE(item.RI_ENDPAGE, 0.0);
    FrmPageSettings dialog(item, commitTo(f.set, item), f.prompter);
    dialog.show();
    // Reopened, 3 shows as "3" and the 0 end page as an empty box.
    QCOMPARE(child<QLineEdit>(&dialog, "txtRI_COPIES")->text(), u"3"_s);
    QCOMPARE(child<QLineEdit>(&dialog, "txtRI_ENDPAGE")->text(), QString());
    // 1e12 copies is refused with one prompt; the dialog stays open and the stored 3 is kept.
    child<QLineEdit>(&dialog, "txtRI_COPIES")->setText(u"1e12"_s);
    click(&dialog, "cmdOK");
    QCOMPARE(f.prompter.prompts.size(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(item.RI_COPIES, 3.0);
    click(&dialog, "cmdCancel");
    QCOMPARE(item.RI_COPIES, 3.0);
}

// Master table dialog: a long saved path is shortened for display, a new table is chosen through
// the runtime, and only OK stores it.
void TestItemDialogs::masterInfo()
{
    ItemFixture f;
    ReportItem &item = f.item();
    item.RI_MASTER = u" ORDERS "_s;
    item.DataSource = u"demo.sqlite"_s;
    const QString longSaved = u"/very/long/folder/name/of/the/saved/master/table/ORDERS.dbf"_s;
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    {
        FrmMasterInfo dialog(item, commitTo(f.set, item), longSaved, choice);
        dialog.show();
        const QString shown = child<QLineEdit>(&dialog, "txtSavedMasterInfo")->text();
        // Starts with its first three characters followed by "...", and stays under 50 characters.
        QVERIFY(shown.startsWith(u"/ve..."_s));
        QVERIFY(shown.size() < 50);
        auto *box = child<QLineEdit>(&dialog, "txtMasterTable");
        // The stored " ORDERS " is shown trimmed, in a box the user cannot type into.
        QCOMPARE(box->text(), u"ORDERS"_s);
        QVERIFY(box->isReadOnly());
        // The table name the runtime returns when cmdSelectMaster asks it to pick one.
        f.runtime.chosenTable = "ORDERS_2025";
        click(&dialog, "cmdSelectMaster");
        QCOMPARE(box->text(), u"ORDERS_2025"_s);
        click(&dialog, "cmdCancel");
    }
    // Cancel drops the choice and leaves the original, spaces included.
    QCOMPARE(item.RI_MASTER, u" ORDERS "_s);
    FrmMasterInfo dialog(item, commitTo(f.set, item), longSaved, choice);
    dialog.show();
    // Clears the box; OK then stores an empty master table.
    click(&dialog, "cmdClearMaster");
    QCOMPARE(child<QLineEdit>(&dialog, "txtMasterTable")->text(), QString());
    click(&dialog, "cmdOK");
    QCOMPARE(item.RI_MASTER, QString());
}

// Joins dialog: one line per saved alias, with the item's table beside it, edited through a modal
// child dialog and stored only on OK.
void TestItemDialogs::joins()
{
    ItemFixture f;
    ReportItem &item = f.item();
    item.DataSource = u"demo.sqlite"_s;
    // The item's join for PROD sits at index 0, while PROD is the second saved alias; the files
    // list still shows PRODUCTS2 on PROD's line and an empty ORD line, so tables are paired with
    // lines by alias.
    item.Join[0] = {u"PROD"_s, u"PRODUCTS2"_s};
    SavedReportSettings saved;
    saved.JoinAlias[0] = u"ORD"_s;
    saved.JoinTable[0] = u"ORDERS"_s;
    saved.JoinAlias[1] = u"PROD"_s;
    saved.JoinTable[1] = u"PRODUCTS"_s;
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    JoinsLogic logic(saved, item, f.prompter);
    FrmJoins dialog(commitTo(f.set, item), logic, choice);
    dialog.show();
    // Waits until the dialog is active so the later Escape key press reaches it.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *aliases = child<QListWidget>(&dialog, "lstJoinAliases");
    auto *files = child<QListWidget>(&dialog, "lstJoinFiles");
    QCOMPARE(aliases->count(), 2);
    QCOMPARE(files->item(0)->text(), QString());
    QCOMPARE(files->item(1)->text(), u"PRODUCTS2"_s);
    // Opened and active, with no line chosen.
    QVERIFY(!child<QPushButton>(&dialog, "cmdEdit")->isEnabled());
    QCOMPARE(child<QLineEdit>(&dialog, "txtSelectedJoin")->text(), QString());

    // A line of the table list selects the alias line as a click on it does.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(files->item(0)).center());
    // A click on the table list moves the current row and selection of the alias list to the same
    // line.
    QCOMPARE(aliases->currentRow(), 0);
    QVERIFY(aliases->item(0)->isSelected());
    QVERIFY(child<QPushButton>(&dialog, "cmdEdit")->isEnabled());
    // Shows the saved table of the chosen alias, here ORDERS for ORD.
    QCOMPARE(child<QLineEdit>(&dialog, "txtSelectedJoin")->text(), u"Saved Join: ORDERS"_s);

    // Edit ORD: choose a table through the runtime, confirm.
    f.runtime.chosenTable = "ORDERS_ARCHIVE";
    QString alias;
    // The click that opens the edit dialog returns only once that dialog closes, so its script is
    // set up beforehand; it records the alias label, picks the runtime's table and confirms.
    onNextModal([&alias](QWidget *modal) {
        alias = child<QLabel>(modal, "lblAlias")->text();
        click(modal, "cmdSelectJoinTable");
        click(modal, "cmdOK");
    });
    click(&dialog, "cmdEdit");
    QCOMPARE(alias, u"ORD"_s);
    QCOMPARE(files->item(0)->text(), u"ORDERS_ARCHIVE"_s);
    // Once an edit has been made, Cancel is disabled and Escape no longer closes the dialog, so OK
    // is the only way out.
    QVERIFY(!child<QPushButton>(&dialog, "cmdCancel")->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible()); // only OK closes it now

    // Clear PROD by double-clicking its line.
    onNextModal([](QWidget *modal) {
        // The edit dialog opens on the table the item already has for PROD.
        QCOMPARE(child<QLineEdit>(modal, "txtJoinTable")->text(), u"PRODUCTS2"_s);
        click(modal, "cmdClearMaster");
        click(modal, "cmdOK");
    });
    // A single click selects PROD's line first, and the double-click on it then opens the edit
    // dialog.
    const QPoint prodLine = files->visualItemRect(files->item(1)).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, prodLine);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, prodLine);
    QCOMPARE(files->item(1)->text(), QString());
    QCOMPARE(item.Join[0].alias, u"PROD"_s); // nothing stored before OK
    click(&dialog, "cmdOK");
    // After OK, ORD comes first with its new table and the cleared PROD leaves Join[1] empty.
    QCOMPARE(item.Join[0], (JoinEntry{u"ORD"_s, u"ORDERS_ARCHIVE"_s}));
    QCOMPARE(item.Join[1], JoinEntry{});
}

// The alias and table lists keep the same top row and current row while either one is scrolled or
// moved.
void TestItemDialogs::joinListsScrollTogether()
{
    ItemFixture f;
    SavedReportSettings saved;
    for (int i = 0; i < SavedReportSettings::kJoinCount; ++i) {
        saved.JoinAlias[i] = u"A%1"_s.arg(i);
        saved.JoinTable[i] = u"T%1"_s.arg(i);
    }
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    JoinsLogic logic(saved, f.item(), f.prompter);
    FrmJoins dialog(commitTo(f.set, f.item()), logic, choice);
    // Small enough that the lists cannot show every line and must scroll.
    dialog.resize(400, 250);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *aliases = child<QListWidget>(&dialog, "lstJoinAliases");
    auto *files = child<QListWidget>(&dialog, "lstJoinFiles");
    // One line per saved join; the loop above fills kJoinCount of them.
    QCOMPARE(aliases->count(), 21);
    files->verticalScrollBar()->setValue(files->verticalScrollBar()->maximum());
    // The table list is scrolled to its end, so its top row is past row 0, and the alias list
    // follows it to the same row.
    QVERIFY(files->indexAt(QPoint(1, 1)).row() > 0);
    QCOMPARE(aliases->indexAt(QPoint(1, 1)).row(), files->indexAt(QPoint(1, 1)).row());
    aliases->setCurrentRow(2);
    aliases->scrollToItem(aliases->item(2), QAbstractItemView::PositionAtTop);
    QCOMPARE(files->indexAt(QPoint(1, 1)).row(), aliases->indexAt(QPoint(1, 1)).row());
    // Setting the current row on the alias list moves the table list's current row too.
    QCOMPARE(files->currentRow(), 2);
}

void TestItemDialogs::okHandsOneChangeToTheCommit_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char *name :
         {"frmDestination", "frmDataSource", "frmPageSettings", "frmMasterInfo", "frmJoins"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The item dialogs read the item and never write it: OK hands exactly one change to the
// commit their caller gave them, and nothing else reaches the item or the set.
void TestItemDialogs::okHandsOneChangeToTheCommit()
{
    QFETCH(QString, dialog);
    ItemFixture f;
    ReportItem &item = f.item();
    item.RI_PRINTER = std::int16_t('P');
    item.RI_MASTER = u"ORDERS"_s;
    item.DataSource = u"demo.sqlite"_s;
    const ReportItem before = item;
    QList<ItemEdit> edits;
    // Records each edit instead of applying it; an edit is a callable that later changes an item
    // when called on it.
    const ItemCommit commit = [&edits](const ItemEdit &edit) { edits.append(edit); };
    ScriptedDialogs files;
    TableChoice choice(f.set, f.access, f.selection, f.prompter);
    DataSourceLogic dataSource(f.set, f.access, f.selection, f.prompter);
    JoinsLogic joins(f.selection.Saved, item, f.prompter);
    std::unique_ptr<QDialog> shown;
    // Builds the dialog named by the current row; any other name falls through to the joins
    // dialog.
    if (dialog == u"frmDestination")
        shown = std::make_unique<FrmDestination>(item, commit, QStringList{u"Ink"_s}, u"/exports"_s,
                                                 files, f.prompter);
    else if (dialog == u"frmDataSource")
        shown = std::make_unique<FrmDataSource>(item, commit, QString(), dataSource, f.prompter);
    else if (dialog == u"frmPageSettings")
        shown = std::make_unique<FrmPageSettings>(item, commit, f.prompter);
    else if (dialog == u"frmMasterInfo")
        shown = std::make_unique<FrmMasterInfo>(item, commit, QString(), choice);
    else
        shown = std::make_unique<FrmJoins>(commit, joins, choice);
    shown->show();
    click(shown.get(), "cmdOK");
    // On failure, prints the texts of any prompts the dialog showed.
    QVERIFY2(f.prompter.prompts.isEmpty(), qPrintable(f.prompter.texts().join(u'\n')));
    QCOMPARE(shown->result(), int(QDialog::Accepted));
    QCOMPARE(edits.size(), 1);
    // OK has neither changed the item nor set Changed, since the edit was only recorded.
    QVERIFY(item == before);
    QVERIFY(!f.set.Changed);
    // Applying the recorded edit gives back the master table the dialog opened with.
    edits.first()(item);
    QCOMPARE(item.RI_MASTER, before.RI_MASTER); // the change is the dialog's values as shown
}

// The main window's indicator check boxes each open their dialog, and each OK goes through the
// set.
void TestItemDialogs::indicatorsOpenTheDialogs()
{
    AppSettings settings;
    settings.ExportPath = u"/exports"_s;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    ScriptedDialogs dialogs;
    // Gives the window the printer list the destination dialog offers and the scripted file
    // dialogs.
    registerItemDialogs(window, access,
                        {[] {
                             return QStringList{u"Ink"_s, u"Laser"_s};
                         },
                         &dialogs});
    // The window declared after the set is destroyed first, so the view is cleared at the end to
    // leave the set without a pointer into it.
    set.setView(&window.logic());
    set.NewSet();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    set.NewItem();
    set.item(0).RI_REPORT = u"R"_s;
    window.logic().FillReportList();
    window.selectRow(0);
    set.CurrentItem = 0;
    window.logic().EnableControls();

    struct Case
    {
        const char *check;
        const char *dialog;
    };
    const Case cases[] = {{"chkOutput", "frmDestination"},
                          {"chkDataSource", "frmDataSource"},
                          {"chkPageSettings", "frmPageSettings"},
                          {"chkMasterInfo", "frmMasterInfo"},
                          {"chkJoins", "frmJoins"}};
    for (const Case &c : cases) {
        QString opened;
        onNextModal([&opened](QWidget *modal) {
            opened = modal->objectName();
            if (opened == u"frmDestination"_s) {
                // Row 1 is "Laser" and combo index 2 is stored as 'T'; the temp folder exists, so
                // the path passes the folder check.
                child<QListWidget>(modal, "lstPrinters")->setCurrentRow(1);
                child<QComboBox>(modal, "cboDestination")->setCurrentIndex(2);
                child<QLineEdit>(modal, "txtRI_OUTFILE")->setText(QDir::tempPath() + u"/x.txt"_s);
            } else if (opened == u"frmPageSettings"_s) {
                child<QLineEdit>(modal, "txtRI_COPIES")->setText(u"2"_s);
            }
            click(modal, "cmdOK");
        });
        // Reset before each box, so every OK has to set Changed again.
        set.Changed = false;
        auto *check = window.findChild<QCheckBox *>(QLatin1String(c.check));
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(opened, QLatin1String(c.dialog));
        QVERIFY(set.Changed); // OK marks the set changed even when nothing differs
    }
    QCOMPARE(set.item(0).Printer, u"Laser"_s);
    QCOMPARE(set.item(0).RI_PRINTER, std::int16_t('T'));
    QVERIFY(window.findChild<QCheckBox *>(u"chkOutput"_s)->isChecked());
    QVERIFY(window.findChild<QCheckBox *>(u"chkPageSettings"_s)->isChecked());
    // The master table is empty after these edits, so its indicator stays unchecked.
    QVERIFY(!window.findChild<QCheckBox *>(u"chkMasterInfo"_s)->isChecked());
    QVERIFY2(prompter.prompts.isEmpty(), qPrintable(prompter.texts().join(u'\n')));
    set.setView(nullptr);
}

// Copy -> Printer copies the current item's printer to every item and reports it with an
// information prompt.
void TestItemDialogs::copyPrinter()
{
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    // No printers and no file dialogs, since this path opens no destination dialog.
    registerItemDialogs(window, access, {[] { return QStringList(); }, nullptr});
    set.setView(&window.logic());
    set.NewSet();
    set.NewItem();
    set.NewItem();
    set.item(0).Printer = u"Ink"_s;
    // Item 1 is current, so its "Laser" is the value that is copied.
    set.CurrentItem = 1;
    set.item(1).Printer = u"Laser"_s;
    set.Changed = false;
    window.findChild<QAction *>(u"mnuCopyPrinter"_s)->trigger();
    QCOMPARE(prompter.texts(), QStringList{u"'Laser' copied to all report items."_s});
    QCOMPARE(prompter.prompts.first().icon, PromptIcon::Information);
    QCOMPARE(set.item(0).Printer, u"Laser"_s);
    QVERIFY(set.Changed);
    set.setView(nullptr);
}

// Needs a CUPS queue on this machine: the test skips when none is listed, and fails instead when
// CupsQueue::required() demands one.
void TestItemDialogs::cupsPrintersListed()
{
    CupsQueue queue;
    if (!QPrinterInfo::availablePrinterNames().contains(queue.printer())) {
        if (CupsQueue::required())
            QFAIL(qPrintable(
                u"ORVANTA_REQUIRE_CUPS=1 but the queue %1 is not listed"_s.arg(queue.printer())));
        QSKIP("no CUPS queue here");
    }
    QVERIFY(installedPrinters().contains(queue.printer()));
    ItemFixture f;
    f.item().Printer = queue.printer();
    ScriptedDialogs dialogs;
    // Not shown; the printer list selection is made when the dialog is built.
    FrmDestination dialog(f.item(), commitTo(f.set, f.item()), installedPrinters(), QString(),
                          dialogs, f.prompter);
    auto *printers = child<QListWidget>(&dialog, "lstPrinters");
    QCOMPARE(printers->selectedItems().value(0)->text(), queue.printer());
}

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestItemDialogs)
#include "tst_itemdialogs.moc"
