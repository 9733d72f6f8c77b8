#pragma once

namespace orv {

class DemoCopy;
class FileDialogs;
class WindowLogic;

// The File menu's document commands: New/Close, Open, Save, Save As, the recent-files
// entries, the save question, and the closing checks of the main window.
class FileCommands final
{
public:
    FileCommands(WindowLogic &window, FileDialogs &dialogs);

    // True when the caller may go on: the changes were saved or given up, or there were none.
    bool PromptSave();

    void fileNew(); // also File -> Close
    void fileOpen();
    void fileSave();
    void fileSaveAs();
    // Entry k (from 1) of the recent-files list.
    void openRecentFile(int k);
    // Help -> Open the Demo: makes the copy (asking first when an earlier one is there:
    // Yes replaces it, No opens it as it is) and opens the copy's set.
    void openTheDemo(const DemoCopy &demo);

    // The checks before the main window closes: the scheduled run, then unsaved changes.
    // False keeps the program running.
    bool queryClose();

private:
    WindowLogic &m_window;
    FileDialogs &m_dialogs;
};

} // namespace orv
