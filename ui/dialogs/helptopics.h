#pragma once

#include <QString>

class QWidget;

namespace orv {

// The manual's page for a window of the program, by the window's object name
// ("frmQuery" -> "query-settings.html"); empty for a window the manual has no page for.
QString helpPageForWindow(const QString &objectName);

// The page for the window F1 was pressed in: the active modal dialog, else the active
// window, else the nearest window above it that has a page.
QString helpPageForActiveWindow();

} // namespace orv
