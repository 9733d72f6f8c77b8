#pragma once

#include "toolicons.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QAction;

namespace orv {

// Every command of the main window's menus and toolbar. The window, the dialogs and the
// tests reach a command by its id; its object name (mnu...) stays what the menus show to
// tools that look for it by name.
enum class ActionId {
    FileNew,
    FileOpen,
    FileClose,
    FileSave,
    FileSaveAs,
    FileExit,
    ViewLog,
    ViewInstructions,
    ReportsAdd,
    ReportsDelete,
    ReportsMoveUp,
    ReportsMoveDown,
    ReportsDuplicate,
    ReportsPreview,
    ReportsRun,
    ReportsRunSet,
    ReportsDesign,
    CopyParameters,
    CopyQueries,
    CopyPrinter,
    OptionsFileSettings,
    HelpContents,
    HelpSearch,
    HelpDemo,
    HelpAbout,
};
inline constexpr int kActionCount = int(ActionId::HelpAbout) + 1;

// One row of the table of actions. A command with a toolbar button also names the button's
// picture (or, without one, its caption) and the hint the status line shows over it.
struct ActionSpec
{
    ActionId id;
    const char *objectName;
    const char *text;
    std::optional<QKeyCombination> shortcut;
    std::optional<ToolIcon> toolIcon;
    const char *toolText;
    const char *toolHint;
};

// The toolbar's buttons from left to right (sscTools0 ...); a gap follows a marked one.
struct ToolSpec
{
    ActionId id;
    bool gapAfter;
};
inline constexpr int kToolCount = 9;

// A menu of the menu bar: its entries in order, nullopt for a separator.
struct MenuSpec
{
    const char *objectName;
    const char *title;
    std::vector<std::optional<ActionId>> entries;
};

std::span<const ActionSpec> actionTable();
std::span<const ToolSpec, kToolCount> toolbarLayout();
const std::vector<MenuSpec> &menuLayout();
const ActionSpec &actionSpec(ActionId id);
// The id of a menu command's object name; an unknown name is logged and gives nullopt.
std::optional<ActionId> actionIdByName(QStringView objectName);

// The QActions made from the table, each running the one handler set for its id: the menu
// entry, its shortcut, the toolbar button and the dialogs all run the same command.
class ActionRegistry final : public QObject
{
public:
    explicit ActionRegistry(QObject *owner);

    QAction *action(ActionId id) const;
    // Replaces the command an earlier call set. A command without a handler does nothing.
    void setHandler(ActionId id, std::function<void()> handler);
    bool hasHandler(ActionId id) const;
    // Runs the command whether or not its menu entry is enabled (the toolbar buttons have
    // their own enabling).
    void run(ActionId id) const;
    // The shortcuts of the menu entries, which the whole window keeps for itself.
    QList<QKeySequence> shortcuts() const;

private:
    std::array<QAction *, kActionCount> m_actions{};
    std::array<std::function<void()>, kActionCount> m_handlers;
};

} // namespace orv
