/*
 * Builds the main window's commands from one table whose rows follow ActionId order, so a row is
 * found by its id's number. Toolbar and menu layouts are further tables that name commands by id.
 * ActionRegistry makes one QAction per row and sends each action's trigger through run(), which
 * calls the handler set for that id. The accessors go through actionSpec(), which asserts the id's
 * range and that the table's order still matches the enum.
 */
#include "actionregistry.h"

#include <QAction>
#include <QLoggingCategory>

namespace orv {

namespace {

// Used only by actionIdByName() to log a name that matches no row.
Q_LOGGING_CATEGORY(lcActions, "orvanta.actions")

using A = ActionId;
// Or-ed with a Qt::Key it gives the QKeyCombination stored in a row's shortcut.
constexpr auto kCtrl = Qt::CTRL;

// In the order of ActionId: the row of an id is found by its number.
const ActionSpec kActions[kActionCount] = {
    {A::FileNew, "mnuFileNew", "&New", kCtrl | Qt::Key_N, ToolIcon::New, nullptr,
     "Dispay a blank runtime set"},
    {A::FileOpen, "mnuFileOpen", "&Open...", kCtrl | Qt::Key_O, ToolIcon::Open, nullptr,
     "Open an existing runtime set"},
    {A::FileClose, "mnuFileClose", "&Close", {}, {}, nullptr, nullptr},
    {A::FileSave, "mnuFileSave", "&Save", kCtrl | Qt::Key_S, ToolIcon::Save, nullptr,
     "Save the current runtime set"},
    {A::FileSaveAs, "mnuFileSaveAs", "Save &As...", kCtrl | Qt::Key_A, {}, nullptr, nullptr},
    {A::FileExit, "mnuFileExit", "E&xit", {}, {}, nullptr, nullptr},
    {A::ViewLog, "mnuViewLog", "&Log", kCtrl | Qt::Key_L, {}, nullptr, nullptr},
    {A::ViewInstructions,
     "mnuViewInstructions",
     "&Instructions",
     kCtrl | Qt::Key_I,
     {},
     nullptr,
     nullptr},
    {A::ReportsAdd, "mnuReportsAdd", "&Add", kCtrl | Qt::Key_Insert, ToolIcon::Add, nullptr,
     "Add a report item to the report set"},
    {A::ReportsDelete,
     "mnuReportsDelete",
     "&Delete",
     {},
     ToolIcon::Delete,
     nullptr,
     "Delete the selected report item"},
    {A::ReportsMoveUp,
     "mnuReportsMoveUp",
     "&Move &Up",
     {},
     ToolIcon::MoveUp,
     nullptr,
     "Move the selected report item up one row"},
    {A::ReportsMoveDown,
     "mnuReportsMoveDown",
     "Move Do&wn",
     {},
     ToolIcon::MoveDown,
     nullptr,
     "Move the selected report item down one row"},
    {A::ReportsDuplicate, "mnuReportsDuplicate", "Duplicate", {}, {}, nullptr, nullptr},
    {A::ReportsPreview,
     "mnuReportsPreview",
     "Pre&view This Report",
     kCtrl | Qt::Key_V,
     {},
     "Pre&view",
     "Preview the selected report"},
    {A::ReportsRun,
     "mnuReportsRun",
     "R&un This Report",
     kCtrl | Qt::Key_U,
     {},
     "R&un",
     "Run the selected report"},
    {A::ReportsRunSet, "mnuReportsRunSet", "&Run Set", kCtrl | Qt::Key_R, {}, nullptr, nullptr},
    {A::ReportsDesign, "mnuReportsDesign", "Desi&gn Report...", {}, {}, nullptr, nullptr},
    {A::CopyParameters, "mnuCopyParameters", "&Parameters...", {}, {}, nullptr, nullptr},
    {A::CopyQueries, "mnuCopyQueries", "&Queries", {}, {}, nullptr, nullptr},
    {A::CopyPrinter, "mnuCopyPrinter", "P&rinter", {}, {}, nullptr, nullptr},
    {A::OptionsFileSettings,
     "mnuOptionsFileSettings",
     "&File Settings...",
     {},
     {},
     nullptr,
     nullptr},
    {A::HelpContents, "mnuHelpContents", "&Contents", {}, {}, nullptr, nullptr},
    {A::HelpSearch, "mnuHelpSearch", "&Search for Help on...", {}, {}, nullptr, nullptr},
    {A::HelpDemo, "mnuHelpDemo", "Open the &Demo", {}, {}, nullptr, nullptr},
    {A::HelpAbout, "mnuHelpAbout", "&About Orvanta...", {}, {}, nullptr, nullptr},
};

// Nine buttons, with gaps after FileSave and ReportsMoveDown, which gives three groups: file, item
// editing, and preview and run.
const ToolSpec kToolbar[kToolCount] = {
    {A::FileNew, false},        {A::FileOpen, false},       {A::FileSave, true},
    {A::ReportsAdd, false},     {A::ReportsDelete, false},  {A::ReportsMoveUp, false},
    {A::ReportsMoveDown, true}, {A::ReportsPreview, false}, {A::ReportsRun, false},
};

} // namespace

// The span covers all kActionCount rows in ActionId order.
std::span<const ActionSpec> actionTable()
{
    return kActions;
}

std::span<const ToolSpec, kToolCount> toolbarLayout()
{
    return kToolbar;
}

const std::vector<MenuSpec> &menuLayout()
{
    // A menu entry that holds no id is drawn as a separator line.
    constexpr std::nullopt_t separator = std::nullopt;
    // The menus are built once, on the first call, and every later call returns the same vector,
    // so the reference stays valid.
    static const std::vector<MenuSpec> menus = {
        {"mnuFile",
         "&File",
         {A::FileNew, A::FileOpen, A::FileClose, separator, A::FileSave, A::FileSaveAs, separator,
          A::FileExit}},
        {"mnuView", "&View", {A::ViewLog, A::ViewInstructions}},
        {"mnuReports",
         "&Reports",
         {A::ReportsAdd, A::ReportsDelete, A::ReportsMoveUp, A::ReportsMoveDown,
          A::ReportsDuplicate, separator, A::ReportsPreview, A::ReportsRun, A::ReportsRunSet,
          separator, A::ReportsDesign}},
        {"mnuCopy", "&Copy", {A::CopyParameters, A::CopyQueries, A::CopyPrinter}},
        {"mnuOptions", "&Options", {A::OptionsFileSettings}},
        {"mnuHelp",
         "&Help",
         {A::HelpContents, A::HelpSearch, A::HelpDemo, separator, A::HelpAbout}},
    };
    return menus;
}

const ActionSpec &actionSpec(ActionId id)
{
    const int index = int(id);
    // The row at an id's number must carry that id; a row inserted out of order trips this in
    // debug builds.
    Q_ASSERT(index >= 0 && index < kActionCount && kActions[index].id == id);
    return kActions[index];
}

std::optional<ActionId> actionIdByName(QStringView objectName)
{
    // A linear search over the object names, compared case-sensitively; the first match wins.
    for (const ActionSpec &spec : kActions) {
        if (objectName == QString::fromLatin1(spec.objectName))
            return spec.id;
    }
    qCWarning(lcActions) << "no menu command is named" << objectName;
    return std::nullopt;
}

ActionRegistry::ActionRegistry(QObject *owner) : QObject(owner)
{
    for (const ActionSpec &spec : kActions) {
        // Each action's parent is the owner, not the registry, so the actions live as long as the
        // owner does.
        auto *action = new QAction(QLatin1String(spec.text), owner);
        action->setObjectName(QLatin1String(spec.objectName));
        if (spec.shortcut) {
            action->setShortcut(QKeySequence(*spec.shortcut));
            // WindowShortcut makes a key fire anywhere inside the action's window, not only while
            // a menu is open.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        const ActionId id = spec.id;
        // The connection's context is the registry, so triggers stop reaching run() once the
        // registry is destroyed. The lambda captures the id, not the row.
        connect(action, &QAction::triggered, this, [this, id] { run(id); });
        // Indexed by the enum's number, the same order as kActions.
        m_actions[int(id)] = action;
    }
}

QAction *ActionRegistry::action(ActionId id) const
{
    // Goes through actionSpec() only for its range and order assertion; the index is the id's own
    // number.
    return m_actions[int(actionSpec(id).id)];
}

void ActionRegistry::setHandler(ActionId id, std::function<void()> handler)
{
    // An empty function clears the command; hasHandler() then answers false.
    m_handlers[int(actionSpec(id).id)] = std::move(handler);
}

bool ActionRegistry::hasHandler(ActionId id) const
{
    return bool(m_handlers[int(actionSpec(id).id)]);
}

void ActionRegistry::run(ActionId id) const
{
    // A copy: the handler may replace itself (a dialog registered while it runs).
    const std::function<void()> handler = m_handlers[int(actionSpec(id).id)];
    // With no handler set, a trigger does nothing.
    if (handler)
        handler();
}

QList<QKeySequence> ActionRegistry::shortcuts() const
{
    QList<QKeySequence> keys;
    // The keys come in table order. Ten rows carry one, from FileNew (Ctrl+N) to ReportsRunSet
    // (Ctrl+R).
    for (const ActionSpec &spec : kActions) {
        if (spec.shortcut)
            keys.append(QKeySequence(*spec.shortcut));
    }
    return keys;
}

} // namespace orv
