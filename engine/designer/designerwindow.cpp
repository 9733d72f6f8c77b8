// The report designer's window.
#include "designerwindow.h"

#include "designerui.h"
#include "previewpane.h"
#include "reporteditor.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QUndoStack>
#include <QVBoxLayout>

namespace orv::engine::designer {

namespace {

// How many libraries the Open Recent menu keeps; withRecent trims the list to this many.
constexpr int kRecentCount = 8;
const QString kRecentKey = QStringLiteral("Designer/RecentLibraries");

// An INI file in the user's scope. A fresh object is made on each call, so both addRecent and
// fillRecentMenu read what is on disk at that moment.
QSettings designerSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OrvantaS32"),
                     QStringLiteral("OrvantaDesigner"));
}

// Lets Undo and Redo typed into the window's text fields reach the window's actions: a line
// edit otherwise claims them for its own history, which every reload of the report drops,
// so there would be two histories for one field. A cell being edited in a table keeps its own.
class UndoKeys final : public QObject
{
public:
    // Parented to the window so that it is destroyed with it, although it is installed on the
    // whole application.
    explicit UndoKeys(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ShortcutOverride is where a focused widget claims a key before shortcuts are matched; no
        // other event needs filtering.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->matches(QKeySequence::Undo) && !key->matches(QKeySequence::Redo))
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        // Widgets of other windows, such as a dialog opened from this one, keep their own Undo and
        // Redo.
        if (!widget || widget->window() != m_window)
            return false;
        const QWidget *parent = widget->parentWidget();
        // A table's cell editor sits in the view's viewport, so the view is its grandparent.
        if (parent && qobject_cast<const QAbstractItemView *>(parent->parentWidget()))
            return false;
        return true; // not accepted: the shortcut goes to the action
    }

private:
    QWidget *m_window;
};

} // namespace

// m_logic is given this window as its asker, so its questions and its requests for a save path
// come to ask() and chooseSavePath() below.
DesignerWindow::DesignerWindow(Host &host, const RenamedCallback &renamed, QWidget *parent)
    : QDialog(parent), m_logic(host, *this, renamed)
{
    setObjectName(QStringLiteral("frmDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    m_reports = new QListWidget(this);
    m_reports->setObjectName(QStringLiteral("reports"));
    // InternalMove lets drags reorder rows only inside this list; the rowsMoved handler below
    // turns each drag into m_logic.move.
    m_reports->setDragDropMode(QAbstractItemView::InternalMove);
    m_reports->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::DoubleClicked);
    auto *add = new QPushButton(tr("New..."), this);
    add->setObjectName(QStringLiteral("newReport"));
    add->setToolTip(tr("Make a report step by step"));
    auto *addEmpty = new QPushButton(tr("Empty"), this);
    addEmpty->setToolTip(tr("Add a report with nothing in it yet"));
    auto *duplicate = new QPushButton(tr("Duplicate"), this);
    auto *remove = new QPushButton(tr("Delete"), this);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(addEmpty);
    auto *listButtons2 = new QHBoxLayout;
    listButtons2->addWidget(duplicate);
    listButtons2->addWidget(remove);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_reports, 1);
    leftLayout->addLayout(listButtons);
    leftLayout->addLayout(listButtons2);

    // The editor reads and edits m_logic's draft directly.
    m_editor = new ReportEditor(m_logic, this);
    m_preview = new PreviewPane(this);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(m_editor);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 3);
    split->setSizes({180, 640, 420});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
    buildMenus();

    // Each change restarts the single-shot timer, so the preview is painted once, kPreviewDelayMs
    // after the edits pause, and not once per keystroke.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &DesignerWindow::paintPreview);
    connect(m_editor, &ReportEditor::edited, this, [this] {
        updateTitle();
        schedulePreview();
    });
    // An undo or redo changes the library and the selection without going through this window, so
    // everything shown is made again.
    m_logic.setRestoredCallback([this] { libraryChanged(); });
    // The title's star follows the undo stack's clean state.
    connect(&m_logic.undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    // Installed on the application rather than the window, because ShortcutOverride goes to the
    // focused widget itself.
    qApp->installEventFilter(new UndoKeys(this));
    connect(m_preview, &PreviewPane::previewAllRequested, this, &DesignerWindow::previewAll);
    connect(m_reports, &QListWidget::currentRowChanged, this, &DesignerWindow::reportSelected);
    connect(m_reports, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // m_listing is set while refreshList fills the list; the items made then also fire
        // itemChanged, and those must not be taken for renames.
        if (m_listing)
            return;
        const int row = m_reports->row(item);
        // rename acts on the selected report, so only an edit of the current row is passed on.
        if (row != m_logic.current())
            return;
        showEditFailure(m_logic.rename(item->text()));
        // The list is made again once the item's editor is done with it.
        QTimer::singleShot(0, this, [this] {
            refreshList();
            updateTitle();
        });
    });
    connect(m_reports->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                if (m_listing)
                    return;
                // Qt's row is the destination before the move. Dragging down, the item ends one
                // place earlier: dragging row 0 below row 2 reports row 3, and the logic gets
                // move(0, 2).
                m_logic.move(start, row > start ? row - 1 : row);
                // Not inside the drop that moved the row: the list is made again.
                QTimer::singleShot(0, this, &DesignerWindow::libraryChanged);
            });
    connect(add, &QPushButton::clicked, this, [this] {
        // libraryChanged runs even when add fails, so the list and the editor show the library as
        // it now is.
        if (auto report = runNewReportAssistant(this, m_logic.host())) {
            showEditFailure(m_logic.add(*report));
            libraryChanged();
        }
    });
    connect(addEmpty, &QPushButton::clicked, this, [this] {
        showEditFailure(m_logic.addEmpty());
        libraryChanged();
    });
    connect(duplicate, &QPushButton::clicked, this, [this] {
        showEditFailure(m_logic.duplicate());
        libraryChanged();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // With no report selected there is nothing to delete.
        if (m_logic.current() < 0)
            return;
        const QString name = m_logic.draft().name;
        if (QMessageBox::question(this, windowTitle(), tr("Delete the report \"%1\"?").arg(name)) !=
            QMessageBox::Yes)
            return;
        m_logic.remove();
        libraryChanged();
    });

    // The first libraryChanged fills the list, the editor and the title before the window is
    // shown.
    resize(1240, 780);
    libraryChanged();
}

DesignerWindow::~DesignerWindow() = default;

void DesignerWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    // layout() is the one made in the constructor, which must exist before this runs.
    layout()->setMenuBar(bar);
    QMenu *file = bar->addMenu(tr("&File"));
    // Makes a menu entry with an object name and shortcut, and connects it to slot.
    const auto action = [this](QMenu *menu, const QString &name, const QString &text,
                               const QKeySequence &key, auto slot) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(file, QStringLiteral("actionNew"), tr("&New Library"), QKeySequence::New, [this] {
        // mayClose may ask to save; a cancel there keeps the current library.
        if (m_logic.mayClose())
            newLibrary();
    });
    action(file, QStringLiteral("actionOpen"), tr("&Open Library..."), QKeySequence::Open,
           [this] { open(); });
    m_recent = file->addMenu(tr("Open &Recent"));
    connect(m_recent, &QMenu::aboutToShow, this, &DesignerWindow::fillRecentMenu);
    action(file, QStringLiteral("actionSave"), tr("&Save"), QKeySequence::Save, [this] { save(); });
    action(file, QStringLiteral("actionSaveAs"), tr("Save &As..."), QKeySequence::SaveAs,
           [this] { saveAs(); });
    file->addSeparator();
    // Close goes through reject(), so it asks about unsaved changes like any other way of closing.
    action(file, QStringLiteral("actionClose"), tr("&Close"), QKeySequence::Close,
           [this] { reject(); });

    QMenu *edit = bar->addMenu(tr("&Edit"));
    // The stack's actions enable themselves and show the next step's name.
    QAction *undo = m_logic.undoStack().createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    // Every platform binding of Undo, the same keys that UndoKeys lets reach this action.
    undo->setShortcuts(QKeySequence::Undo);
    edit->addAction(undo);
    QAction *redo = m_logic.undoStack().createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(redo);

    QMenu *report = bar->addMenu(tr("&Report"));
    action(report, QStringLiteral("actionNewReport"), tr("&New Report..."), QKeySequence(), [this] {
        if (auto made = runNewReportAssistant(this, m_logic.host())) {
            showEditFailure(m_logic.add(*made));
            libraryChanged();
        }
    });
    action(report, QStringLiteral("actionAddEmpty"), tr("Add &Empty Report"), QKeySequence(),
           [this] {
               showEditFailure(m_logic.addEmpty());
               libraryChanged();
           });
    action(report, QStringLiteral("actionDuplicate"), tr("&Duplicate"), QKeySequence(), [this] {
        showEditFailure(m_logic.duplicate());
        libraryChanged();
    });
    action(report, QStringLiteral("actionRename"), tr("Re&name..."), QKeySequence(Qt::Key_F2),
           [this] {
               if (m_logic.current() < 0)
                   return;
               bool ok = false;
               const QString name =
                   QInputDialog::getText(this, tr("Rename Report"), tr("Name:"), QLineEdit::Normal,
                                         m_logic.draft().name, &ok);
               if (!ok)
                   return;
               showEditFailure(m_logic.rename(name));
               // Only the list and the title are made again; the editor is not reloaded.
               refreshList();
               updateTitle();
           });
    action(report, QStringLiteral("actionMoveUp"), tr("Move &Up"), QKeySequence(), [this] {
        // Moves the selected report one place up; libraryChanged redraws with the new order.
        m_logic.move(m_logic.current(), m_logic.current() - 1);
        libraryChanged();
    });
    action(report, QStringLiteral("actionMoveDown"), tr("Move Do&wn"), QKeySequence(), [this] {
        m_logic.move(m_logic.current(), m_logic.current() + 1);
        libraryChanged();
    });
    report->addSeparator();
    action(report, QStringLiteral("actionPreviewAll"), tr("&Preview All..."),
           QKeySequence(Qt::Key_F5), [this] { previewAll(); });
}

void DesignerWindow::refreshList()
{
    // clear() and setCurrentRow emit currentRowChanged; with m_listing set, reportSelected ignores
    // those signals.
    m_listing = true;
    m_reports->clear();
    for (const QString &name : m_logic.reportNames()) {
        auto *item = new QListWidgetItem(name, m_reports);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    }
    // current() is -1 when the library has no reports, which leaves no row selected.
    m_reports->setCurrentRow(m_logic.current());
    m_listing = false;
}

void DesignerWindow::libraryChanged()
{
    // The list comes first, so that its selection matches current() before the editor loads the
    // draft.
    refreshList();
    m_editor->load();
    updateTitle();
    schedulePreview();
}

void DesignerWindow::reportSelected(int row)
{
    // A row equal to current() is a repeated signal, so the draft is not reloaded and changes in
    // the editor stay.
    if (m_listing || row == m_logic.current())
        return;
    m_logic.select(row);
    m_editor->load();
    updateTitle();
    schedulePreview();
}

void DesignerWindow::updateTitle()
{
    const QString path = m_logic.host().path();
    const QString name = path.isEmpty() ? tr("Untitled library") : QFileInfo(path).fileName();
    setWindowTitle(tr("%1%2 - Report Designer")
                       .arg(name, m_logic.isModified() ? QStringLiteral("*") : QString()));
}

void DesignerWindow::schedulePreview()
{
    m_previewTimer.start();
}

void DesignerWindow::paintPreview()
{
    // A busy cursor is shown while refreshPreview paints the page; it is restored before the
    // result is shown.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const PreviewStatus status = m_logic.refreshPreview();
    QApplication::restoreOverrideCursor();
    // A failure's message is shown in the pane in place of a page; on success the message is
    // empty.
    m_preview->showPreview(m_logic.preview(), status.ok ? QString() : status.message,
                           status.rowsRead);
    // The preview's fault has become the fault of its setting, so the editor shows it beside the
    // control.
    m_editor->showFaults();
}

void DesignerWindow::previewAll()
{
    const PreviewStatus status = m_logic.previewAll();
    // Only a failure is reported; a success shows nothing here.
    if (!status.ok)
        QMessageBox::warning(this, windowTitle(), status.message);
}

void DesignerWindow::showEditFailure(const EditResult &result)
{
    // A failed result with an empty error stays silent.
    if (!result.ok && !result.error.isEmpty())
        QMessageBox::warning(this, windowTitle(), result.error);
}

void DesignerWindow::newLibrary()
{
    m_logic.newLibrary();
    libraryChanged();
}

bool DesignerWindow::openLibrary(const QString &path)
{
    QString error;
    // On failure the library stays as it was, and the path is not added to the recent list.
    if (!m_logic.open(path, &error)) {
        QMessageBox::warning(this, tr("Report Designer"),
                             tr("The library %1 cannot be opened:\n%2").arg(path, error));
        return false;
    }
    addRecent(path);
    libraryChanged();
    return true;
}

void DesignerWindow::selectReport(const QString &name)
{
    // An unknown name leaves the window as it is.
    if (m_logic.selectByName(name))
        libraryChanged();
}

void DesignerWindow::open()
{
    // Unsaved changes are dealt with before the file dialog opens, and a cancel leaves everything
    // as it was.
    if (!m_logic.mayClose())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Library"), QFileInfo(m_logic.host().path()).absolutePath(),
        tr("Report libraries (*.toml);;All files (*)"));
    if (!path.isEmpty())
        openLibrary(path);
}

void DesignerWindow::finishSave(SaveOutcome outcome)
{
    // The message is the logic's lastError. A cancelled save shows nothing.
    if (outcome == SaveOutcome::Failed)
        QMessageBox::warning(this, windowTitle(),
                             tr("The library cannot be saved:\n%1").arg(m_logic.lastError()));
    if (outcome == SaveOutcome::Saved) {
        // m_saved stays true for the rest of the session, so runDesigner reports Accepted even if
        // later changes are dropped.
        m_saved = true;
        // The host's path after the save, so a save-as records its new file.
        addRecent(m_logic.host().path());
    }
    updateTitle();
}

void DesignerWindow::save()
{
    finishSave(m_logic.save());
}

void DesignerWindow::saveAs()
{
    const QString path = chooseSavePath(m_logic.host().path());
    // A cancelled dialog gives an empty path, and nothing is saved.
    if (!path.isEmpty())
        finishSave(m_logic.saveAs(path));
}

void DesignerWindow::addRecent(const QString &path)
{
    // An untitled library has no path to remember.
    if (path.isEmpty())
        return;
    QSettings settings = designerSettings();
    // withRecent puts path first, made absolute, keeping at most kRecentCount.
    settings.setValue(kRecentKey,
                      withRecent(settings.value(kRecentKey).toStringList(), path, kRecentCount));
}

void DesignerWindow::fillRecentMenu()
{
    // Rebuilt each time the menu is about to open, so it shows the settings file as it is now.
    m_recent->clear();
    const QStringList recent = designerSettings().value(kRecentKey).toStringList();
    for (const QString &path : recent) {
        // Each action captures its own path by value. Opening one asks about unsaved changes
        // first.
        connect(m_recent->addAction(path), &QAction::triggered, this, [this, path] {
            if (m_logic.mayClose())
                openLibrary(path);
        });
    }
    m_recent->setEnabled(true);
    if (recent.isEmpty())
        m_recent->addAction(tr("(none)"))->setEnabled(false);
}

void DesignerWindow::reject()
{
    // Escape, the window's close button and Close all come here. The dialog closes only when
    // mayClose agrees.
    if (m_logic.mayClose())
        QDialog::reject();
}

Answer DesignerWindow::ask(Question question, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString title = windowTitle();
    switch (question) {
    // Save maps to Yes and Discard to No. Any other way out, such as Escape or closing the box, is
    // Cancel. Save is the default button.
    case Question::SaveChanges: {
        const auto answer = QMessageBox::question(
            this, title,
            tr("The library %1 has changes that are not saved.\nSave them?")
                .arg(name.isEmpty() ? tr("(untitled)") : name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        return answer == QMessageBox::Save      ? Answer::Yes
               : answer == QMessageBox::Discard ? Answer::No
                                                : Answer::Cancel;
    }
    case Question::OverwriteChanged:
        // No is the default, and Escape also gives No; only Yes overwrites.
        return QMessageBox::warning(this, title,
                                    tr("%1 was changed by another program since it was opened.\n"
                                       "Overwrite it? The changed file is kept as %1~.")
                                        .arg(name),
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes
                   ? Answer::Yes
                   : Answer::No;
    // Both cases share one box: Ok maps to Yes, and anything else to Cancel.
    case Question::CommentsNotKept:
    case Question::LayoutNotKept: {
        const QString lost = question == Question::CommentsNotKept
                                 ? tr("%1 holds comments. The designer writes the library "
                                      "in its own layout, without them.")
                                 : tr("%1 is laid out by hand. The designer writes the library "
                                      "in its own layout.");
        return QMessageBox::information(
                   this, title,
                   lost.arg(name) + u'\n' + tr("The file as it is now is kept as %1~.").arg(name),
                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok
                   ? Answer::Yes
                   : Answer::Cancel;
    }
    }
    // Reached only for a value outside the enum, so an unhandled question never goes ahead.
    return Answer::Cancel;
}

QString DesignerWindow::chooseSavePath(const QString &suggested)
{
    QString path = QFileDialog::getSaveFileName(this, tr("Save Library As"), suggested,
                                                tr("Report libraries (*.toml);;All files (*)"));
    // A name without a suffix gets ".toml": "lib" becomes "lib.toml", while "lib.txt" is kept as
    // typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".toml");
    return path;
}

rtdialogs::Outcome runDesigner(QWidget *parent, Host &host, const QString &library,
                               const QString &report, const RenamedCallback &renamed)
{
    // Without widgets no window is made, and the caller learns why.
    if (!rtdialogs::widgetsAvailable())
        return rtdialogs::Outcome::Unavailable;
    DesignerWindow window(host, renamed, parent ? parent : rtdialogs::hostWindow());
    // An empty library, or one that fails to open after its warning, gives a new, unsaved library.
    if (library.isEmpty() || !window.openLibrary(library))
        window.newLibrary();
    if (!report.isEmpty())
        window.selectReport(report);
    // Runs modal until reject() lets the window close.
    window.exec();
    // Accepted when any save succeeded while the window was open.
    return window.saved() ? rtdialogs::Outcome::Accepted : rtdialogs::Outcome::Cancelled;
}

} // namespace orv::engine::designer
