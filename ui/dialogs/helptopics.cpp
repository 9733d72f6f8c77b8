/*
 * Maps a window's object name to its page in the manual, and finds the page for the window the
 * user is in by climbing from the active dialog through the windows that own it until one has a
 * page.
 */
#include "helptopics.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace orv {

QString helpPageForWindow(const QString &objectName)
{
    // Looked through in order and compared exactly, so the first entry with a matching name wins;
    // several windows may share one page.
    static const struct
    {
        const char16_t *window;
        const char16_t *page;
    } kPages[] = {
        {u"frmOrvanta", u"main-window.html"},
        {u"frmDataSource", u"data-source.html"},
        {u"frmQuery", u"query-settings.html"},
        {u"frmDestination", u"destination.html"},
        {u"frmPageSettings", u"page-settings.html"},
        {u"frmParameters", u"parameters.html"},
        {u"frmCopyParameters", u"parameters.html"},
        {u"frmMasterInfo", u"master-table.html"},
        {u"frmJoins", u"joins.html"},
        {u"frmJoinEdit", u"joins.html"},
        {u"frmInstructions", u"instructions.html"},
        {u"frmTimer", u"timer.html"},
        {u"frmFileSettings", u"file-settings.html"},
        {u"frmAbout", u"file-settings.html"},
        {u"frmLogView", u"run-log.html"},
    };
    for (const auto &entry : kPages) {
        if (objectName == QStringView(entry.window))
            return QString::fromUtf16(entry.page);
    }
    return {};
}

QString helpPageForActiveWindow()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    // Each pass asks for the page of the top-level window holding the current widget. When it has
    // none, the step to that window and then to its parent moves on to the owner, so an unnamed
    // dialog owned by frmQuery gives query-settings.html on the second pass.
    for (; window; window = window->parentWidget()) {
        const QString page = helpPageForWindow(window->window()->objectName());
        if (!page.isEmpty())
            return page;
        window = window->window();
    }
    return {};
}

} // namespace orv
