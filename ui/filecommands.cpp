#include "filecommands.h"

#include "appsettings.h"
#include "filedialogs.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "reportset.h"
#include "windowlogic.h"

namespace orv {

namespace {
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
        FileSave();
        return !set.Changed;
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

void FileCommands::FileNew()
{
    if (PromptSave())
        m_window.set().NewSet();
}

void FileCommands::FileOpen()
{
    ReportSet &set = m_window.set();
    if (!PromptSave())
        return;
    set.OpenReadOnly = false;
    FileDialogSpec spec;
    spec.title = QStringLiteral("Open Report Set");
    spec.folder = m_window.settings().ReportSetPath;
    spec.defaultExtension = QStringLiteral("ovs");
    spec.showReadOnly = true;
    spec.helpPage = QStringLiteral("opening-sets.html");
    spec.filter = QStringLiteral("Report Sets (*.") + QStringLiteral("ovs") +
                  QStringLiteral(")|*.") + QStringLiteral("ovs") + QStringLiteral("|") +
                  QStringLiteral("Report Sets ver 0.1 (*.") + QStringLiteral("ovs") +
                  QStringLiteral(")|*.") + QStringLiteral("ovs") + QStringLiteral("|") +
                  QStringLiteral("All files (*.*)|*.*");
    const auto choice = m_dialogs.open(spec);
    if (!choice)
        return;
    if (choice->readOnly)
        set.OpenReadOnly = true;
    if (choice->path.isEmpty())
        return;
    set.OpenReportSet(choice->path, GetFileTitle(choice->path));
}

void FileCommands::FileSave()
{
    ReportSet &set = m_window.set();
    if (set.ReadOnly) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{GetFileTitle(set.FilePath) + QStringLiteral(" is read only.\r\n\r\n") +
                       QStringLiteral("Would you like to save it under a different name?"),
                   QStringLiteral("Orvanta"), PromptIcon::Information, PromptButtons::OkCancel,
                   PromptAnswer::Cancel});
        if (answer == PromptAnswer::Ok)
            FileSaveAs();
        return;
    }
    if (!set.FilePath.isEmpty() && FileExists(set.FilePath) && set.FilePath != kUntitled) {
        set.SaveSet(set.FilePath);
        return;
    }
    FileSaveAs();
}

void FileCommands::FileSaveAs()
{
    ReportSet &set = m_window.set();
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
    if (FileExists(path)) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{QStringLiteral("Replace existing file?"), QStringLiteral("Orvanta"),
                   PromptIcon::Question, PromptButtons::YesNoCancel, PromptAnswer::Yes});
        if (answer != PromptAnswer::Yes)
            return;
    }
    set.SaveSet(path);
}

void FileCommands::OpenRecentFile(int k)
{
    const QStringList &files = m_window.settings().RecentFiles;
    if (k < 1 || k > files.size())
        return;
    if (!PromptSave())
        return;
    // Copied: a successful opening reorders the list.
    const QString path = files.at(k - 1);
    m_window.set().OpenReportSet(path, GetFileTitle(path));
}

bool FileCommands::QueryClose()
{
    if (m_window.TimerOn) {
        const PromptAnswer answer = m_window.prompter().ask(
            Prompt{QStringLiteral("Timer is set. Quit anyway?"), QStringLiteral("Orvanta"),
                   PromptIcon::Exclamation, PromptButtons::OkCancel, PromptAnswer::Ok});
        if (answer != PromptAnswer::Ok)
            return false;
    }
    return PromptSave();
}

} // namespace orv
