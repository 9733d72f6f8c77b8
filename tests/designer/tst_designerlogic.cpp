// The designer's rules without a window: edits and their faults, their undo and redo,
// renames reported after a save, the save's questions, and the preview's faults routed to
// their settings.
#include "designerlogic.h"
#include "fakehost.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace orv::engine;
using namespace orv::engine::designer;
using orv::test::FakeHost;

// Registering these types lets them be QTest data columns; LogicChange lets each data row carry
// the change to apply.
Q_DECLARE_METATYPE(orv::engine::designer::Answer)
Q_DECLARE_METATYPE(orv::engine::designer::SaveOutcome)
Q_DECLARE_METATYPE(orv::engine::LibraryDocument::FileShape)
using LogicChange = std::function<void(orv::engine::designer::DesignerLogic &)>;
Q_DECLARE_METATYPE(LogicChange)

namespace {

// Answers from the front of the list and gives Cancel once it runs out, so a question a test did
// not script ends as a cancel. Each question asked is recorded in order.
class ScriptedAsker final : public DesignerAsker
{
public:
    QList<Answer> answers;
    QList<Question> asked;
    QString savePath;

    Answer ask(Question question, const QString &) override
    {
        asked.append(question);
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    // An empty savePath stands for the user choosing no file.
    QString chooseSavePath(const QString &) override { return savePath; }
};

// A report over ORDERS with an ORDNO column and an AMT column summed; only the name varies, so
// several can share one library. The columns keep their default width, which the tests read as 0.
ReportDefinition orders(const QString &name)
{
    ReportDefinition r;
    r.name = name;
    r.title = QStringLiteral("Orders");
    r.dataSource = QStringLiteral("demo.sqlite");
    r.master = QStringLiteral("ORDERS");
    ColumnDefinition no;
    no.field = QStringLiteral("ORDNO");
    ColumnDefinition amt;
    amt.field = QStringLiteral("AMT");
    amt.total = Total::Sum;
    r.columns = {no, amt};
    return r;
}

} // namespace

class TestDesignerLogic : public QObject
{
    Q_OBJECT

private:
    FakeHost host = FakeHost::demo();
    ScriptedAsker asker;
    QList<Rename> renamed;
    std::unique_ptr<DesignerLogic> logic;

private Q_SLOTS:
    // Runs before each test function: a library of Daily and Weekly on disk, a fresh asker and
    // rename list, and a new DesignerLogic that opens it with an empty history. Edits made without
    // select() land on report 0, as the tests read host.lib[0].
    void init()
    {
        host = FakeHost::demo();
        host.onDisk = {orders(QStringLiteral("Daily")), orders(QStringLiteral("Weekly"))};
        asker = ScriptedAsker();
        renamed.clear();
        // Each rename the logic reports is collected for the tests to count and inspect.
        logic = std::make_unique<DesignerLogic>(host, asker,
                                                [this](const Rename &r) { renamed.append(r); });
        QString error;
        QVERIFY(logic->open(QStringLiteral("lib/sales.toml"), &error));
    }

    // A refused edit returns false, records a fault at its setting and row, and keeps the value in
    // the draft only.
    void editStoresValidAndKeepsRefused()
    {
        QVERIFY(logic->edit(Setting::None, -1,
                            [](ReportDefinition &r) { r.title = QStringLiteral("Daily orders"); }));
        QCOMPARE(host.lib[0].title, QStringLiteral("Daily orders"));
        QVERIFY(host.isModified());

        // A width the library refuses: shown at its column, kept in the draft only.
        QVERIFY(!logic->edit(Setting::Column, 1,
                             [](ReportDefinition &r) { r.columns[1].width = 5000; }));
        QVERIFY(logic->fault(Setting::Column, 1).has_value());
        QCOMPARE(host.lib[0].columns[1].width, 0);
        QCOMPARE(logic->draft().columns[1].width, 5000);

        // Another setting still goes in, without the refused width.
        QVERIFY(logic->edit(Setting::Sort, -1,
                            [](ReportDefinition &r) { r.sort = {QStringLiteral("AMT DESC")}; }));
        QCOMPARE(host.lib[0].sort, QStringList{QStringLiteral("AMT DESC")});
        QCOMPARE(host.lib[0].columns[1].width, 0);
        QCOMPARE(logic->draft().columns[1].width, 5000);

        // Fixing the width clears the fault for the Column setting as a whole, as fault() without
        // an index shows.
        QVERIFY(
            logic->edit(Setting::Column, 1, [](ReportDefinition &r) { r.columns[1].width = 12; }));
        QVERIFY(!logic->fault(Setting::Column).has_value());
        QCOMPARE(host.lib[0].columns[1].width, 12);
    }

    // Each fault position is the 0-based place of '#': 8 in "AMT > 0 # 2", 11 in "CUSTNO = C.#", 3
    // in "AMT#".
    void expressionFaultAtItsPosition()
    {
        QVERIFY(!logic->edit(Setting::Filter, -1, [](ReportDefinition &r) {
            r.filter = QStringLiteral("AMT > 0 # 2");
        }));
        const auto fault = logic->fault(Setting::Filter);
        QVERIFY(fault.has_value());
        QCOMPARE(fault->position, 8);
        QVERIFY(host.lib[0].filter.isEmpty());

        // A join's condition: the fault names its join.
        QVERIFY(!logic->edit(Setting::Join, 0, [](ReportDefinition &r) {
            r.joins = {JoinDefinition{QStringLiteral("C"), QStringLiteral("CUSTOMERS"),
                                      QStringLiteral("CUSTNO = C.#"), false}};
        }));
        QCOMPARE(logic->fault(Setting::Join, 0)->position, 11);
        QVERIFY(host.lib[0].joins.isEmpty());

        // A column's field and a sort term: the fault names the row.
        QVERIFY(!logic->edit(Setting::Column, 1, [](ReportDefinition &r) {
            r.columns[1].field = QStringLiteral("AMT#");
        }));
        QCOMPARE(logic->fault(Setting::Column)->index, 1);
        QCOMPARE(logic->fault(Setting::Column)->position, 3);
        QVERIFY(!logic->edit(Setting::Sort, 1, [](ReportDefinition &r) {
            r.sort = {QStringLiteral("ORDNO"), QStringLiteral("# DESC")};
        }));
        QCOMPARE(logic->fault(Setting::Sort)->index, 1);
        QCOMPARE(host.lib[0].columns[1].field, QStringLiteral("AMT"));
        QVERIFY(host.lib[0].sort.isEmpty());

        QVERIFY(logic->edit(Setting::Filter, -1,
                            [](ReportDefinition &r) { r.filter = QStringLiteral("AMT > 0"); }));
        QCOMPARE(host.lib[0].filter, QStringLiteral("AMT > 0"));
        QVERIFY(!logic->fault(Setting::Filter).has_value());
        // Faults are cleared per setting: the accepted filter leaves the join's fault standing.
        QVERIFY(logic->fault(Setting::Join, 0).has_value());
    }

    // Each row makes one undoable change while report 1 is selected; rename, add, duplicate,
    // remove and move are covered alongside plain edits.
    void undoRedoRestoresLibraryAndSelection_data()
    {
        QTest::addColumn<LogicChange>("change");
        const auto title = [](ReportDefinition &r) { r.title = QStringLiteral("Weekly orders"); };
        QTest::newRow("title") << LogicChange(
            [title](DesignerLogic &l) { QVERIFY(l.edit(Setting::None, -1, title)); });
        QTest::newRow("column") << LogicChange([](DesignerLogic &l) {
            QVERIFY(l.edit(Setting::Column, 1, [](ReportDefinition &r) {
                r.columns[1].heading = QStringLiteral("$");
            }));
        });
        QTest::newRow("rename") << LogicChange(
            [](DesignerLogic &l) { QVERIFY(l.rename(QStringLiteral("Week")).ok); });
        QTest::newRow("add") << LogicChange(
            [](DesignerLogic &l) { QVERIFY(l.add(orders(QStringLiteral("Monthly"))).ok); });
        QTest::newRow("add empty")
            << LogicChange([](DesignerLogic &l) { QVERIFY(l.addEmpty().ok); });
        QTest::newRow("duplicate")
            << LogicChange([](DesignerLogic &l) { QVERIFY(l.duplicate().ok); });
        QTest::newRow("remove") << LogicChange([](DesignerLogic &l) { l.remove(); });
        QTest::newRow("move") << LogicChange([](DesignerLogic &l) { l.move(1, 0); });
    }
    // After undo the library equals its state at open and the stack is clean again, so
    // isModified() is false and the undone rename leaves nothing pending.
    void undoRedoRestoresLibraryAndSelection()
    {
        QFETCH(LogicChange, change);
        logic->select(1);
        const QList<ReportDefinition> before = host.lib;
        change(*logic);
        const QList<ReportDefinition> after = host.lib;
        const int selectedAfter = logic->current();
        QVERIFY(after != before);
        QCOMPARE(logic->undoStack().count(), 1);
        QVERIFY(logic->isModified());

        logic->select(0); // elsewhere: the step selects its own report again
        logic->undoStack().undo();
        QCOMPARE(host.lib, before);
        QCOMPARE(logic->current(), 1);
        QCOMPARE(logic->draft(), host.lib[1]);
        QVERIFY(!logic->isModified());
        QVERIFY(logic->pendingRenames().isEmpty());

        logic->undoStack().redo();
        QCOMPARE(host.lib, after);
        QCOMPARE(logic->current(), selectedAfter);
        QCOMPARE(logic->draft(), host.lib.value(selectedAfter));
        QVERIFY(logic->isModified());
    }

    // Edits passing the same control id merge into one undo step: control 1 types the title,
    // control 2 the subtitle, so five typed edits make two steps.
    void typingIsOneStepPerControl()
    {
        const auto type = [this](int control, const QString &text) {
            QVERIFY(logic->edit(
                Setting::None, -1,
                [&](ReportDefinition &r) { (control == 1 ? r.title : r.page.subtitle) = text; },
                control));
        };
        for (const QString &text :
             {QStringLiteral("D"), QStringLiteral("Da"), QStringLiteral("Day")})
            type(1, text);
        type(2, QStringLiteral("A"));
        type(2, QStringLiteral("All"));
        // A refused edit in between adds no step.
        QVERIFY(
            !logic->edit(Setting::Column, 1, [](ReportDefinition &r) { r.columns[1].width = -1; }));
        type(2, QStringLiteral("All r"));
        QCOMPARE(logic->undoStack().count(), 2);

        logic->undoStack().undo();
        QCOMPARE(host.lib[0].page.subtitle, QString());
        QCOMPARE(host.lib[0].title, QStringLiteral("Day"));
        logic->undoStack().undo();
        QCOMPARE(host.lib[0].title, QStringLiteral("Orders"));
        QCOMPARE(logic->draft().title, QStringLiteral("Orders"));

        // Edits of the same control that were not typed are a step each.
        for (int width : {4, 5})
            QVERIFY(logic->edit(Setting::Column, 1,
                                [&](ReportDefinition &r) { r.columns[1].width = width; }));
        QCOMPARE(logic->undoStack().count(), 2);
    }

    // A save marks the undo stack clean; undoing back to that point is unmodified, and one step
    // further is modified again.
    void undoPastSaveIsModified()
    {
        QSignalSpy clean(&logic->undoStack(), &QUndoStack::cleanChanged);
        const auto type = [this](const QString &text) {
            QVERIFY(logic->edit(
                Setting::None, -1, [&](ReportDefinition &r) { r.title = text; }, 1));
        };
        type(QStringLiteral("Or"));
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QVERIFY(!logic->isModified());
        // Typing on after the save is a step of its own, not merged into the saved one.
        type(QStringLiteral("Ord"));
        QVERIFY(logic->isModified());
        logic->undoStack().undo();
        QVERIFY(!logic->isModified());
        logic->undoStack().undo();
        QVERIFY(logic->isModified());
        QCOMPARE(host.lib[0].title, QStringLiteral("Orders"));
        // The last cleanChanged signal reports false, the stack having left its clean state.
        QCOMPARE(clean.last().first().toBool(), false);
        // A Cancel answer to the close question keeps the designer open.
        asker.answers = {Answer::Cancel};
        QVERIFY(!logic->mayClose());

        // Opening a library starts a new history.
        QString error;
        QVERIFY(logic->open(QStringLiteral("lib/sales.toml"), &error));
        QCOMPARE(logic->undoStack().count(), 0);
        QVERIFY(!logic->isModified());
    }

    // A rename undone before any save is never reported.
    void renameUndoneIsNotReported()
    {
        QVERIFY(logic->rename(QStringLiteral("Day")).ok);
        logic->undoStack().undo();
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QVERIFY(renamed.isEmpty());

        // Undone after its save: the saved name goes back.
        logic->undoStack().redo();
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        logic->undoStack().undo();
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(renamed[1].oldName, QStringLiteral("Day"));
        QCOMPARE(renamed[1].newName, QStringLiteral("Daily"));

        // A removed report brought back keeps its saved name.
        logic->remove();
        logic->undoStack().undo();
        QVERIFY(logic->rename(QStringLiteral("D1")).ok);
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(renamed.size(), 3);
        QCOMPARE(renamed[2].oldName, QStringLiteral("Daily"));
    }

    // Renames since the last save collapse per report: Daily to Daily Sales to Day is reported
    // once as Daily to Day, with the library as an absolute path.
    void renamesReportedAfterSave()
    {
        QVERIFY(logic->rename(QStringLiteral("Daily Sales")).ok);
        QVERIFY(logic->rename(QStringLiteral("Day")).ok);
        logic->move(0, 1); // order does not matter
        QVERIFY(logic->duplicate().ok);
        // A duplicate has no saved name, so renaming it reports nothing; "weekly" is refused as
        // already taken, regardless of case.
        QVERIFY(logic->rename(QStringLiteral("Copy Renamed")).ok); // new: nothing to carry
        QVERIFY(!logic->rename(QStringLiteral("weekly")).ok);      // taken
        QVERIFY(renamed.isEmpty());

        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed[0].oldName, QStringLiteral("Daily"));
        QCOMPARE(renamed[0].newName, QStringLiteral("Day"));
        QCOMPARE(renamed[0].library,
                 QDir::current().absoluteFilePath(QStringLiteral("lib/sales.toml")));

        // Reported once: the next save starts from the names just saved.
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(renamed.size(), 1);

        // A rename whose save does not happen is kept for the save that does.
        logic->select(0);
        QVERIFY(logic->rename(QStringLiteral("Week")).ok);
        host.failSave = QStringLiteral("disk full");
        QCOMPARE(logic->save(), SaveOutcome::Failed);
        QCOMPARE(logic->lastError(), QStringLiteral("disk full"));
        QCOMPARE(renamed.size(), 1);
        host.failSave.clear();
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(renamed[1].oldName, QStringLiteral("Weekly"));
    }

    // shape and changedOnDisk decide the questions; saveCalls counts calls reaching host.save().
    // "changed, overwrite" makes two: one refused as changed on disk, then one with
    // overwriteChanged after Yes. "layout, stop" is cancelled before any call. The comments
    // question comes before the overwrite one.
    void saveAsks_data()
    {
        QTest::addColumn<LibraryDocument::FileShape>("shape");
        QTest::addColumn<bool>("changedOnDisk");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QList<Question>>("asked");
        QTest::addColumn<int>("saveCalls");
        QTest::addColumn<bool>("lastOverwrites");
        QTest::addColumn<SaveOutcome>("outcome");

        using S = LibraryDocument::FileShape;
        QTest::newRow("canonical") << S::Canonical << false << QList<Answer>{} << QList<Question>{}
                                   << 1 << false << SaveOutcome::Saved;
        QTest::newRow("changed, overwrite")
            << S::Canonical << true << QList<Answer>{Answer::Yes}
            << QList<Question>{Question::OverwriteChanged} << 2 << true << SaveOutcome::Saved;
        QTest::newRow("changed, keep theirs")
            << S::Canonical << true << QList<Answer>{Answer::No}
            << QList<Question>{Question::OverwriteChanged} << 1 << false << SaveOutcome::Cancelled;
        QTest::newRow("comments, go on")
            << S::Comments << false << QList<Answer>{Answer::Yes}
            << QList<Question>{Question::CommentsNotKept} << 1 << false << SaveOutcome::Saved;
        QTest::newRow("layout, stop")
            << S::Reformatted << false << QList<Answer>{Answer::No}
            << QList<Question>{Question::LayoutNotKept} << 0 << false << SaveOutcome::Cancelled;
        QTest::newRow("comments and changed")
            << S::Comments << true << QList<Answer>{Answer::Yes, Answer::Yes}
            << QList<Question>{Question::CommentsNotKept, Question::OverwriteChanged} << 2 << true
            << SaveOutcome::Saved;
    }
    void saveAsks()
    {
        QFETCH(LibraryDocument::FileShape, shape);
        QFETCH(bool, changedOnDisk);
        QFETCH(QList<Answer>, answers);
        QFETCH(QList<Question>, asked);
        QFETCH(int, saveCalls);
        QFETCH(bool, lastOverwrites);
        QFETCH(SaveOutcome, outcome);

        host.shape = shape;
        host.changedOnDisk = changedOnDisk;
        asker.answers = answers;
        // A pending rename gives a successful save exactly one rename to report.
        QVERIFY(logic->rename(QStringLiteral("Renamed")).ok);
        QCOMPARE(logic->save(), outcome);
        QCOMPARE(asker.asked, asked);
        QCOMPARE(host.saves.size(), saveCalls);
        if (saveCalls > 0)
            QCOMPARE(host.saves.last().overwriteChanged, lastOverwrites);
        // Only a completed save leaves the host unmodified.
        QCOMPARE(host.isModified(), outcome != SaveOutcome::Saved);
        QCOMPARE(renamed.size(), outcome == SaveOutcome::Saved ? 1 : 0);
        // Once saved, the file is the designer's own: no question the next time.
        if (outcome == SaveOutcome::Saved) {
            asker.asked.clear();
            QCOMPARE(logic->save(), SaveOutcome::Saved);
            QVERIFY(asker.asked.isEmpty());
        }
    }

    // Only a modified library asks: Yes saves once, No closes without saving, Cancel keeps it
    // open.
    void closeAsksOnlyWhenModified_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("mayClose");
        QTest::addColumn<int>("saveCalls");
        QTest::newRow("saved") << false << Answer::Cancel << true << 0;
        QTest::newRow("save") << true << Answer::Yes << true << 1;
        QTest::newRow("drop") << true << Answer::No << true << 0;
        QTest::newRow("stay") << true << Answer::Cancel << false << 0;
    }
    void closeAsksOnlyWhenModified()
    {
        QFETCH(bool, modified);
        QFETCH(Answer, answer);
        QFETCH(bool, mayClose);
        QFETCH(int, saveCalls);
        if (modified)
            QVERIFY(logic->edit(Setting::None, -1,
                                [](ReportDefinition &r) { r.title = QStringLiteral("T"); }));
        asker.answers = {answer};
        QCOMPARE(logic->mayClose(), mayClose);
        QCOMPARE(asker.asked.size(), modified ? 1 : 0);
        QCOMPARE(host.saves.size(), saveCalls);
    }

    // addEmpty() numbers repeated default names. With no path chosen the save is cancelled; a
    // chosen path is handed to the host. New reports have no saved name, so nothing is reported as
    // renamed.
    void newLibrarySavesWhereChosen()
    {
        logic->newLibrary();
        QVERIFY(logic->reportNames().isEmpty());
        QVERIFY(logic->addEmpty().ok);
        QVERIFY(logic->addEmpty().ok);
        QCOMPARE(logic->reportNames(),
                 (QStringList{QStringLiteral("New Report"), QStringLiteral("New Report 2")}));
        asker.savePath.clear();
        QCOMPARE(logic->save(), SaveOutcome::Cancelled);
        asker.savePath = QStringLiteral("new.toml");
        QCOMPARE(logic->save(), SaveOutcome::Saved);
        QCOMPARE(host.path(), QStringLiteral("new.toml"));
        QVERIFY(renamed.isEmpty());
    }

    // Page one holds 54 rows and rowsRead stops at 54 of the host's 80, so the preview reads no
    // row beyond page one.
    void previewKeepsPageOneAndRoutesFaults()
    {
        const PreviewStatus first = logic->refreshPreview();
        QVERIFY(first.ok);
        const auto page = logic->preview();
        QVERIFY(page->complete);
        QCOMPARE(page->page.number, 1);
        // Page one's rows and no row further.
        QCOMPARE(page->page.lines.size(), 54);
        QCOMPARE(first.rowsRead, 54);
        QCOMPARE(host.previewed.last(), host.lib[0]);

        // The login reaches the host with its password. The field AMOUNT passes the edit but fails
        // the preview, and the fault is routed to column 1 with the preview's message.
        logic->setLogin(Login{QStringLiteral("ann"), QStringLiteral("secret")});
        QVERIFY(logic->edit(Setting::Column, 1, [](ReportDefinition &r) {
            r.columns[1].field = QStringLiteral("AMOUNT");
        }));
        const PreviewStatus status = logic->refreshPreview();
        QVERIFY(!status.ok);
        QCOMPARE(host.previewLogins.last().password, QStringLiteral("secret"));
        QVERIFY(!logic->fault(Setting::Column, 0).has_value());
        QCOMPARE(logic->fault(Setting::Column, 1)->message, status.message);

        // One edit fixes the field and breaks the master; the next preview clears the column fault
        // and reports the master, which the host checks first.
        QVERIFY(logic->edit(Setting::Master, -1, [](ReportDefinition &r) {
            r.master = QStringLiteral("ORDRES");
            r.columns[1].field = QStringLiteral("AMT");
        }));
        logic->refreshPreview();
        QVERIFY(!logic->fault(Setting::Column).has_value());
        QVERIFY(logic->fault(Setting::Master).has_value());
    }
};

QTEST_GUILESS_MAIN(TestDesignerLogic)
#include "tst_designerlogic.moc"
