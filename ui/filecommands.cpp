/*
 * Carries out the File menu's document commands on the window's ReportSet, asking questions
 * through the window's prompter and getting paths through the FileDialogs interface. PromptSave is
 * the gate before each command that replaces or leaves the open set; it returns false on Cancel or
 * when a save leaves Changed set. Save falls back to Save As for read-only sets, for the untitled
 * name and for paths no longer on disk. queryClose asks the timer question before the save
 * question.
 */
#include "filecommands.h"

#include "appsettings.h"
#include "democopy.h"
#include "filedialogs.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "reportset.h"
#include "runengine.h"
#include "windowlogic.h"

namespace orv {

namespace {
// fileSave sends a set with exactly this path through Save As, even if a file of that name exists.
const QString kUntitled = QStringLiteral("Untitled.ovs");
}

FileCommands::FileCommands(WindowLogic &window, FileDialogs &dialogs)
    : m_window(window), m_dialogs(dialogs)
{
}

bool FileCommands::PromptSave()
{
    ReportSet &set = m_window.set();
    if (!set.Changed)
        return true;
    const PromptAnswer answer = m_window.prompter().ask(
        Prompt{QStringLiteral("Save changes to ") + GetFileTitle(set.FilePath) + u'?',
               QStringLiteral("Orvanta"), PromptIcon::Question, PromptButtons::YesNoCancel,
               PromptAnswer::Yes});
    switch (answer) {
    case PromptAnswer::Yes:
        // Success is read from Changed after the save. If Changed is still set, for example after
        // Save As was cancelled, the caller is stopped.
        fileSave();
        return !set.Changed;
    case PromptAnswer::No:
        return true;
    // Cancel, or any other answer, stops the caller.
    default:
        return false;
    }
}

void FileCommands::fileNew()
{
    if (PromptSave())
        m_window.set().NewSet();
}

void FileCommands::fileOpen()
{
    ReportSet &set = m_window.set();
    if (!PromptSave())
        return;
    // Reset before the dialog, so an earlier read-only open does not carry over; only a ticked box
    // sets it again.
    set.OpenReadOnly = false;
    FileDialogSpec spec;
    spec.title = QStringLiteral("Open Report Set");
    spec.folder = m_window.settings().ReportSetPath;
    spec.defaultExtension = QStringLiteral("ovs");
    spec.showReadOnly = true;
    spec.helpPage = QStringLiteral("opening-sets.html");
    // Two descriptions share the ovs pattern, followed by all files; QtNameFilters turns this pipe
    // text into Qt's filters.
    spec.filter = QStringLiteral("Report Sets (*.") + QStringLiteral("ovs") +
                  QStringLiteral(")|*.") + QStringLiteral("ovs") + QStringLiteral("|") +
                  QStringLiteral("Report Sets ver 0.1 (*.") + QStringLiteral("ovs") +
                  QStringLiteral(")|*.") + QStringLiteral("ovs") + QStringLiteral("|") +
                  QStringLiteral("All files (*.*)|*.*");
    const auto choice = m_dialogs.open(spec);
    if (!choice)
        return;
    // The read-only tick is applied to the set before the file is opened.
    if (choice->readOnly)
        set.OpenReadOnly = true;
    if (choice->path.isEmpty())
        return;
    set.OpenReportSet(choice->path, GetFileTitle(choice->path));
}

void FileCommands::fileSave()
{
    ReportSet &set = m_window.set();
    if (set.ReadOnly) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{GetFileTitle(set.FilePath) + QStringLiteral(" is read only.\r\n\r\n") +
                       QStringLiteral("Would you like to save it under a different name?"),
                   QStringLiteral("Orvanta"), PromptIcon::Information, PromptButtons::OkCancel,
                   PromptAnswer::Cancel});
        if (answer == PromptAnswer::Ok)
            fileSaveAs();
        return;
    }
    // Saves in place only when the path is known, the file is still on disk and the path is not
    // the untitled name; anything else asks for a name.
    if (!set.FilePath.isEmpty() && FileExists(set.FilePath) && set.FilePath != kUntitled) {
        set.SaveSet(set.FilePath);
        return;
    }
    fileSaveAs();
}

void FileCommands::fileSaveAs()
{
    ReportSet &set = m_window.set();
    // The suggested name is rebuilt from the current path's base name and extension, in the folder
    // from the settings rather than the file's own folder.
    const SplitPathResult parts = SplitPath(set.FilePath);
    FileDialogSpec spec;
    spec.title = QStringLiteral("Save As");
    spec.defaultExtension = QStringLiteral("ovs");
    spec.fileName = parts.baseName + u'.' + parts.extension;
    spec.folder = m_window.settings().ReportSetPath;
    spec.filter = QStringLiteral("Report Sets (*.") + QStringLiteral("ovs") +
                  QStringLiteral(")|*.") + QStringLiteral("ovs") +
                  QStringLiteral("|All files (*.*)|*.*");
    const auto choice = m_dialogs.save(spec);
    if (!choice || choice->path.isEmpty())
        return;
    const QString path = choice->path;
    // The dialog's own overwrite confirmation is switched off, so this is the only replace
    // question, and only Yes goes on.
    if (FileExists(path)) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{QStringLiteral("Replace existing file?"), QStringLiteral("Orvanta"),
                   PromptIcon::Question, PromptButtons::YesNoCancel, PromptAnswer::Yes});
        if (answer != PromptAnswer::Yes)
            return;
    }
    set.SaveSet(path);
}

void FileCommands::openRecentFile(int k)
{
    const QStringList &files = m_window.settings().RecentFiles;
    // k counts from 1, and nothing happens outside 1 to size. Example: with three files, k=3 opens
    // files.at(2).
    if (k < 1 || k > files.size())
        return;
    if (!PromptSave())
        return;
    // Copied: a successful opening reorders the list.
    const QString path = files.at(k - 1);
    m_window.set().OpenReportSet(path, GetFileTitle(path));
}

void FileCommands::openTheDemo(const DemoCopy &demo)
{
    ReportSet &set = m_window.set();
    // A running set blocks the demo before the save question is asked.
    if (m_window.RunInProgress()) {
        m_window.prompter().inform(RunEngine::kBusyMessage, PromptIcon::Information);
        return;
    }
    if (!PromptSave())
        return;
    if (!demo.hasDemo()) {
        m_window.prompter().inform(QStringLiteral("The demo is not installed: ") +
                                   demo.sourceFolder() + QStringLiteral(" holds no demo.ovs."));
        return;
    }
    bool replace = true;
    if (demo.hasEarlierCopy()) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{QStringLiteral("An earlier copy of the demo is in ") + demo.targetFolder() +
                       QStringLiteral(".\r\n\r\nReplace it with a fresh copy? No opens the "
                                      "earlier copy as it is."),
                   QStringLiteral("Open the Demo"), PromptIcon::Question,
                   PromptButtons::YesNoCancel, PromptAnswer::No});
        // Cancel, or any other answer, ends here; Yes replaces the earlier copy and No opens it as
        // it is.
        if (answer != PromptAnswer::Yes && answer != PromptAnswer::No)
            return;
        replace = answer == PromptAnswer::Yes;
    }
    if (replace) {
        // The open copy holds its set file; it is let go before the file is replaced.
        if (set.FilePath == demo.setPath())
            set.NewSet();
        // An empty string means the copy was made; anything else is shown below the heading.
        const QString error = demo.make();
        if (!error.isEmpty()) {
            m_window.prompter().inform(QStringLiteral("The demo could not be copied.\r\n\r\n") +
                                       error);
            return;
        }
    }
    // The demo always opens writable, whatever the last Open chose.
    set.OpenReadOnly = false;
    set.OpenReportSet(demo.setPath(), GetFileTitle(demo.setPath()));
}

bool FileCommands::queryClose()
{
    // Declining the timer question keeps the program running without asking about unsaved changes.
    if (m_window.TimerOn()) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{QStringLiteral("Timer is set. Quit anyway?"), QStringLiteral("Orvanta"),
                   PromptIcon::Exclamation, PromptButtons::OkCancel, PromptAnswer::Ok});
        if (answer != PromptAnswer::Ok)
            return false;
    }
    return PromptSave();
}

} // namespace orv
