/*
 * Tests the main report-set window by building it as the program does and driving it with QTest
 * mouse and key events. Each test makes a fresh Window fixture that wires settings, a Qt prompter,
 * a recording runtime, the report set and the window together. The tests then check widget state,
 * the set's fields and the runtime calls the recorder counted. Message boxes, popups and modal
 * dialogs are answered by helpers such as answerNextMessage, closeNextPopup and onNextModal, which
 * are armed before the action that opens them.
 */
#include "appsettings.h"
#include "filedialogs.h"
#include "frmorvanta.h"
#include "frmsplash.h"
#include "logwindow.h"
#include "mainwindowload.h"
#include "modalhelper.h"
#include "qtprompter.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportlist.h"
#include "reportset.h"
#include "runlog.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orv;
using namespace orv::test;

namespace {

// Stands in for file dialogs: each open or save request is counted and answered with nullopt, as
// if the user cancelled, so no real dialog appears.
class NoDialogs final : public FileDialogs
{
public:
    // Number of open and save requests so far; a single Ctrl+A in the description box must raise
    // it to exactly 1.
    int shown = 0;
    std::optional<FileDialogChoice> open(const FileDialogSpec &) override
    {
        ++shown;
        return std::nullopt;
    }
    std::optional<FileDialogChoice> save(const FileDialogSpec &) override
    {
        ++shown;
        return std::nullopt;
    }
};

// The window as the program builds it, over a recording runtime; messages are real boxes.
struct Window
{
    // Members are constructed in declaration order, so runtime exists before access wraps it,
    // settings and prompter before the set, and all four before the window that takes them by
    // reference.
    AppSettings settings;
    QtPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access{runtime};
    ReportSet set{settings, prompter};
    FrmOrvanta window{set, settings, prompter, access};
    NoDialogs dialogs;

    // The set gets the window's logic as its view before NewSet, so the new empty set can be shown
    // at once. A failing QVERIFY here records the failure and returns from the constructor.
    Window()
    {
        prompter.setParent(&window);
        set.setView(&window.logic());
        window.setFileDialogs(dialogs);
        set.NewSet();
        window.AdjustToolTipLabels();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Each NewItem makes the new item current, so both Description and RI_REPORT are written to
    // that item; fill({"A","B"}) gives items 0 and 1 with those texts. Afterwards the list is
    // refilled, and the selection and Changed flag are reset, so a test starts with nothing
    // selected and an unchanged set.
    void fill(const QStringList &descriptions)
    {
        for (const QString &d : descriptions) {
            set.NewItem();
            set.item(set.CurrentItem).Description = d;
            set.item(set.CurrentItem).RI_REPORT = d;
        }
        window.logic().FillReportList();
        set.CurrentItem = -1;
        set.Changed = false;
    }

    // Searches every descendant of the window by object name; gives null if no child of that type
    // has the name.
    template <typename T> T *find(const QString &name) { return window.findChild<T *>(name); }
    ReportList *list() { return find<ReportList>(QStringLiteral("lstReports")); }
    // A point inside a list row, found from the row height alone, so it assumes rows of equal
    // height from the top of an unscrolled viewport. With a height of 16, row 2 at fraction 0.8
    // gives y = int(16 * 2.8) = 44, in the lower part of row 2.
    QPoint rowPoint(int row, double fraction = 0.5)
    {
        const int h = list()->rowHeight();
        return QPoint(20, int(h * (row + fraction)));
    }
};

} // namespace

// Each slot is one test; a slot that needs a window builds its own Window, so no state passes from
// one test to the next.
class TestFrmOrvanta : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menus_data();
    void menus();
    void startsEmpty();
    void hintsAlsoOverDisabledControls();
    void indicatorsOpenNothingAndKeepTheirTicks();
    void clickDragAndDrop();
    void deleteWithoutSelectionShowsTheMessage();
    void cancelDuringASetRun();
    void menuShortcutsInTheDescriptionBox();
    void descriptionBoxLimit();
    void splash();
    void loadWithACommandLine_data();
    void loadWithACommandLine();
    void openDialogReadOnlyBox();
    void closing();
    void closingDuringARun();
    void logWithoutAViewer();
};

// One row per menu action: its object name, its caption with the & mnemonic marks, and its
// shortcut, where an empty key sequence means no shortcut is expected.
void TestFrmOrvanta::menus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    auto row = [](const char *name, const char *caption, QKeySequence key = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption) << key;
    };
    row("mnuFileNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N));
    row("mnuFileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    row("mnuFileClose", "&Close");
    row("mnuFileSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    row("mnuFileSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::Key_A));
    row("mnuFileExit", "E&xit");
    row("mnuViewLog", "&Log", QKeySequence(Qt::CTRL | Qt::Key_L));
    row("mnuViewInstructions", "&Instructions", QKeySequence(Qt::CTRL | Qt::Key_I));
    row("mnuReportsAdd", "&Add", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    row("mnuReportsDelete", "&Delete");
    row("mnuReportsMoveUp", "&Move &Up");
    row("mnuReportsMoveDown", "Move Do&wn");
    row("mnuReportsDuplicate", "Duplicate");
    row("mnuReportsPreview", "Pre&view This Report", QKeySequence(Qt::CTRL | Qt::Key_V));
    row("mnuReportsRun", "R&un This Report", QKeySequence(Qt::CTRL | Qt::Key_U));
    row("mnuReportsRunSet", "&Run Set", QKeySequence(Qt::CTRL | Qt::Key_R));
    row("mnuReportsDesign", "Desi&gn Report...");
    row("mnuCopyParameters", "&Parameters...");
    row("mnuCopyQueries", "&Queries");
    row("mnuCopyPrinter", "P&rinter");
    row("mnuOptionsFileSettings", "&File Settings...");
    row("mnuHelpContents", "&Contents");
    row("mnuHelpSearch", "&Search for Help on...");
    row("mnuHelpDemo", "Open the &Demo");
    row("mnuHelpAbout", "&About Orvanta...");
}

// Builds a new window for every data row and compares the action's caption and shortcut exactly.
void TestFrmOrvanta::menus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    Window w;
    auto *action = w.find<QAction>(name);
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
}

// An empty new set shows the untitled title and an empty list; the checks below split the controls
// into those that need a selected item and those usable at once.
void TestFrmOrvanta::startsEmpty()
{
    Window w;
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Untitled.ovs - Orvanta"));
    QCOMPARE(w.list()->count(), 0);
    // These tools and the timer button stay disabled while no report item exists.
    for (const char *name :
         {"sscTools4", "sscTools5", "sscTools6", "sscTools7", "sscTools8", "cmdTimer"})
        QVERIFY2(!w.find<QWidget>(QLatin1String(name))->isEnabled(), name);
    // These stay enabled with an empty set, including the description box.
    for (const char *name :
         {"sscTools0", "sscTools1", "sscTools2", "sscTools3", "cmdSelectReport", "txtDescription"})
        QVERIFY2(w.find<QWidget>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(!w.find<QPushButton>(QStringLiteral("cmdRun"))->isEnabled());
    QVERIFY(w.find<QPushButton>(QStringLiteral("cmdCancelSet"))->isHidden());
    QVERIFY(!w.find<QAction>(QStringLiteral("mnuReportsRunSet"))->isEnabled());
    QVERIFY(!w.find<QAction>(QStringLiteral("mnuReportsDesign"))->isEnabled());
    QVERIFY(w.find<QAction>(QStringLiteral("mnuReportsAdd"))->isEnabled());
    QCOMPARE(w.find<QToolButton>(QStringLiteral("sscTools7"))->font(),
             w.find<QPushButton>(QStringLiteral("cmdRun"))->font());
    // Every check box in the window is an indicator: their count must equal kIndicatorCount, and
    // each starts unticked and disabled.
    const auto checks = w.window.findChildren<QCheckBox *>();
    QCOMPARE(checks.size(), kIndicatorCount);
    for (QCheckBox *check : checks)
        QVERIFY(!check->isChecked() && !check->isEnabled());
}

// hintFor gives a control's hint even while the control is disabled. An empty string (fraVarious)
// is a different answer from nullopt (lblDesc), and the comparisons keep that distinction.
void TestFrmOrvanta::hintsAlsoOverDisabledControls()
{
    Window w;
    auto *del = w.find<QToolButton>(QStringLiteral("sscTools4"));
    QVERIFY(!del->isEnabled());
    QCOMPARE(w.window.hintFor(del), QStringLiteral("Delete the selected report item"));
    auto *joins = w.find<QCheckBox>(QStringLiteral("chkJoins"));
    QCOMPARE(w.window.hintFor(joins), QStringLiteral("Change tables in report Joins"));
    QCOMPARE(w.window.hintFor(w.find<QWidget>(QStringLiteral("fraVarious"))), QString());
    QCOMPARE(w.window.hintFor(w.find<QLabel>(QStringLiteral("lblDesc"))), std::nullopt);
    QCOMPARE(
        w.window.hintFor(w.list()->viewport()),
        QStringLiteral(
            "Report Items List. Right-click or use the Reports menu to manage reports in set."));

    // The pointer itself: over the disabled Delete button, then over the list.
    QTest::mouseMove(del, QPoint(5, 5));
    // The status text changes through queued events after the move, so it is polled with QTRY
    // until it matches or the timeout ends.
    QTRY_COMPARE(w.window.statusText(), QStringLiteral("Delete the selected report item"));
    QTest::mouseMove(w.list()->viewport(), QPoint(10, 10));
    QTRY_VERIFY(w.window.statusText().startsWith(QStringLiteral("Report Items List.")));

    // One item is filled, made current and selected in the list, and EnableControls is run, after
    // which the Joins indicator must be enabled.
    w.fill({QStringLiteral("A")});
    w.set.CurrentItem = 0;
    w.window.selectRow(0);
    w.window.logic().EnableControls();
    QVERIFY(joins->isEnabled());
    QCOMPARE(w.window.hintFor(joins), QStringLiteral("Change tablesin report Joins"));
}

// Indicator check boxes show whether an item has data of that kind; clicking them must not change
// their tick.
void TestFrmOrvanta::indicatorsOpenNothingAndKeepTheirTicks()
{
    Window w;
    w.fill({QStringLiteral("A")});
    w.set.item(0).RI_MASTER = QStringLiteral("ORDERS");
    // Armed before the right-click, which opens the list's context menu; the same click selects
    // row 0, so the Master indicator becomes enabled and ticked from RI_MASTER.
    closeNextPopup(); // the right-click menu
    QTest::mouseClick(w.list()->viewport(), Qt::RightButton, {}, w.rowPoint(0));
    auto *master = w.find<QCheckBox>(QStringLiteral("chkMasterInfo"));
    auto *joins = w.find<QCheckBox>(QStringLiteral("chkJoins"));
    QVERIFY(master->isEnabled());
    QVERIFY(master->isChecked());
    int opened = 0;
    // Replaces the Joins dialog with a counter, so the test can see how often a click opens it.
    w.window.setIndicatorDialog(Indicator::Joins, [&] { ++opened; });
    QTest::mouseClick(master, Qt::LeftButton);
    QVERIFY(master->isChecked());
    // A left and a right click on Joins together must open the dialog only once, and the tick
    // stays off.
    QTest::mouseClick(joins, Qt::LeftButton);
    QTest::mouseClick(joins, Qt::RightButton);
    QCOMPARE(opened, 1);
    QVERIFY(!joins->isChecked());
    // The keyboard toggles the tick alone; the next UpdateIndicators puts it right.
    joins->setFocus();
    QTest::keyClick(joins, Qt::Key_Space);
    QVERIFY(joins->isChecked());
    QCOMPARE(opened, 1);
    // The space key changed no join data: the first Join's alias is still empty.
    QVERIFY(w.set.item(0).Join[0].alias.isEmpty());
    w.window.logic().UpdateIndicators();
    QVERIFY(!joins->isChecked());
}

void TestFrmOrvanta::clickDragAndDrop()
{
    Window w;
    w.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    QWidget *viewport = w.list()->viewport();

    // A press below the last row selects nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.rowPoint(8));
    QCOMPARE(w.window.selectedRow(), -1);
    QCOMPARE(w.set.CurrentItem, -1);

    // A plain click shows the item and changes nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.rowPoint(1));
    QCOMPARE(w.set.CurrentItem, 1);
    QCOMPARE(w.find<QLineEdit>(QStringLiteral("txtDescription"))->text(), QStringLiteral("B"));
    QVERIFY(!w.set.Changed);

    // Drag B into the lower half of the row below it: down by one.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.rowPoint(1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.rowPoint(2, 0.8));
    QCOMPARE(w.window.rowText(2), QStringLiteral("B"));
    QCOMPARE(w.set.CurrentItem, 2);
    QCOMPARE(w.window.selectedRow(), 2);
    QVERIFY(w.set.Changed);

    // Drag it above the first row.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.rowPoint(2));
    // y = 1 is in the upper half of row 0, so B, now at index 2, goes in front of A: A C B D
    // becomes B A C D.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 1));
    QStringList rows;
    for (int i = 0; i < w.list()->count(); ++i)
        rows.append(w.window.rowText(i));
    QCOMPARE(rows.join(QString()), QStringLiteral("BACD"));
}

void TestFrmOrvanta::deleteWithoutSelectionShowsTheMessage()
{
    Window w;
    w.fill({QStringLiteral("A"), QStringLiteral("B")});
    QString text;
    answerNextMessage(QMessageBox::Ok, &text);
    // Delete is disabled while no row is selected, so it is enabled by hand to reach the message
    // path; the answer is armed before the trigger and captures the message text.
    w.find<QAction>(QStringLiteral("mnuReportsDelete"))->setEnabled(true);
    w.find<QAction>(QStringLiteral("mnuReportsDelete"))->trigger();
    QCOMPARE(text, QStringLiteral("Please select a report from this list."));
    QCOMPARE(w.set.ItemCount, 2);

    // The Delete key on the list deletes the selected row.
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    QTest::keyClick(w.list(), Qt::Key_Delete);
    QCOMPARE(w.set.ItemCount, 1);
    QCOMPARE(w.window.rowText(0), QStringLiteral("B"));
}

// The runtime calls onExec while it executes a report, so the hook sees the window mid-run: Cancel
// must stand where Run was, with Run hidden, and the status must name the running report.
void TestFrmOrvanta::cancelDuringASetRun()
{
    Window w;
    w.fill({QStringLiteral("A"), QStringLiteral("B")});
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    auto *run = w.find<QPushButton>(QStringLiteral("cmdRun"));
    auto *cancel = w.find<QPushButton>(QStringLiteral("cmdCancelSet"));
    QVERIFY(run->isEnabled());
    bool cancelSeen = false;
    QString status;
    w.runtime.onExec = [&](std::int32_t) {
        cancelSeen =
            cancel->isVisible() && !run->isVisible() && cancel->geometry() == run->geometry();
        status = w.window.statusText();
        // Clicking Cancel inside the first report stops the set before the second, giving "1 of 2"
        // in the message and a single execRuntime call.
        if (cancel->isVisible())
            QTest::mouseClick(cancel, Qt::LeftButton);
    };
    QString text;
    answerNextMessage(QMessageBox::Ok, &text);
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY(cancelSeen);
    QCOMPARE(status, QStringLiteral("Running: A"));
    QCOMPARE(text, QStringLiteral("Set canceled after 1 of 2 reports."));
    QVERIFY(run->isVisible());
    QVERIFY(cancel->isHidden());
    QCOMPARE(w.runtime.count("execRuntime"), 1);
}

// Ctrl+A is the Save As shortcut, and the menu must get it even though a QLineEdit would use it to
// select all.
void TestFrmOrvanta::menuShortcutsInTheDescriptionBox()
{
    Window w;
    auto *box = w.find<QLineEdit>(QStringLiteral("txtDescription"));
    box->setFocus();
    // Focus arrives through window events, so it is polled rather than checked once.
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // Save As, not "select all"
    QCOMPARE(w.dialogs.shown, 1);
}

void TestFrmOrvanta::descriptionBoxLimit()
{
    Window w;
    w.fill({QStringLiteral("A")});
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    auto *box = w.find<QLineEdit>(QStringLiteral("txtDescription"));
    box->setFocus();
    // Moves the cursor after the existing "A" without selecting, so the typed text is appended
    // rather than replacing it.
    box->end(false);
    // "A" plus 50 typed x's is cut off at 40 characters in all, and the list row shows the same
    // text.
    QTest::keyClicks(box, QString(50, u'x'));
    QCOMPARE(w.set.item(0).Description.size(), 40);
    QCOMPARE(w.window.rowText(0), w.set.item(0).Description);
    QVERIFY(w.set.Changed);

    // A longer description set otherwise is shown whole and not cut.
    const QString longer(60, u'y');
    w.set.item(0).Description = longer;
    // FillBoxes writes item 0 into the boxes; the box must show all 60 characters without cutting
    // the item's description to 40.
    w.window.logic().FillBoxes(0);
    QCOMPARE(box->text(), longer);
    QCOMPARE(w.set.item(0).Description, longer);

    // Showing another item after it neither cuts the long one nor leaks it elsewhere.
    w.set.NewSet();
    // A new set with two items; item 0 is then given the long description and the list is refilled
    // to match.
    w.fill({QStringLiteral("A"), QStringLiteral("short")});
    w.set.item(0).Description = longer;
    w.window.logic().FillReportList();
    // Showing row 0 and then row 1 must leave item 0's long description whole and must not copy it
    // into item 1 or the box.
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(1));
    QCOMPARE(box->text(), QStringLiteral("short"));
    QCOMPARE(w.set.item(0).Description, longer);
    QCOMPARE(w.set.item(1).Description, QStringLiteral("short"));
}

// The splash shows fixed version and platform labels, runs the paw animation and emits finished
// once it is done.
void TestFrmOrvanta::splash()
{
    FrmSplash splash;
    QSignalSpy finished(&splash, &FrmSplash::finished);
    splash.show();
    QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
             QStringLiteral("Version 1.1.0005"));
    QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("lblPlatform"))->text(),
             QStringLiteral("For T&T\u00ae SQL 8"));
    const QPoint start = splash.paw()->pos();
    // After 1.2 seconds finished is still not emitted, while the paw has already stopped above the
    // top edge and to the right of where it started.
    QTest::qWait(1200);
    QCOMPARE(finished.count(), 0);
    // The paw climbed out at the top and stopped there, after about a second.
    QVERIFY(!splash.pawRunning());
    QVERIFY(splash.paw()->y() < 0);
    QVERIFY(splash.paw()->x() > start.x());
    // QTRY waits up to its default timeout for the single finished signal, after which the splash
    // is hidden.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!splash.isVisible());
}

// Columns: the command line, the stored window state code, the messages the prompter must record,
// and whether the window ends maximised.
void TestFrmOrvanta::loadWithACommandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("windowState");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("maximised");
    // Code 1 is expected to load as a normal window, not a minimised one; code 2 in the next row
    // ends maximised.
    QTest::newRow("none, minimised becomes normal") << QString() << 1 << QStringList{} << false;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/a.ovs") << 2
                                  << QStringList{QStringLiteral(
                                         "/nonexistent/a.ovs\r\nFile not found.")}
                                  << true;
    // The quoted path is not found either, and the message repeats the command line with its
    // quotes, then CRLF and "File not found.".
    QTest::newRow("quoted path") << QStringLiteral("\"/nonexistent/a.ovs\"") << 0
                                 << QStringList{QStringLiteral(
                                        "\"/nonexistent/a.ovs\"\r\nFile not found.")}
                                 << false;
}

// Loads the window the way the program starts it. The RecordingPrompter keeps message texts
// instead of showing boxes, and the title stays untitled because no file is loaded.
void TestFrmOrvanta::loadWithACommandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(int, windowState);
    QFETCH(QStringList, messages);
    QFETCH(bool, maximised);
    AppSettings settings;
    settings.WindowState = std::int16_t(windowState);
    // One recent file appears as its file name alone behind the "&1 " mnemonic, with the separator
    // action shown.
    settings.RecentFiles = {QStringLiteral("/srv/sets/a.ovs")};
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    const auto window = loadMainWindow(set, settings, prompter, access, commandLine);
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled.ovs - Orvanta"));
    QCOMPARE(bool(window->windowState() & Qt::WindowMaximized), maximised);
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("mnuFileRecentFileList1"))->text(),
             QStringLiteral("&1 a.ovs"));
    QVERIFY(window->findChild<QAction *>(QStringLiteral("mnuDashFileList"))->isVisible());
    QCOMPARE(window->hintFor(window->findChild<QWidget *>(QStringLiteral("cmdRun"))),
             QStringLiteral("Run the complete report set"));
    // The window is declared after the set and so is destroyed first at scope end; clearing the
    // view first leaves the set with no pointer to it.
    set.setView(nullptr);
}

// Drives the real Qt file dialog: it opens an empty file in a temporary folder, with the read-only
// option offered.
void TestFrmOrvanta::openDialogReadOnlyBox()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("daily.ovs"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QtFileDialogs dialogs;
    FileDialogSpec spec;
    spec.title = QStringLiteral("Open Report Set");
    spec.folder = dir.path();
    // The filter lists pairs of description and pattern separated by bars.
    spec.filter = QStringLiteral("Report Sets (*.ovs)|*.ovs|All files (*.*)|*.*");
    spec.defaultExtension = QStringLiteral("ovs");
    spec.showReadOnly = true;
    QString title;
    // Runs on the next modal widget: anything other than a file dialog is closed, while the file
    // dialog has its title recorded, its read-only box ticked if present, the file selected and
    // the dialog accepted.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("chkReadOnly")))
            box->setChecked(true);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The choice must carry the selected path and the read-only tick.
    const auto choice = dialogs.open(spec);
    QCOMPARE(title, QStringLiteral("Open Report Set"));
    QVERIFY(choice.has_value());
    QCOMPARE(choice->path, path);
    QVERIFY(choice->readOnly);
}

// With unsaved changes, closing asks to save: Cancel keeps the window open and close() returns
// false without emitting closeAccepted.
void TestFrmOrvanta::closing()
{
    Window w;
    QSignalSpy accepted(&w.window, &FrmOrvanta::closeAccepted);
    w.fill({QStringLiteral("A")});
    w.set.Changed = true;
    QString text;
    answerNextMessage(QMessageBox::Cancel, &text);
    QVERIFY(!w.window.close());
    QCOMPARE(text, QStringLiteral("Save changes to Untitled.ovs?"));
    QVERIFY(w.window.isVisible());
    QCOMPARE(accepted.count(), 0);

    // No discards the changes; the window closes, closeAccepted fires once, and the window state
    // code reads 0.
    answerNextMessage(QMessageBox::No);
    QVERIFY(w.window.close());
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(w.window.windowStateCode(), 0);
}

// The runtime cannot be shut down under a running report: closing during a run cancels the
// set and closes the window once the running report has ended.
void TestFrmOrvanta::closingDuringARun()
{
    Window w;
    QSignalSpy accepted(&w.window, &FrmOrvanta::closeAccepted);
    w.fill({QStringLiteral("A"), QStringLiteral("B")});
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    // Starts true so the test fails if the hook never runs.
    bool closedDuringRun = true;
    w.runtime.onExec = [&](std::int32_t) {
        // The close request comes while the first report is executing; the window must still be
        // visible right after it.
        if (w.runtime.count("execRuntime") == 1) {
            w.window.close();
            closedDuringRun = !w.window.isVisible();
        }
    };
    // Armed before Run, since the cancel message appears while the click is being handled.
    answerNextMessage(QMessageBox::Ok); // "Set canceled after 1 of 2 reports."
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("cmdRun")), Qt::LeftButton);
    QVERIFY(!closedDuringRun);
    QCOMPARE(w.runtime.count("execRuntime"), 1);
    // The close completes only after the running report ends, so its signal is polled for.
    QTRY_COMPARE(accepted.count(), 1);
    QVERIFY(!w.window.isVisible());
}

// Without a viewer program View -> Log shows the log in the program's own window, at its
// end, instead of a message that the viewer could not be started.
void TestFrmOrvanta::logWithoutAViewer()
{
    Window w;
    QTemporaryDir dir;
    w.settings.LogViewer = QStringLiteral("no-such-viewer-anywhere");
    w.set.FilePath = dir.filePath(QStringLiteral("Daily.ovs"));
    // Each LogMsg call adds a CRLF-led line to the log kept for this set path.
    QVERIFY(LogMsg(w.set.FilePath, QStringLiteral("\r\nSet=first")).ok());
    QVERIFY(LogMsg(w.set.FilePath, QStringLiteral("\r\nSet=p\u00e4ssed")).ok());
    w.find<QAction>(QStringLiteral("mnuViewLog"))->trigger();
    auto *log = w.window.findChild<LogWindow *>();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    // The log window shows the two lines with LF line ends and keeps the non-ASCII character
    // intact.
    QCOMPARE(log->text(), QStringLiteral("\nSet=first\n\nSet=p\u00e4ssed\n"));
    auto *text = log->findChild<QPlainTextEdit *>();
    QVERIFY(text->isReadOnly());
    // characterCount counts the final paragraph separator, so count - 1 is the position at the
    // very end of the text.
    QCOMPARE(text->textCursor().position(), text->document()->characterCount() - 1);
    // No message box was left open instead of the log window.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    log->close();
}

// Creates the application object and runs every test slot in declaration order.
QTEST_MAIN(TestFrmOrvanta)
#include "tst_frmorvanta.moc"
