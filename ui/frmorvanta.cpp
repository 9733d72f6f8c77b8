#include "frmorvanta.h"

#include "appsettings.h"
#include "democopy.h"
#include "failure.h"
#include "filecommands.h"
#include "filedialogs.h"
#include "listcommands.h"
#include "logwindow.h"
#include "prompter.h"
#include "reportdesign.h"
#include "reportlist.h"
#include "reportselection.h"
#include "reportset.h"
#include "runengine.h"
#include "runlog.h"
#include "settimer.h"
#include "toolicons.h"
#include "windowfit.h"
#include "windowlogic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace orv {

namespace {

// A control's hint is a dynamic property; a control with "noHint" leaves the status line
// as it is, a control with neither passes the question to its parent.
const char *const kHint = "statusHint";
const char *const kHintDisabled = "statusHintDisabled";
const char *const kNoHint = "noHint";

constexpr int kDescriptionLimit = 40;

struct IndicatorSpec
{
    const char *check;
    const char *caption;
    const char *hint;
};

const IndicatorSpec kIndicatorSpecs[kIndicatorCount] = {
    {"chkDataSource", "Data Source...", "Set data source, user name, password"},
    {"chkQueries", "Queries...", "Replace or add to report's query"},
    {"chkOutput", "Report Destination...", "Set export or printer options"},
    {"chkPageSettings", "Page Settings...", "Set number of copies and page range"},
    {"chkParameters", "Parameters...",
     "Create parameters to use in report calculations or queries"},
    {"chkMasterInfo", "Master Table Info...", "Change report master table"},
    {"chkJoins", "Joins...", "Change tablesin report Joins"},
};

void setHint(QWidget *w, const QString &hint)
{
    w->setProperty(kHint, hint);
}

// Delete .. Run Set of the Reports menu, enabled and disabled together (with the toolbar
// buttons of the same commands and cmdRun).
constexpr ActionId kReportsGroup[] = {ActionId::ReportsDelete,   ActionId::ReportsMoveUp,
                                      ActionId::ReportsMoveDown, ActionId::ReportsDuplicate,
                                      ActionId::ReportsPreview,  ActionId::ReportsRun,
                                      ActionId::ReportsRunSet};

} // namespace

FrmOrvanta::FrmOrvanta(ReportSet &set, AppSettings &settings, Prompter &prompter,
                       RuntimeAccess &access, QWidget *parent)
    : QMainWindow(parent), m_set(set), m_settings(settings), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmOrvanta"));
    // A fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(toolIcon(ToolIcon::Program));

    m_logic = std::make_unique<WindowLogic>(set, settings, prompter, *this);
    m_list = std::make_unique<ListCommands>(*m_logic);
    m_qtDialogs = std::make_unique<QtFileDialogs>(this);
    m_files = std::make_unique<FileCommands>(*m_logic, *m_qtDialogs);
    m_selection = std::make_unique<ReportSelection>(*m_logic, access);
    m_design = std::make_unique<ReportDesignCommand>(*m_logic);
    m_engine = std::make_unique<RunEngine>(access, prompter, *m_logic, settings);
    m_logic->setRunEngine(m_engine.get());
    m_viewer = ViewerLauncher::system();
    // Also called later, when a started viewer ends with a failure: by then the window may
    // be gone.
    m_viewer.showFallback = [self = QPointer<FrmOrvanta>(this)](const QString &logPath) {
        if (!self)
            return false;
        auto *window = new LogWindow(logPath, self);
        window->show();
        return true;
    };
    m_engine->setViewerLauncher(m_viewer);
    m_logic->setFillBoxesHandler([this](int index) { m_selection->FillBoxes(index); });
    m_list->chooseReport = [this] { m_selection->SelectReportForItem(); };
    m_selection->deleteItem = [this] { m_list->deleteItem(); };
    m_selection->chooserClosed = [this] { m_design->carryHeldRenames(); };

    m_actions = new ActionRegistry(this);
    setCentralWidget(buildCentral());
    buildMenus();
    wireActions();
    wireList();
    qApp->installEventFilter(this);

    const QSize hint = sizeHint().expandedTo(QSize(660, 440));
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize fitted = screen ? fitSize(hint, screen->availableGeometry().size()) : hint;
    if (fitted == hint) {
        setFixedSize(hint);
        return;
    }
    // A small screen at a large scale: the window keeps its design size as its largest and
    // shows the rest through scroll bars, rather than running past the screen's edge.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollMain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    QWidget *content = takeCentralWidget();
    content->setMinimumSize(content->sizeHint());
    scroll->setWidget(content);
    setCentralWidget(scroll);
    setMaximumSize(hint);
    resize(fitted);
}

QWidget *FrmOrvanta::buildCentral()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("background"));
    setHint(central, QString());
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *picToolbar = new QFrame(central);
    picToolbar->setObjectName(QStringLiteral("picToolbar"));
    picToolbar->setFrameShape(QFrame::StyledPanel);
    picToolbar->setFrameShadow(QFrame::Raised);
    setHint(picToolbar, QString());
    buildToolbar(picToolbar);
    outer->addWidget(picToolbar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    m_lstReports = new ReportList(central);
    m_lstReports->setObjectName(QStringLiteral("lstReports"));
    m_lstReports->setMinimumWidth(240);
    setHint(
        m_lstReports,
        QStringLiteral(
            "Report Items List. Right-click or use the Reports menu to manage reports in set."));
    body->addWidget(m_lstReports, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    auto *frame6 = new QFrame(central);
    // Wide enough for a library path shortened to 50 characters.
    frame6->setMinimumWidth(QFontMetrics(frame6->font()).horizontalAdvance(QString(50, u'W')) * 3 /
                            4);
    frame6->setObjectName(QStringLiteral("Frame6"));
    frame6->setFrameShape(QFrame::StyledPanel);
    setHint(frame6, QString());
    buildReportFrame(frame6);
    right->addWidget(frame6);
    auto *fraVarious = new QGroupBox(QStringLiteral("Other Settings"), central);
    fraVarious->setObjectName(QStringLiteral("fraVarious"));
    setHint(fraVarious, QString());
    buildIndicators(fraVarious);
    right->addWidget(fraVarious);
    right->addStretch(1);
    body->addLayout(right, 0);
    outer->addLayout(body, 1);

    m_picStatus = new QLabel(central);
    m_picStatus->setObjectName(QStringLiteral("picStatus"));
    m_picStatus->setProperty(kNoHint, true);
    m_picStatus->setFrameShape(QFrame::Panel);
    m_picStatus->setFrameShadow(QFrame::Sunken);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPointSizeF(9.75);
    m_picStatus->setFont(statusFont);
    m_picStatus->setMinimumHeight(QFontMetrics(statusFont).height() + 8);
    outer->addWidget(m_picStatus);
    return central;
}

FrmOrvanta::~FrmOrvanta()
{
    qApp->removeEventFilter(this);
    if (m_busy)
        QApplication::restoreOverrideCursor();
    // The model outlives the window: it must not call back into it.
    m_set.setView(nullptr);
}

void FrmOrvanta::setFileDialogs(FileDialogs &dialogs)
{
    m_files = std::make_unique<FileCommands>(*m_logic, dialogs);
}

void FrmOrvanta::setHelpHandler(std::function<void(const QString &page)> show)
{
    m_qtDialogs->showHelp = std::move(show);
}

void FrmOrvanta::buildMenus()
{
    QMenuBar *bar = menuBar();
    for (const MenuSpec &spec : menuLayout()) {
        QMenu *menu = bar->addMenu(QLatin1String(spec.title));
        menu->setObjectName(QLatin1String(spec.objectName));
        for (const std::optional<ActionId> &entry : spec.entries) {
            if (entry)
                menu->addAction(m_actions->action(*entry));
            else
                menu->addSeparator();
        }
    }
    m_fileMenu = bar->findChild<QMenu *>(QStringLiteral("mnuFile"));
    m_reportsMenu = bar->findChild<QMenu *>(QStringLiteral("mnuReports"));
    m_copyMenu = bar->findChild<QMenu *>(QStringLiteral("mnuCopy"));
    m_optionsMenu = bar->findChild<QMenu *>(QStringLiteral("mnuOptions"));
    m_menuShortcuts = m_actions->shortcuts();
    for (ActionId id : kReportsGroup)
        m_reportsGroup.append(m_actions->action(id));

    // Alt+F4 belongs to the window in every control, and closes it as Exit does.
    auto *altF4 = new QAction(this);
    altF4->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    altF4->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(altF4);
    m_menuShortcuts.append(altF4->shortcut());
    connect(altF4, &QAction::triggered, this, &QWidget::close);
    // The recent files follow this separator, which shows once there are any.
    m_dashFileList = m_fileMenu->addSeparator();
    m_dashFileList->setObjectName(QStringLiteral("mnuDashFileList"));
    m_dashFileList->setVisible(false);
}

// The window's own commands; the dialogs register theirs (Copy, Options, Help) when they
// are composed.
void FrmOrvanta::wireActions()
{
    using A = ActionId;
    auto on = [this](ActionId id, std::function<void()> f, FailureForm form = FailureForm::Plain) {
        m_actions->setHandler(id, [this, f = std::move(f), form] { guarded(f, form); });
    };
    on(A::FileNew, [this] { m_files->fileNew(); });
    on(
        A::FileOpen, [this] { m_files->fileOpen(); }, FailureForm::FileDialog);
    on(A::FileClose, [this] { m_files->fileNew(); });
    on(
        A::FileSave, [this] { m_files->fileSave(); }, FailureForm::FileDialog);
    on(
        A::FileSaveAs, [this] { m_files->fileSaveAs(); }, FailureForm::FileDialog);
    m_actions->setHandler(A::FileExit, [this] { close(); });
    on(A::ViewLog,
       [this] { OpenLogFile(m_set.FilePath, m_settings.LogViewer, m_prompter, m_viewer); });
    on(A::ViewInstructions, [this] { showInstructions(); });
    on(A::ReportsAdd, [this] { m_list->add(); });
    on(A::ReportsDelete, [this] { m_list->deleteItem(); });
    on(A::ReportsMoveUp, [this] { m_list->moveUp(); });
    on(A::ReportsMoveDown, [this] { m_list->moveDown(); });
    on(A::ReportsDuplicate, [this] { m_list->duplicate(); });
    on(A::ReportsPreview, [this] { PreviewSelectedReport(); });
    on(A::ReportsRun, [this] { RunSelectedReport(); });
    on(A::ReportsRunSet, [this] { RunReportSet(); });
    on(A::ReportsDesign, [this] { m_design->run(); });
    on(A::HelpDemo, [this] {
        m_files->openTheDemo(DemoCopy(DemoCopy::installedFolder(), DemoCopy::defaultTarget()));
    });
}

void FrmOrvanta::buildToolbar(QWidget *strip)
{
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(3);
    for (int i = 0; i < kToolCount; ++i) {
        const ToolSpec &tool = toolbarLayout()[i];
        const ActionSpec &spec = actionSpec(tool.id);
        auto *button = new QToolButton(strip);
        button->setObjectName(QStringLiteral("sscTools%1").arg(i));
        button->setFocusPolicy(Qt::NoFocus);
        if (spec.toolIcon) {
            button->setIcon(toolIcon(*spec.toolIcon));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            button->setText(QLatin1String(spec.toolText));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        button->setMinimumHeight(32);
        connect(button, &QToolButton::clicked, this, [this, id = tool.id] { toolbarClicked(id); });
        m_tools[i] = button;
        row->addWidget(button);
        if (tool.gapAfter)
            row->addSpacing(10);
    }
    row->addStretch(1);
    buildRunButtons(strip, row);
}

void FrmOrvanta::buildRunButtons(QWidget *strip, QHBoxLayout *row)
{
    m_cmdRun = new QPushButton(QStringLiteral("&Run Set"), strip);
    m_cmdRun->setObjectName(QStringLiteral("cmdRun"));
    m_cmdRun->setMinimumHeight(32);
    m_cmdCancelSet = new QPushButton(QStringLiteral("Cancel"), strip);
    m_cmdCancelSet->setObjectName(QStringLiteral("cmdCancelSet"));
    m_cmdCancelSet->setMinimumHeight(32);
    m_cmdCancelSet->setProperty(kNoHint, true);
    m_cmdCancelSet->hide();
    // Cancel takes the place of Run Set: same size, same spot.
    m_cmdCancelSet->setMinimumWidth(m_cmdRun->sizeHint().width());
    m_cmdRun->setMinimumWidth(m_cmdCancelSet->sizeHint().width());
    // The toolbar buttons with a caption share the Run Set button's font.
    for (QToolButton *tool : m_tools) {
        if (tool->toolButtonStyle() == Qt::ToolButtonTextOnly)
            tool->setFont(m_cmdRun->font());
    }
    connect(m_cmdRun, &QPushButton::clicked, this, [this] { guarded([this] { RunReportSet(); }); });
    connect(m_cmdCancelSet, &QPushButton::clicked, this, &FrmOrvanta::cancelSet);
    row->addWidget(m_cmdRun);
    row->addWidget(m_cmdCancelSet);
    row->addSpacing(10);

    m_cmdTimer = new QToolButton(strip);
    m_cmdTimer->setObjectName(QStringLiteral("cmdTimer"));
    m_cmdTimer->setIcon(toolIcon(ToolIcon::Timer));
    m_cmdTimer->setIconSize(QSize(24, 24));
    m_cmdTimer->setMinimumHeight(32);
    m_cmdTimer->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_cmdTimer);
    m_lblTimerTime = new QLabel(strip);
    m_lblTimerTime->setObjectName(QStringLiteral("lblTimerTime"));
    m_lblTimerTime->setProperty(kNoHint, true);
    // The label is empty until a timer is set; its place is kept from the start, wide enough
    // for a due moment in bold (it blinks), so that the buttons beside it never move.
    QFont bold = m_lblTimerTime->font();
    bold.setBold(true);
    const QString widest = timerDateText(QDate(2088, 12, 28)) + u' ' + timerTimeText(QTime(12, 58));
    m_lblTimerTime->setMinimumWidth(
        std::max(110, QFontMetrics(bold).horizontalAdvance(widest) + 8));
    row->addWidget(m_lblTimerTime);
}

void FrmOrvanta::buildReportFrame(QFrame *frame)
{
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    m_cmdSelectReport = new QPushButton(QStringLiteral("Select Report"), frame);
    m_cmdSelectReport->setObjectName(QStringLiteral("cmdSelectReport"));
    setHint(m_cmdSelectReport, QStringLiteral("Select a report"));
    connect(m_cmdSelectReport, &QPushButton::clicked, this,
            [this] { guarded([this] { m_selection->selectReportClicked(); }); });

    auto readOnlyBox = [frame](const char *name) {
        auto *box = new QLineEdit(frame);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        box->setFrame(false);
        box->setFocusPolicy(Qt::NoFocus);
        // On the face colour, like a label that can be scrolled.
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        box->setPalette(pal);
        return box;
    };
    m_txtReport = readOnlyBox("txtRI_REPORT");
    setHint(m_txtReport, QStringLiteral("Selected report"));
    m_txtLibrary = readOnlyBox("txtRI_LIBRARY");
    setHint(m_txtLibrary, QStringLiteral("Selected library"));

    auto *lblDesc = new QLabel(QStringLiteral("Desc:"), frame);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setProperty(kNoHint, true);
    m_txtDescription = new QLineEdit(frame);
    m_txtDescription->setObjectName(QStringLiteral("txtDescription"));
    m_txtDescription->setMaxLength(kDescriptionLimit);
    setHint(m_txtDescription,
            QStringLiteral("Assign a description to appear in the list at the left"));
    lblDesc->setBuddy(m_txtDescription);
    connect(m_txtDescription, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, text] { m_logic->descriptionChanged(text); });
    });
    // Typing is held to 40 characters; a longer text set by the program is kept whole and
    // may only shrink by typing.
    connect(m_txtDescription, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_txtDescription->setMaxLength(std::max<int>(kDescriptionLimit, int(text.size())));
    });
    m_txtDescription->installEventFilter(this);

    grid->addWidget(m_cmdSelectReport, 0, 0);
    grid->addWidget(m_txtReport, 0, 1);
    grid->addWidget(m_txtLibrary, 1, 1);
    grid->addWidget(lblDesc, 2, 0, Qt::AlignRight);
    grid->addWidget(m_txtDescription, 2, 1);
    grid->setColumnStretch(1, 1);
}

void FrmOrvanta::buildIndicators(QGroupBox *frame)
{
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < kIndicatorCount; ++i) {
        const IndicatorSpec &spec = kIndicatorSpecs[i];
        auto *check = new QCheckBox(QLatin1String(spec.caption), frame);
        check->setObjectName(QLatin1String(spec.check));
        check->installEventFilter(this);
        m_indicators[i] = check;
        grid->addWidget(check, i % 4, i / 4);
    }
}

void FrmOrvanta::wireList()
{
    connect(m_lstReports, &ReportList::rowPressed, this,
            [this](int row, bool right, bool *startDrag) {
                // Failures of the press are passed over.
                *startDrag = m_list->press(row, right);
            });
    connect(m_lstReports, &ReportList::dropped, this,
            [this](int boundary) { guarded([this, boundary] { m_list->drop(boundary); }); });
    connect(m_lstReports, &ReportList::contextMenuWanted, this,
            [this](const QPoint &pos) { m_reportsMenu->popup(pos); });
    connect(m_lstReports, &ReportList::deleteReleased, this,
            [this] { guarded([this] { m_list->deleteItem(); }); });
}

void FrmOrvanta::toolbarClicked(ActionId id)
{
    focusReportList();
    m_actions->run(id);
}

void FrmOrvanta::RunReportSet()
{
    m_engine->RunReportSet(m_set);
    closeIfAsked();
}

void FrmOrvanta::RunSelectedReport()
{
    m_engine->RunSelectedReport(m_set, selectedRow());
    closeIfAsked();
}

void FrmOrvanta::PreviewSelectedReport()
{
    m_engine->PreviewSelectedReport(m_set, selectedRow());
    closeIfAsked();
}

void FrmOrvanta::cancelSet()
{
    m_engine->requestCancel();
    focusReportList();
    processEvents();
}

void FrmOrvanta::setIndicatorDialog(Indicator which, std::function<void()> open)
{
    m_indicatorDialogs[int(which)] = std::move(open);
}

void FrmOrvanta::indicatorPressed(int index)
{
    if (m_indicatorDialogs[index])
        guarded(m_indicatorDialogs[index]);
    // The tick follows the item, whatever the press did.
    m_logic->UpdateIndicators();
}

void FrmOrvanta::guarded(const std::function<void()> &command, FailureForm form)
{
    try {
        command();
    } catch (...) {
        m_prompter.inform(failureMessage(describeFailure(std::current_exception()), form));
    }
}

void FrmOrvanta::CenterForm(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    // A window larger than the screen (a small screen at a large scale) keeps its top left
    // corner, with the menu and the title, on the screen.
    window->move(area.left() + qMax(0, (area.width() - size.width()) / 2),
                 area.top() + qMax(0, (area.height() - size.height()) / 2));
}

void FrmOrvanta::AdjustToolTipLabels()
{
    for (int i = 0; i < kToolCount; ++i) {
        const QString hint = QLatin1String(actionSpec(toolbarLayout()[i].id).toolHint);
        setHint(m_tools[i], hint);
        // A picture alone says little: the buttons without a caption tell their hint as a
        // tooltip too.
        if (m_tools[i]->toolButtonStyle() == Qt::ToolButtonIconOnly)
            m_tools[i]->setToolTip(hint);
    }
    setHint(m_cmdRun, QStringLiteral("Run the complete report set"));
    setHint(m_cmdTimer, QStringLiteral("Set a timer for running the set"));
    m_cmdTimer->setToolTip(QStringLiteral("Set a timer for running the set"));
    for (int i = 0; i < kIndicatorCount; ++i)
        setHint(m_indicators[i], QLatin1String(kIndicatorSpecs[i].hint));
    // Over a disabled check box the pointer meets its label, whose hint is spelled right.
    m_indicators[int(Indicator::Joins)]->setProperty(
        kHintDisabled, QStringLiteral("Change tables in report Joins"));
}

std::optional<QString> FrmOrvanta::hintFor(QWidget *widget) const
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kNoHint).toBool())
            return std::nullopt;
        if (!w->isEnabled() && w->property(kHintDisabled).isValid())
            return w->property(kHintDisabled).toString();
        const QVariant hint = w->property(kHint);
        if (hint.isValid())
            return hint.toString();
        if (w == this)
            break;
    }
    return std::nullopt;
}

bool FrmOrvanta::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Seen by the application for every widget, disabled ones included, so that the
        // hint of a disabled control shows too.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QWidget *under = childAt(mapFromGlobal(mouse->globalPosition().toPoint()));
            if (const auto hint = hintFor(under ? under : this); hint && *hint != m_status)
                writeStatus(*hint);
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // The description box would keep Ctrl+A, Ctrl+V and the like for itself; the menu
        // shortcuts apply in the whole window.
        if (watched == m_txtDescription) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (m_menuShortcuts.contains(QKeySequence(key->keyCombination()))) {
                event->ignore();
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_txtDescription)
            m_logic->descriptionKeyPressed();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        for (int i = 0; i < kIndicatorCount; ++i) {
            if (watched != m_indicators[i])
                continue;
            // A check box is a button with a state light: a left press opens its dialog,
            // and no click toggles the tick.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
                m_indicators[i]->isEnabled())
                indicatorPressed(i);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmOrvanta::closeIfAsked()
{
    if (!m_closeWhenIdle || m_engine->busy())
        return;
    m_closeWhenIdle = false;
    // After the run command has returned to the event loop.
    QTimer::singleShot(0, this, &QWidget::close);
}

void FrmOrvanta::closeEvent(QCloseEvent *event)
{
    if (m_engine->busy()) {
        // The runtime is in the middle of a report and cannot be shut down under it: the
        // set stops after the running report, and the window closes then.
        m_engine->requestCancel();
        m_closeWhenIdle = true;
        writeStatus(QStringLiteral("Orvanta closes when the running report has ended."));
        event->ignore();
        return;
    }
    bool go = true;
    guarded([this, &go] { go = m_files->queryClose(); });
    if (!go) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT closeAccepted();
}

int FrmOrvanta::windowStateCode() const
{
    if (isMinimized())
        return 1;
    if (isMaximized())
        return 2;
    return 0;
}

void FrmOrvanta::applyWindowStateCode(int code)
{
    // A window never starts minimised.
    setWindowState(code == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

} // namespace orv
