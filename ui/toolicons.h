#pragma once

#include <QIcon>

namespace orv {

// Pictures of the toolbar buttons, the timer button and the program. Each comes from the
// desktop's icon theme when it has one, and is otherwise drawn here (no picture files).
enum class ToolIcon { New, Open, Save, Add, Delete, MoveUp, MoveDown, Timer, Program, Paw };

QIcon toolIcon(ToolIcon which);
// The drawn picture alone, whatever the theme holds.
QIcon drawnIcon(ToolIcon which);

} // namespace orv
