#pragma once

#include "actionregistry.h"
#include "failure.h"
#include "mainview.h"
#include "runlog.h"
#include "windowrules.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace orv {

struct AppSettings;
class FileCommands;
class FileDialogs;
class QtFileDialogs;
class ListCommands;
class Prompter;
class ReportList;
class ReportSelection;
class ReportDesignCommand;
class ReportSet;
class RunEngine;
class RuntimeAccess;
class WindowLogic;

// frmOrvanta, the program's main window: the toolbar strip, the report list, the report
// frame, the "Other Settings" indicators, the status line and the menus. The widgets stay
// thin: every command goes to the logic classes (WindowLogic, ListCommands, FileCommands,
// ReportSelection) and the run commands plugged in by the program.
class FrmOrvanta final : public QMainWindow, public MainView
{
    Q_OBJECT
public:
    FrmOrvanta(ReportSet &set, AppSettings &settings, Prompter &prompter, RuntimeAccess &access,
               QWidget *parent = nullptr);
    ~FrmOrvanta() override;

    WindowLogic &logic() { return *m_logic; }
    ListCommands &listCommands() { return *m_list; }
    FileCommands &fileCommands() { return *m_files; }
    ReportSelection &selection() { return *m_selection; }
    // "Design Report..."; the program gives it the runtime's designer.
    ReportDesignCommand &reportDesign() { return *m_design; }
    // The menu and toolbar commands; the dialogs set the handlers of theirs here.
    ActionRegistry &actions() { return *m_actions; }
    // Tests replace the file dialogs with a script.
    void setFileDialogs(FileDialogs &dialogs);

    RunEngine &runEngine() { return *m_engine; }
    void RunReportSet();
    void RunSelectedReport();
    void PreviewSelectedReport();
    // cmdCancelSet: the set run stops before its next item.
    void cancelSet();
    // The dialog that an indicator check box opens; none until that dialog exists.
    void setIndicatorDialog(Indicator which, std::function<void()> open);
    // The instructions dialog, opened by View -> Instructions and by a set that asks for it.
    void setInstructionsDialog(std::function<void()> open)
    {
        m_instructionsDialog = std::move(open);
    }

    // Opens a page of the manual from the file dialogs' Help buttons.
    void setHelpHandler(std::function<void(const QString &page)> show);

    // Centres a window on its screen.
    static void CenterForm(QWidget *window);
    // Puts the hints of the toolbar buttons, cmdRun, cmdTimer and the indicator check
    // boxes on them; the hints then show also while those controls are disabled.
    void AdjustToolTipLabels();
    // Delete .. Run Set of the Reports menu, toolbar buttons 4 to 8 and cmdRun.
    void EnableReportsMenu(bool EnableThem);
    // The hint of the control under the pointer, or nothing when it changes nothing.
    std::optional<QString> hintFor(QWidget *widget) const;
    QString statusText() const;
    // 0 normal, 1 minimised, 2 maximised.
    int windowStateCode() const;
    void applyWindowStateCode(int code);

    // MainView
    void setRows(const QStringList &rows) override;
    void appendRow() override;
    int rowCount() const override;
    QString rowText(int row) const override;
    void setRowText(int row, const QString &text) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void focusReportList() override;
    void setLibraryText(const QString &text) override;
    void setReportText(const QString &text) override;
    void setDescriptionText(const QString &text) override;
    QString descriptionText() const override;
    void setIndicators(const IndicatorTicks &ticks) override;
    void applyEnabling(const ControlEnabling &enabling) override;
    void setCaption(const QString &caption) override;
    void setTimerLabel(const QString &text) override;
    void setRecentFileCaptions(const QStringList &captions) override;
    void writeStatus(const QString &text) override;
    void setBusy(bool busy) override;
    void showCancelButton(bool running) override;
    void processEvents() override;
    void showInstructions() override;

Q_SIGNALS:
    // The closing checks passed: the program saves its settings and ends.
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildCentral();
    void buildMenus();
    void wireActions();
    void buildToolbar(QWidget *strip);
    void buildRunButtons(QWidget *strip, QHBoxLayout *row);
    void buildReportFrame(QFrame *frame);
    void buildIndicators(QGroupBox *frame);
    void wireList();
    void toolbarClicked(ActionId id);
    void indicatorPressed(int index);
    // Runs a command; an unexpected failure is shown in the given form and ends it.
    void guarded(const std::function<void()> &command, FailureForm form = FailureForm::Plain);
    // A close asked for during a run happens when the run has ended.
    void closeIfAsked();

    ReportSet &m_set;
    AppSettings &m_settings;
    Prompter &m_prompter;
    std::unique_ptr<WindowLogic> m_logic;
    std::unique_ptr<ListCommands> m_list;
    std::unique_ptr<QtFileDialogs> m_qtDialogs;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<ReportSelection> m_selection;
    std::unique_ptr<ReportDesignCommand> m_design;
    std::unique_ptr<RunEngine> m_engine;
    ActionRegistry *m_actions = nullptr;

    std::array<QToolButton *, kToolCount> m_tools{};
    QPushButton *m_cmdRun = nullptr;
    QPushButton *m_cmdCancelSet = nullptr;
    QToolButton *m_cmdTimer = nullptr;
    QLabel *m_lblTimerTime = nullptr;
    ReportList *m_lstReports = nullptr;
    QPushButton *m_cmdSelectReport = nullptr;
    QLineEdit *m_txtLibrary = nullptr;
    QLineEdit *m_txtReport = nullptr;
    QLineEdit *m_txtDescription = nullptr;
    std::array<QCheckBox *, kIndicatorCount> m_indicators{};
    std::array<std::function<void()>, kIndicatorCount> m_indicatorDialogs;
    std::function<void()> m_instructionsDialog;
    bool m_closeWhenIdle = false;
    // The log viewer, with the program's own log window when the viewer cannot start.
    ViewerLauncher m_viewer;
    QLabel *m_picStatus = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_reportsMenu = nullptr;
    QMenu *m_copyMenu = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QAction *m_dashFileList = nullptr;
    QList<QAction *> m_recentActions;
    QList<QAction *> m_reportsGroup;
    QList<QKeySequence> m_menuShortcuts;
    bool m_busy = false;
    QString m_status;
};

} // namespace orv
