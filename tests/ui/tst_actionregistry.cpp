/*
 * Checks the action registry's table against its menu and toolbar layouts, and against the main
 * window built from them. The table must hold one row per ActionId, in id order, with unique
 * mnu-prefixed names that actionIdByName maps back to the same id. Each id is placed in exactly
 * one menu slot and at most once on the toolbar. The window tests build the window from fresh
 * settings, a recording prompter and a recording runtime. They then check every placed action's
 * handler, name, menu and text, and that a toolbar button reaches the same handler as its action.
 */
#include "actionregistry.h"
#include "appsettings.h"
#include "frmorvanta.h"
#include "mainwindowload.h"
#include "recordingprompter.h"
#include "recordingruntime.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace orv;
using namespace orv::test;

class TestActionRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableHasOneRowPerId();
    void everyIdIsPlacedOnce();
    void unknownNameIsRefused();
    void composedWindowWiresEveryCommand();
    void toolbarButtonRunsItsCommand_data();
    void toolbarButtonRunsItsCommand();
};

void TestActionRegistry::tableHasOneRowPerId()
{
    // The table's size must equal kActionCount, and row i must carry id i, so that ids and table
    // positions agree.
    QCOMPARE(int(actionTable().size()), kActionCount);
    QSet<QString> names;
    for (int i = 0; i < kActionCount; ++i) {
        const ActionSpec &spec = actionSpec(ActionId(i));
        QCOMPARE(int(spec.id), i);
        const QString name = QLatin1String(spec.objectName);
        QVERIFY2(name.startsWith(u"mnu"), qPrintable(name));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QVERIFY2(spec.text && *spec.text, qPrintable(name));
        // The name lookup must give back the same id, which holds only while the names are unique.
        QCOMPARE(actionIdByName(name), std::optional<ActionId>(ActionId(i)));
    }
    // A toolbar button shows a picture or a caption, and always tells a hint.
    for (const ToolSpec &tool : toolbarLayout()) {
        const ActionSpec &spec = actionSpec(tool.id);
        // The != between two booleans acts as an exclusive or: a button has either an icon or a
        // caption, never both and never neither.
        QVERIFY2(spec.toolIcon.has_value() != (spec.toolText != nullptr), spec.objectName);
        QVERIFY2(spec.toolHint != nullptr, spec.objectName);
    }
}

void TestActionRegistry::everyIdIsPlacedOnce()
{
    QList<int> placed(kActionCount, 0);
    for (const MenuSpec &menu : menuLayout()) {
        for (const std::optional<ActionId> &entry : menu.entries) {
            // A nullopt entry holds a menu slot without an action, so it is skipped rather than
            // counted.
            if (entry)
                ++placed[int(*entry)];
        }
    }
    for (int i = 0; i < kActionCount; ++i)
        QVERIFY2(placed[i] == 1, actionSpec(ActionId(i)).objectName);
    QSet<int> onToolbar;
    for (const ToolSpec &tool : toolbarLayout()) {
        QVERIFY(!onToolbar.contains(int(tool.id)));
        onToolbar.insert(int(tool.id));
    }
}

void TestActionRegistry::unknownNameIsRefused()
{
    // actionIdByName logs a warning that names the unknown name. Declaring that warning expected
    // keeps it out of the output, and the test also fails if it is not logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("mnuCopyQuery")));
    QCOMPARE(actionIdByName(u"mnuCopyQuery"), std::nullopt);
}

// The program's composition leaves no command without a handler, and every name a tool
// looks up finds the registry's own action in the menu the table places it in.
void TestActionRegistry::composedWindowWiresEveryCommand()
{
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    const auto window = loadMainWindow(set, settings, prompter, access, QString());
    ActionRegistry &actions = window->actions();
    for (const MenuSpec &spec : menuLayout()) {
        auto *menu = window->menuBar()->findChild<QMenu *>(QLatin1String(spec.objectName));
        QVERIFY2(menu, spec.objectName);
        QCOMPARE(menu->title(), QLatin1String(spec.title));
        for (const std::optional<ActionId> &entry : spec.entries) {
            if (!entry)
                continue;
            const ActionSpec &row = actionSpec(*entry);
            QVERIFY2(actions.hasHandler(*entry), row.objectName);
            QAction *action = actions.action(*entry);
            // Looking the name up under the window must give back the very QAction the registry
            // holds for this id.
            QCOMPARE(window->findChild<QAction *>(QLatin1String(row.objectName)), action);
            QVERIFY2(menu->actions().contains(action), row.objectName);
            QCOMPARE(action->text(), QLatin1String(row.text));
        }
    }
}

void TestActionRegistry::toolbarButtonRunsItsCommand_data()
{
    QTest::addColumn<int>("button");
    // One row per toolbar button, named like the button's object name: sscTools0, sscTools1 and so
    // on.
    for (int i = 0; i < kToolCount; ++i)
        QTest::addRow("sscTools%d", i) << i;
}

// The button, the menu entry and the shortcut reach one handler; the button does so even
// while the entry is disabled (the button has its own enabling).
void TestActionRegistry::toolbarButtonRunsItsCommand()
{
    QFETCH(int, button);
    AppSettings settings;
    RecordingPrompter prompter;
    RecordingRuntime runtime;
    RuntimeAccess access(runtime);
    ReportSet set(settings, prompter);
    FrmOrvanta window(set, settings, prompter, access);
    const ActionId id = toolbarLayout()[button].id;
    int runs = 0;
    // Replaces the handler with a counter, so each run through any path adds one to runs.
    window.actions().setHandler(id, [&runs] { ++runs; });
    auto *tool = window.findChild<QToolButton *>(QStringLiteral("sscTools%1").arg(button));
    QVERIFY(tool);
    // The button is enabled and the action disabled on purpose. A click that still counts shows
    // that the button does not go through the action's enabled state.
    tool->setEnabled(true);
    window.actions().action(id)->setEnabled(false);
    tool->click();
    QCOMPARE(runs, 1);
    window.actions().action(id)->setEnabled(true);
    window.actions().action(id)->trigger();
    QCOMPARE(runs, 2);
}

QTEST_MAIN(TestActionRegistry)
#include "tst_actionregistry.moc"
