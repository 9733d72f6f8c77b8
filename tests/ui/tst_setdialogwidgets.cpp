/*
 * Drives the main window's set dialogs end to end through real widgets. Each test builds the
 * composed window, arms a one-shot handler for the next modal dialog with drive, and then fires
 * the control that opens it. The handler inspects and edits the dialog's named children and clicks
 * its buttons. Once the modal returns, the test checks what reached the report set (item
 * parameters, instructions, timer fields) and its Changed flag. Changed is cleared before each
 * cancel path, so any stored change would show up.
 */
#include "appsettings.h"
#include "frminstructions.h"
#include "frmorvanta.h"
#include "frmparameters.h"
#include "frmtimer.h"
#include "mainwindowload.h"
#include "modalhelper.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "setdialogs.h"
#include "settimer.h"
#include "testclock.h"
#include "windowlogic.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orv;
using namespace orv::test;

namespace {

// Fixed moment for the window's clock. At 05:05:30 pm the shown minute, 05:05 pm, already lies in
// the past, and the timer test relies on that.
const QDateTime kNow(QDate(2026, 12, 13), QTime(17, 5, 30));

// The window as the program composes it, over a recording runtime and prompter, with one
// item selected.
struct Window
{
    // Members are built in declaration order, so the objects that access, set and window hold
    // references to must be declared above them. Reordering would hand them unconstructed members.
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access{runtime};
    ReportSet set{settings, prompter};
    FrmOrvanta window{set, settings, prompter, access};
    TestClock clock;

    // The set gets the window's logic as its view and the dialogs are registered before NewSet
    // runs. The clock goes onto the window's Timer1 before any dialog reads the time. The wait for
    // exposure lets the geometry and focus checks see a laid-out window.
    Window()
    {
        set.setView(&window.logic());
        registerSetDialogs(window, set, prompter);
        clock.at = kNow;
        timer()->setClock(clock);
        set.NewSet();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Members are destroyed in reverse order, so window, and with it its logic, goes before set.
    // Detaching the view first keeps set from holding a pointer to the destroyed logic.
    ~Window() { set.setView(nullptr); }

    // Adds count items named R0, R1, … with descriptions, refreshes the list, and selects and
    // makes current row 0. It enables the controls for that selection and then clears Changed, so
    // each test sees only its own edits.
    void fillAndSelect(int count)
    {
        for (int i = 0; i < count; ++i) {
            set.NewItem();
            set.item(i).RI_REPORT = QStringLiteral("R%1").arg(i);
            set.item(i).Description = QStringLiteral("Item %1").arg(i);
        }
        window.logic().FillReportList();
        window.selectRow(0);
        set.CurrentItem = 0;
        window.logic().EnableControls();
        set.Changed = false;
    }

    // findChild searches all descendants by object name and yields null when none matches.
    template <typename T> T *find(const QString &name) { return window.findChild<T *>(name); }
    // The schedule driver is the window's child object named Timer1.
    SetTimer *timer() { return find<SetTimer>(QStringLiteral("Timer1")); }
};

// Acts on the next modal dialog and closes it if `act` left it open (a failed check).
void drive(std::function<void(QWidget *)> act)
{
    // The handler runs while the modal is showing. A failed check returns out of act early, and
    // the dialog would then stay open, blocking the code that opened it.
    onNextModal([act = std::move(act)](QWidget *modal) {
        act(modal);
        if (modal->isVisible())
            modal->close();
    });
}

// The focus leaves a box (the offscreen platform moves no real focus between windows).
void leave(QWidget *box)
{
    // The box's own focus-out handling rewrites its text, and a tab-reason event is enough to
    // trigger it.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Same lookup inside a dialog, with the object name given as a C string.
template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestSetDialogWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parametersDialog();
    void copyParametersDialog();
    void instructionsDialog();
    void instructionsShownWhenASetOpens();
    void instructionsOfTheCommandLineSetAfterTheWindow();
    void timerDialog();
    void timerLabelMovesNoButton_data();
    void timerLabelMovesNoButton();
    void descriptionRefusesTheFieldMarker();
};

void TestSetDialogWidgets::parametersDialog()
{
    Window w;
    w.fillAndSelect(1);
    auto *check = w.find<QCheckBox>(QStringLiteral("chkParameters"));
    QVERIFY(check->isEnabled());
    QVERIFY(!check->isChecked());
    bool seen = false;
    drive([&](QWidget *modal) {
        auto *dialog = qobject_cast<FrmParameters *>(modal);
        QVERIFY(dialog);
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Parameters"));
        QCOMPARE(dialog->rowCount(), 1);
        auto *name0 = child<QLineEdit>(dialog, "txtParName0");
        // Name boxes take at most 20 characters and value boxes at most 100.
        QCOMPARE(name0->maxLength(), 20);
        QCOMPARE(child<QLineEdit>(dialog, "txtParValue0")->maxLength(), 100);
        QTest::keyClicks(name0, QStringLiteral("Region"));
        QTest::keyClicks(child<QLineEdit>(dialog, "txtParValue0"), QStringLiteral("East"));
        auto *add = child<QPushButton>(dialog, "cmdAdd");
        // Starting from one row, the first nine clicks add rows 2 to 10. The tenth is refused with
        // the limit message, so exactly one prompt is recorded.
        for (int i = 0; i < 10; ++i)
            add->click();
        QCOMPARE(dialog->rowCount(), 10);
        QCOMPARE(w.prompter.texts(),
                 QStringList{QStringLiteral("No more than 10 parameters are allowed.")});
        auto *row9 = child<QLineEdit>(dialog, "txtParName9");
        // Focus moves to the newest row, which sits below the one before it.
        QCOMPARE(dialog->focusWidget(), row9);
        QVERIFY(row9->y() > child<QLineEdit>(dialog, "txtParName8")->y());
        // A "::" in a value is refused at OK, and the dialog stays.
        child<QLineEdit>(dialog, "txtParName3")->setText(QStringLiteral("Path"));
        child<QLineEdit>(dialog, "txtParValue3")->setText(QStringLiteral("C::x"));
        child<QPushButton>(dialog, "cmdOK")->click();
        QVERIFY(dialog->isVisible());
        // The second prompt is the refusal of "::" and carries the exclamation icon.
        QCOMPARE(w.prompter.prompts.size(), 2);
        QCOMPARE(w.prompter.prompts.last().icon, PromptIcon::Exclamation);
        child<QLineEdit>(dialog, "txtParValue3")->setText(QStringLiteral("C:/x"));
        child<QPushButton>(dialog, "cmdOK")->click();
    });
    // The press opens the dialog, and the handler runs inside this call, so seen is already
    // settled when it returns.
    QTest::mousePress(check, Qt::LeftButton);
    QVERIFY(seen);
    // Filled rows are stored packed. Rows 0 and 3 become Parameter[0] and Parameter[1], the empty
    // rows between them leave no gap, and Parameter[2] stays empty.
    QCOMPARE(w.set.item(0).Parameter[0],
             (ParameterEntry{QStringLiteral("Region"), QStringLiteral("East")}));
    QCOMPARE(w.set.item(0).Parameter[1],
             (ParameterEntry{QStringLiteral("Path"), QStringLiteral("C:/x")}));
    QVERIFY(w.set.item(0).Parameter[2].name.isEmpty());
    QVERIFY(w.set.Changed);
    // The check box turns on once at least one parameter is stored.
    QVERIFY(check->isChecked());

    // Cancel stores nothing.
    w.set.Changed = false;
    drive([](QWidget *modal) {
        // Reopening shows only the two stored rows, not the ten rows of the last edit.
        QCOMPARE(qobject_cast<FrmParameters *>(modal)->rowCount(), 2);
        child<QLineEdit>(modal, "txtParValue0")->setText(QStringLiteral("West"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mousePress(check, Qt::LeftButton);
    QCOMPARE(w.set.item(0).Parameter[0].value, QStringLiteral("East"));
    QVERIFY(!w.set.Changed);
}

void TestSetDialogWidgets::copyParametersDialog()
{
    Window w;
    w.fillAndSelect(2);
    // Only item 0 has Region, so copying all gives item 1 a parameter it lacked.
    w.set.item(0).Parameter[0] = {QStringLiteral("Region"), QStringLiteral("East")};
    auto *action = w.find<QAction>(QStringLiteral("mnuCopyParameters"));
    QVERIFY(action->isEnabled());
    drive([](QWidget *modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Copy Parameters"));
        // The dialog opens on the defined-only choice, and the test switches to copying all.
        QVERIFY(child<QRadioButton>(modal, "optCopyDefined")->isChecked());
        child<QRadioButton>(modal, "optCopyAll")->setChecked(true);
        child<QPushButton>(modal, "cmdCopy")->click();
    });
    action->trigger();
    // The copy result is reported as the only prompt, after the dialog closes.
    QCOMPARE(w.prompter.prompts.size(), 1);
    const Prompt &p = w.prompter.prompts.constFirst();
    // The second item had no Region: the result warns that it was given one.
    QCOMPARE(p.text, QStringLiteral("Parameter copy results:\r\n\r\nAll copied.\r\n\r\nWarning: 1 "
                                    "item(s) got parameters they did not have. An item whose "
                                    "report does not declare such a parameter fails with error "
                                    "J when it runs; remove the parameter from that item in "
                                    "Parameters."));
    QCOMPARE(p.title, QStringLiteral("Parameters"));
    QCOMPARE(p.icon, PromptIcon::Information);
    QCOMPARE(w.set.item(1).Parameter[0].value, QStringLiteral("East"));
    QVERIFY(w.set.Changed);

    // Cancel copies nothing.
    w.set.Changed = false;
    // Item 0 now holds South, so a copy made despite Cancel would show in item 1.
    w.set.item(0).Parameter[0].value = QStringLiteral("South");
    drive([](QWidget *modal) { child<QPushButton>(modal, "cmdCancel")->click(); });
    action->trigger();
    QCOMPARE(w.set.item(1).Parameter[0].value, QStringLiteral("East"));
    QVERIFY(!w.set.Changed);
}

void TestSetDialogWidgets::instructionsDialog()
{
    Window w;
    // Stored instructions mark line breaks with "||", and the dialog shows each part on its own
    // line.
    w.set.Instructions = QStringLiteral("First||Second");
    bool seen = false;
    drive([&](QWidget *modal) {
        auto *dialog = qobject_cast<FrmInstructions *>(modal);
        QVERIFY(dialog);
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Report Set Instructions"));
        auto *text = child<QPlainTextEdit>(dialog, "txtInstructions");
        QCOMPARE(text->toPlainText(), QStringLiteral("First\nSecond"));
        QVERIFY(!child<QCheckBox>(dialog, "chkDisplayInstOnOpen")->isChecked());
        auto *ok = child<QPushButton>(dialog, "cmdOK");
        auto *cancel = child<QPushButton>(dialog, "cmdCancel");
        // OK is not the default button, so Return in the text adds a line instead of accepting.
        QVERIFY(!ok->isDefault());
        // The buttons sit side by side at the bottom, below the check box.
        QCOMPARE(ok->y(), cancel->y());
        QVERIFY(ok->x() + ok->width() < cancel->x());
        QVERIFY(child<QCheckBox>(dialog, "chkDisplayInstOnOpen")->y() >
                text->y() + text->height() - 1);
        text->moveCursor(QTextCursor::End);
        text->setFocus();
        // Enter starts a new line and does not close the dialog.
        QTest::keyClick(text, Qt::Key_Return);
        // The tab is typed into the text rather than moving focus, as the stored "\t" below shows.
        // The trailing "::" makes OK refuse.
        QTest::keyClicks(text, QStringLiteral("Third\tC::"));
        QVERIFY(dialog->isVisible());
        child<QCheckBox>(dialog, "chkDisplayInstOnOpen")->setChecked(true);
        ok->click();
        QVERIFY(dialog->isVisible()); // "::" refused
        QCOMPARE(w.prompter.prompts.size(), 1);
        // Backspace drops one colon, leaving "C:", which OK accepts.
        QTest::keyClick(text, Qt::Key_Backspace);
        ok->click();
    });
    QTest::keyClick(&w.window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(seen);
    // The new line goes back to "||", and the tab is kept as typed.
    QCOMPARE(w.set.Instructions, QStringLiteral("First||Second||Third\tC:"));
    // The display-on-open check box is stored as the character 'Y'.
    QCOMPARE(w.set.DisplayInstructions, QChar(u'Y'));
    QVERIFY(w.set.Changed);
}

void TestSetDialogWidgets::instructionsShownWhenASetOpens()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flagged.ovs"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A minimal set file whose DisplayInstructions flag is Y, so opening it shows the
        // instructions dialog.
        file.write("FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\n"
                   "Instructions::Read me first.\r\nDisplayInstructions::Y\r\n"
                   "- - - - 1 - - - -\r\nRI_REPORT::R\r\nSetEnd");
    }
    Window w;
    QString shown;
    drive([&](QWidget *modal) {
        shown = child<QPlainTextEdit>(modal, "txtInstructions")->toPlainText();
        // The set is read and shown before its instructions.
        QCOMPARE(w.window.rowCount(), 1);
        child<QPushButton>(modal, "cmdCancel")->click();
    });
    // The dialog runs inside OpenReportSet, after the list is filled, as the check in the handler
    // shows.
    QVERIFY(w.set.OpenReportSet(path, QStringLiteral("flagged.ovs")));
    QCOMPARE(shown, QStringLiteral("Read me first."));
    // Closing the shown instructions with Cancel leaves the freshly opened set unchanged.
    QVERIFY(!w.set.Changed);
}

void TestSetDialogWidgets::instructionsOfTheCommandLineSetAfterTheWindow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flagged.ovs"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("FileVersion::Version 1.1 SQL\r\nInstructions::Hello\r\n"
                   "DisplayInstructions::Y\r\n- - - - 1 - - - -\r\nRI_REPORT::R\r\nSetEnd");
    }
    // Built by hand because loadMainWindow creates the window itself, from the path it is given.
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    int opened = 0;
    bool windowVisible = false;
    // Stays null while loadMainWindow runs, so the handler tests it before asking for visibility.
    std::unique_ptr<FrmOrvanta> window;
    drive([&](QWidget *modal) {
        ++opened;
        windowVisible = window && window->isVisible();
        child<QPushButton>(modal, "cmdOK")->click();
    });
    // The set is read while the window is made, yet its instructions are not shown before the
    // window is.
    window = loadMainWindow(set, settings, prompter, access, path);
    QCOMPARE(window->rowCount(), 1);
    QCOMPARE(opened, 0);
    window->show();
    // After show, the dialog comes from the event loop, which QTRY_COMPARE keeps turning until the
    // count matches or it times out. windowVisible proves the window was already up.
    QTRY_COMPARE(opened, 1);
    QVERIFY(windowVisible);
    // window is declared after set and so is destroyed first; detaching keeps set from pointing at
    // its logic.
    set.setView(nullptr);
}

void TestSetDialogWidgets::timerDialog()
{
    Window w;
    w.fillAndSelect(1);
    auto *cmdTimer = w.find<QToolButton>(QStringLiteral("cmdTimer"));
    QVERIFY(cmdTimer->isEnabled());
    drive([&](QWidget *modal) {
        QVERIFY(qobject_cast<FrmTimer *>(modal));
        QCOMPARE(modal->windowTitle(), QStringLiteral("Timer Settings"));
        // Now is shown to the minute in 12-hour form with a lowercase pm, so the 30 seconds are
        // dropped.
        QCOMPARE(child<QLabel>(modal, "lblCurrentDateTime")->text(),
                 QStringLiteral("12/13/2026 05:05 pm"));
        auto *date = child<QLineEdit>(modal, "txtTimerDate");
        auto *time = child<QLineEdit>(modal, "txtTimerTime");
        // Copy fills both boxes with the current date and minute.
        child<QPushButton>(modal, "cmdCopy")->click();
        QCOMPARE(date->text(), QStringLiteral("12/13/2026"));
        QCOMPARE(time->text(), QStringLiteral("05:05 pm"));
        child<QPushButton>(modal, "cmdOK")->click(); // this very minute has passed
        QCOMPARE(w.prompter.texts(),
                 QStringList{QStringLiteral("The selected time has already passed.")});
        QCOMPARE(w.prompter.prompts.last().title, QStringLiteral("Timer"));
        QVERIFY(modal->isVisible());
        // The time arrow steps by one hour, 05:05 pm to 06:05 pm. Date up then down returns to the
        // same day.
        child<QToolButton>(modal, "cmdTimeUp")->click();
        QCOMPARE(time->text(), QStringLiteral("06:05 pm"));
        child<QToolButton>(modal, "cmdDateUp")->click();
        child<QToolButton>(modal, "cmdDateDown")->click();
        QCOMPARE(date->text(), QStringLiteral("12/13/2026"));
        // Leaving a box writes it in its display form.
        date->setText(QStringLiteral("12/13/26"));
        leave(date);
        QCOMPARE(date->text(), QStringLiteral("12/13/2026"));
        time->setText(QStringLiteral("18:06"));
        leave(time);
        QCOMPARE(time->text(), QStringLiteral("06:06 pm"));
        child<QPushButton>(modal, "cmdOK")->click();
    });
    // Accepting stores the boxes, shows "date time" in the window's label, switches the schedule
    // on and marks the set changed.
    QTest::mouseClick(cmdTimer, Qt::LeftButton);
    QCOMPARE(w.find<QLabel>(QStringLiteral("lblTimerTime"))->text(),
             QStringLiteral("12/13/2026 06:06 pm"));
    QVERIFY(w.window.logic().TimerOn());
    QVERIFY(w.timer()->timerActive());
    QVERIFY(w.set.Changed);

    // Cancel changes nothing, after Copy too.
    w.set.Changed = false;
    // Reopening shows the stored time. Copy then Cancel keeps 06:06 pm and the running schedule.
    drive([](QWidget *modal) {
        QCOMPARE(child<QLineEdit>(modal, "txtTimerTime")->text(), QStringLiteral("06:06 pm"));
        child<QPushButton>(modal, "cmdCopy")->click();
        child<QPushButton>(modal, "cmdCancel")->click();
    });
    QTest::mouseClick(cmdTimer, Qt::LeftButton);
    QVERIFY(w.timer()->timerActive());
    QCOMPARE(w.set.TimerTime, QStringLiteral("06:06 pm"));
    QVERIFY(!w.set.Changed);

    // Clear.
    drive([](QWidget *modal) { child<QPushButton>(modal, "cmdClear")->click(); });
    QTest::mouseClick(cmdTimer, Qt::LeftButton);
    QVERIFY(!w.timer()->timerActive());
    QVERIFY(w.find<QLabel>(QStringLiteral("lblTimerTime"))->text().isEmpty());
    QVERIFY(w.set.TimerDate.isEmpty());
}

void TestSetDialogWidgets::timerLabelMovesNoButton_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // Two date and time pairs, so the check holds for more than one label text.
    QTest::newRow("evening") << QStringLiteral("12/31/2026") << QStringLiteral("11:45 pm");
    QTest::newRow("morning") << QStringLiteral("08/28/2088") << QStringLiteral("08:08 am");
}

// The label appears, blinks bold and goes, and no button of the toolbar moves: a click
// meant for the timer must not land on Run Set.
void TestSetDialogWidgets::timerLabelMovesNoButton()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    Window w;
    w.fillAndSelect(1);
    const QStringList names{QStringLiteral("cmdRun"), QStringLiteral("cmdTimer"),
                            QStringLiteral("sscTools8"), QStringLiteral("sscTools0")};
    // Pending layout is processed before reading geometry. Positions are mapped into window
    // coordinates, so a shift of any parent container also counts as a move.
    const auto places = [&w, &names] {
        QApplication::processEvents();
        QList<QRect> rects;
        for (const QString &name : names) {
            auto *button = w.find<QWidget>(name);
            rects << QRect(button->mapTo(&w.window, QPoint()), button->size());
        }
        return rects;
    };
    const QList<QRect> before = places();
    w.set.TimerDate = date;
    w.set.TimerTime = time;
    // Arming straight from the set's fields shows the label without the dialog.
    w.timer()->EnableTimer(true);
    QCOMPARE(w.find<QLabel>(QStringLiteral("lblTimerTime"))->text(), date + u' ' + time);
    QCOMPARE(places(), before);
    w.timer()->tick(); // bold
    QCOMPARE(places(), before);
    // A second tick, so both label weights of the blink are measured.
    w.timer()->tick();
    QCOMPARE(places(), before);
    // Disarming removes the label text, the last state whose layout must match before.
    w.timer()->EnableTimer(false);
    QCOMPARE(places(), before);
}

void TestSetDialogWidgets::descriptionRefusesTheFieldMarker()
{
    Window w;
    w.fillAndSelect(1);
    auto *box = w.find<QLineEdit>(QStringLiteral("txtDescription"));
    box->clear();
    // The second colon of a "::" pair is dropped as it is typed, giving "Mon:Fri".
    QTest::keyClicks(box, QStringLiteral("Mon::Fri"));
    QCOMPARE(box->text(), QStringLiteral("Mon:Fri"));
    // Each edit reaches the selected item at once, with no separate save.
    QCOMPARE(w.set.item(0).Description, QStringLiteral("Mon:Fri"));
    // The status bar names the refused marker.
    QVERIFY(w.window.statusText().contains(QStringLiteral("\"::\"")));
    // What the program itself puts there is not checked (a read value holds no "::").
    w.window.setDescriptionText(QStringLiteral("a:b"));
    QCOMPARE(box->text(), QStringLiteral("a:b"));
}

QTEST_MAIN(TestSetDialogWidgets)
#include "tst_setdialogwidgets.moc"
