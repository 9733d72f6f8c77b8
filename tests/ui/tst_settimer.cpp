/*
 * Exercises the timer's schedule logic without a real dialog. TimerDialogLogic's static helpers
 * step and rewrite date and time texts, and its set, clear, initial and copyNow read and write the
 * report set's timer fields. SetTimer's tick blinks the label and runs the set once the moment is
 * strictly past. The fixture fixes the clock and replaces the timer's label-weight and run hooks
 * with recorders, so each test moves clock.at, ticks, and counts runs and bold steps. The last two
 * tests attach a real RunEngine to check that a due tick never starts a run during another run or
 * a preview.
 */
#include "runengine.h"
#include "settimer.h"
#include "testclock.h"
#include "timerdialoglogic.h"
#include "uitestfixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

namespace {

// Same fixed moment, half a minute before the 05:06 pm the run tests schedule.
const QDateTime kNow(QDate(2026, 12, 13), QTime(17, 5, 30));

// The window's side of the schedule over a fake view, with the set run counted.
struct TimerFixture : WindowFixture
{
    // Declared before timer, which is built on the base's set and logic. dialog comes after timer
    // because it takes timer by reference.
    TestClock clock;
    SetTimer timer{set, logic};
    TimerDialogLogic dialog{set, timer};
    QList<bool> boldSteps;
    int runs = 0;

    TimerFixture()
    {
        clock.at = kNow;
        timer.setClock(clock);
        // The hooks replace bolding the label and running the set with recorders that the tests
        // inspect.
        timer.setLabelBold = [this](bool bold) { boldSteps.append(bold); };
        timer.runSet = [this] { ++runs; };
    }
};

} // namespace

class TestSetTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void adjustDate_data();
    void adjustDate();
    void adjustTime_data();
    void adjustTime();
    void leavingABox_data();
    void leavingABox();
    void set_data();
    void set();
    void rejectedSetLeavesTheScheduleOff();
    void clear();
    void dialogTexts();
    void dueTickRunsOnceAndStopsBlinking();
    void scheduleGoneBeforeItsMoment_data();
    void scheduleGoneBeforeItsMoment();
    void unreadableLabel();
    void noTickRunsDuringARun();
    void theDueRunWaitsForAPreview();
};

void TestSetTimer::adjustDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    // step counts days. Stepping up from the year's last day rolls into the next year, and
    // stepping down from 3/1/24 reads the short year as 2024 and lands on the leap day.
    QTest::newRow("up") << QStringLiteral("12/31/2026") << 1 << QStringLiteral("01/01/2027")
                        << QString();
    QTest::newRow("down, short year read")
        << QStringLiteral("3/1/24") << -1 << QStringLiteral("02/29/2024") << QString();
    // An empty box is left alone with no message, while unreadable text is kept and reported.
    QTest::newRow("empty: nothing, no message") << QString() << 1 << QString() << QString();
    QTest::newRow("not a date") << QStringLiteral("soon") << 1 << QStringLiteral("soon")
                                << QStringLiteral("Invalid date.");
}

void TestSetTimer::adjustDate()
{
    QFETCH(QString, text);
    QFETCH(int, step);
    QFETCH(QString, result);
    QFETCH(QString, message);
    // An absent text means the box is untouched, so value_or(text) lets rows give the unchanged
    // text as the result. An absent message means no error.
    const auto o = TimerDialogLogic::AdjustDate(text, step);
    QCOMPARE(o.text.value_or(text), result);
    QCOMPARE(o.message.value_or(QString()), message);
}

void TestSetTimer::adjustTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    // step counts hours. 11:30 pm plus one wraps to 12:30 am, and a 24-hour 13:05 plus one is
    // written as 02:05 pm.
    QTest::newRow("across midnight")
        << QStringLiteral("11:30 pm") << 1 << QStringLiteral("12:30 am") << QString();
    QTest::newRow("down across midnight")
        << QStringLiteral("12:10 am") << -1 << QStringLiteral("11:10 pm") << QString();
    QTest::newRow("24-hour typed")
        << QStringLiteral("13:05") << 1 << QStringLiteral("02:05 pm") << QString();
    QTest::newRow("empty") << QString() << -1 << QString() << QString();
    QTest::newRow("not a time") << QStringLiteral("noon") << 1 << QStringLiteral("noon")
                                << QStringLiteral("Invalid time.");
}

void TestSetTimer::adjustTime()
{
    QFETCH(QString, text);
    QFETCH(int, step);
    QFETCH(QString, result);
    QFETCH(QString, message);
    const auto o = TimerDialogLogic::AdjustTime(text, step);
    QCOMPARE(o.text.value_or(text), result);
    QCOMPARE(o.message.value_or(QString()), message);
}

void TestSetTimer::leavingABox_data()
{
    QTest::addColumn<bool>("isDate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Leaving a box rewrites readable input as two-digit month and day with a four-digit year, or
    // as a two-digit 12-hour time with lowercase am/pm. 0:15 becomes 12:15 am, and unreadable text
    // stays as typed.
    QTest::newRow("date") << true << QStringLiteral("1/5/27") << QStringLiteral("01/05/2027");
    QTest::newRow("ISO date") << true << QStringLiteral("2027-01-05")
                              << QStringLiteral("01/05/2027");
    QTest::newRow("bad date kept")
        << true << QStringLiteral("13/45/27") << QStringLiteral("13/45/27");
    QTest::newRow("time") << false << QStringLiteral("9:05 PM") << QStringLiteral("09:05 pm");
    QTest::newRow("24-hour") << false << QStringLiteral("0:15") << QStringLiteral("12:15 am");
    QTest::newRow("bad time kept") << false << QStringLiteral("25:00") << QStringLiteral("25:00");
}

void TestSetTimer::leavingABox()
{
    QFETCH(bool, isDate);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(isDate ? TimerDialogLogic::dateOnLeave(typed) : TimerDialogLogic::timeOnLeave(typed),
             shown);
}

void TestSetTimer::set_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // Accepted rows expect focus 0. Refused rows expect the box the message concerns.
    const int dateBox = int(TimerDialogLogic::Box::Date);
    const int timeBox = int(TimerDialogLogic::Box::Time);
    // Now is 12/13/2026 05:05:30 pm.
    QTest::newRow("later today") << QStringLiteral("12/13/2026") << QStringLiteral("05:06 pm")
                                 << QString() << 0;
    // Accepted although the hour is earlier than now, because the whole date and time is compared,
    // not the time alone.
    QTest::newRow("tomorrow, earlier hour")
        << QStringLiteral("12/14/2026") << QStringLiteral("08:00 am") << QString() << 0;
    QTest::newRow("empty date") << QString() << QStringLiteral("05:06 pm")
                                << QStringLiteral("Invalid date.") << dateBox;
    // The date is checked first, so two bad boxes report only the date.
    QTest::newRow("bad date before bad time")
        << QStringLiteral("x") << QStringLiteral("y") << QStringLiteral("Invalid date.") << dateBox;
    QTest::newRow("empty time") << QStringLiteral("12/14/2026") << QString()
                                << QStringLiteral("Invalid time.") << timeBox;
    QTest::newRow("bad time") << QStringLiteral("12/14/2026") << QStringLiteral("25:99")
                              << QStringLiteral("Invalid time.") << timeBox;
    QTest::newRow("yesterday") << QStringLiteral("12/12/2026") << QStringLiteral("11:00 pm")
                               << QStringLiteral("The selected date has already passed.")
                               << dateBox;
    // 05:05 pm means 05:05:00, which is earlier than 05:05:30, so it is refused as past.
    QTest::newRow("this very minute")
        << QStringLiteral("12/13/2026") << QStringLiteral("05:05 pm")
        << QStringLiteral("The selected time has already passed.") << timeBox;
}

void TestSetTimer::set()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, message);
    QFETCH(int, focus);
    TimerFixture f;
    f.set.Changed = false;
    // Every expectation follows from whether a message is expected. Only acceptance switches the
    // schedule on, marks Changed, stores both texts and sets the label to "date time".
    const auto outcome = f.dialog.set(date, time);
    QCOMPARE(outcome.message.value_or(QString()), message);
    QCOMPARE(int(outcome.focus), focus);
    QCOMPARE(outcome.accepted, message.isEmpty());
    QCOMPARE(f.logic.TimerOn(), message.isEmpty());
    QCOMPARE(f.timer.timerActive(), message.isEmpty());
    QCOMPARE(f.set.Changed, message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(f.set.TimerDate, date);
        QCOMPARE(f.set.TimerTime, time);
        QCOMPARE(f.view.timerLabel, date + u' ' + time);
    } else {
        QCOMPARE(f.view.timerLabel, QString());
    }
}

// A refused second set switches a running schedule off, while the texts stored by the first set
// are kept.
void TestSetTimer::rejectedSetLeavesTheScheduleOff()
{
    TimerFixture f;
    QVERIFY(f.dialog.set(QStringLiteral("12/14/2026"), QStringLiteral("09:00 am")).accepted);
    QVERIFY(f.logic.TimerOn());
    QVERIFY(!f.dialog.set(QString(), QStringLiteral("09:00 am")).accepted);
    QVERIFY(!f.logic.TimerOn());
    QVERIFY(!f.timer.timerActive());
    QCOMPARE(f.view.timerLabel, QString());
    // The earlier texts stay, for the next opening of the dialog.
    QCOMPARE(f.dialog.initial(),
             (TimerDialogLogic::Boxes{QStringLiteral("12/14/2026"), QStringLiteral("09:00 am")}));
}

void TestSetTimer::clear()
{
    TimerFixture f;
    QVERIFY(f.dialog.set(QStringLiteral("12/14/2026"), QStringLiteral("09:00 am")).accepted);
    f.set.Changed = false;
    // Clearing marks the set changed, so the emptied timer fields get saved.
    f.dialog.clear();
    QVERIFY(!f.logic.TimerOn());
    QVERIFY(!f.timer.timerActive());
    QVERIFY(f.set.TimerDate.isEmpty() && f.set.TimerTime.isEmpty());
    QVERIFY(f.set.Changed);
}

void TestSetTimer::dialogTexts()
{
    TimerFixture f;
    f.set.TimerDate = QStringLiteral(" 12/31/26 ");
    f.set.TimerTime = QStringLiteral("10:00 pm ");
    // The clock text drops seconds. initial only trims the stored texts, keeping the two-digit
    // year.
    QCOMPARE(f.dialog.clockText(), QStringLiteral("12/13/2026 05:05 pm"));
    QCOMPARE(f.dialog.copyNow(),
             (TimerDialogLogic::Boxes{QStringLiteral("12/13/2026"), QStringLiteral("05:05 pm")}));
    QCOMPARE(f.dialog.initial(),
             (TimerDialogLogic::Boxes{QStringLiteral("12/31/26"), QStringLiteral("10:00 pm")}));
}

// Timeline: ticks at 05:05:30 and 05:05:59 only blink, bold then normal. At 05:06:00 the time
// equals the moment and is not past. At 05:06:01 the set runs once, the schedule goes off and the
// label is emptied.
void TestSetTimer::dueTickRunsOnceAndStopsBlinking()
{
    TimerFixture f;
    QVERIFY(f.dialog.set(QStringLiteral("12/13/2026"), QStringLiteral("05:06 pm")).accepted);
    f.boldSteps.clear();
    f.timer.tick();
    f.clock.at = kNow.addSecs(29); // 05:05:59 pm
    f.timer.tick();
    QCOMPARE(f.runs, 0);
    QCOMPARE(f.boldSteps, (QList<bool>{true, false})); // the label blinks
    f.clock.at = kNow.addSecs(30);                     // 05:06:00 pm: not later than the moment yet
    f.timer.tick();
    QCOMPARE(f.runs, 0);
    f.clock.at = kNow.addSecs(31);
    f.boldSteps.clear();
    f.timer.tick();
    QCOMPARE(f.runs, 1);
    QVERIFY(!f.logic.TimerOn());
    QVERIFY(!f.timer.timerActive());
    QCOMPARE(f.view.timerLabel, QString());
    // The default true makes an empty list fail, so a final normal-weight step must have been
    // recorded.
    QCOMPARE(f.boldSteps.value(f.boldSteps.size() - 1, true), false);
    f.clock.at = kNow.addSecs(120);
    f.timer.tick(); // a tick still queued does nothing
    QCOMPARE(f.runs, 1);
}

void TestSetTimer::scheduleGoneBeforeItsMoment_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("closed (New, Close)") << 0;
    QTest::newRow("replaced by an opened set") << 1;
}

// how 0 closes the set with NewSet, and how 1 replaces it by opening another file.
void TestSetTimer::scheduleGoneBeforeItsMoment()
{
    QFETCH(int, how);
    TimerFixture f;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.ovs"));
    {
        // A set whose own schedule lies in the past: opening never switches it on.
        WindowFixture w;
        w.set.TimerDate = QStringLiteral("12/13/2026");
        w.set.TimerTime = QStringLiteral("05:00 pm");
        // The inner fixture saves the file and is destroyed before the outer fixture opens it.
        QVERIFY(w.set.SaveSet(other));
    }
    QVERIFY(f.dialog.set(QStringLiteral("12/13/2026"), QStringLiteral("05:06 pm")).accepted);
    if (how == 0)
        f.set.NewSet();
    else
        QVERIFY(f.set.OpenReportSet(other, QStringLiteral("other.ovs")));
    QVERIFY(!f.logic.TimerOn());
    // Even an hour past the moment, ticks do nothing once the schedule's set is gone.
    f.clock.at = kNow.addSecs(3600);
    f.timer.tick();
    f.timer.tick();
    QCOMPARE(f.runs, 0);
    QVERIFY(!f.timer.timerActive());
    QCOMPARE(f.view.timerLabel, QString());
}

void TestSetTimer::unreadableLabel()
{
    TimerFixture f;
    QVERIFY(f.dialog.set(QStringLiteral("12/14/2026"), QStringLiteral("09:00 am")).accepted);
    // A date the written form cannot read back (the texts are kept as typed).
    f.set.TimerDate = QStringLiteral("someday");
    // Re-arming over a date that cannot be read makes the next tick report an error under the
    // program's title and switch the schedule off instead of running.
    f.timer.EnableTimer(true);
    f.timer.tick();
    QCOMPARE(f.runs, 0);
    QVERIFY(!f.logic.TimerOn());
    QCOMPARE(f.prompter.texts().value(0).endsWith(QStringLiteral(" in Timer")), true);
    QCOMPARE(f.prompter.prompts.value(0).title, QStringLiteral("Orvanta"));
}

void TestSetTimer::noTickRunsDuringARun()
{
    TimerFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    RunEngine engine(f.access, f.prompter, f.logic, f.settings);
    f.logic.setRunEngine(&engine);
    // Runs the real set, whose items each make one runtime execution.
    f.timer.runSet = [&] {
        ++f.runs;
        engine.RunReportSet(f.set);
    };
    int ticksDuringRun = 0;
    // Fires once per execution, so two items give two nested ticks. Both find the moment past yet
    // start no second run, since one run is already in progress.
    f.runtime.onExec = [&](std::int32_t) {
        // A tick comes while the runtime lets the event loop turn.
        ++ticksDuringRun;
        f.timer.EnableTimer(true); // even re-armed, the tick must wait
        f.timer.tick();
        f.timer.EnableTimer(false);
    };
    QVERIFY(f.dialog.set(QStringLiteral("12/13/2026"), QStringLiteral("05:06 pm")).accepted);
    f.clock.at = kNow.addSecs(31);
    f.timer.tick();
    QCOMPARE(ticksDuringRun, 2);
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.runtime.count("execRuntime"), 2);
    QVERIFY2(f.prompter.prompts.isEmpty(), qPrintable(f.prompter.texts().join(u'\n')));
}

void TestSetTimer::theDueRunWaitsForAPreview()
{
    TimerFixture f;
    f.fill({QStringLiteral("A"), QStringLiteral("B")});
    RunEngine engine(f.access, f.prompter, f.logic, f.settings);
    f.logic.setRunEngine(&engine);
    f.timer.runSet = [&] {
        ++f.runs;
        engine.RunReportSet(f.set);
    };
    QVERIFY(f.dialog.set(QStringLiteral("12/13/2026"), QStringLiteral("05:06 pm")).accepted);
    f.clock.at = kNow.addSecs(31);
    // The moment passes while a preview shows; a run then would be refused and lost.
    f.runtime.onExec = [&](std::int32_t) { f.timer.tick(); };
    engine.PreviewSelectedReport(f.set, 0);
    QCOMPARE(f.runs, 0);
    QVERIFY(f.logic.TimerOn());
    f.runtime.onExec = nullptr;
    // Once the preview has ended, the next tick runs the set. One preview execution plus one for
    // each of the two items gives three.
    f.timer.tick();
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.runtime.count("execRuntime"), 3);
    QVERIFY2(f.prompter.prompts.isEmpty(), qPrintable(f.prompter.texts().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestSetTimer)
#include "tst_settimer.moc"
