#pragma once

#include "designerhost.h"
#include "firstpage.h"
#include "librarychange.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <memory>

namespace orv::engine::designer {

using EditResult = LibraryDocument::EditResult;

// The questions the designer asks the user; the window words them.
enum class Question {
    SaveChanges,      // the library has unsaved changes: save them? (Yes, No, Cancel)
    OverwriteChanged, // the file changed on disk since it was read: overwrite it? (Yes, No)
    LayoutNotKept,    // the first save drops the file's layout (kept as NAME.toml~); go on?
    CommentsNotKept,  // the first save drops the file's comments (kept as NAME.toml~); go on?
};
enum class Answer { Yes, No, Cancel };

// Where the designer's questions go: a message box in the window, scripted answers in tests.
class DesignerAsker
{
public:
    virtual ~DesignerAsker() = default;
    // path: the library's file.
    virtual Answer ask(Question question, const QString &path) = 0;
    // The file to save a library to (suggested: the current one); empty when cancelled.
    virtual QString chooseSavePath(const QString &suggested) = 0;
};

// A fault of one setting of the report, shown beside its control. position: where an
// expression's fault starts (-1: nowhere in particular).
struct Fault
{
    Setting setting = Setting::None;
    int index = -1;
    QString message;
    int position = -1;
};

// How a save (or the save before closing) ended.
enum class SaveOutcome { Saved, Cancelled, Failed };

// The designer window's state and rules, without a widget: the library through the Host,
// the report being edited, the renames since the library was opened or last saved, the
// faults of the report's settings and the preview of its first page. Every edit goes to the
// library through Host::replaceReport; an edit the library refuses is kept as a draft and
// shown as a fault of its setting until it becomes valid. Every change that reaches the
// library is one step of the undo stack (a LibraryChange); the stack's clean state is the
// library as last opened or saved.
class DesignerLogic final
{
    Q_DECLARE_TR_FUNCTIONS(DesignerLogic)

public:
    DesignerLogic(Host &host, DesignerAsker &asker, RenamedCallback renamed = {});
    Q_DISABLE_COPY_MOVE(DesignerLogic)

    Host &host() { return m_host; }
    QUndoStack &undoStack() { return m_undo; }
    // Called after an undo or redo changed the library and the selection (not after the
    // edits made through this class, whose caller knows).
    void setRestoredCallback(std::function<void()> restored) { m_restored = std::move(restored); }
    // Changed since the library was opened or last saved (an undo back to that point is not).
    bool isModified() const { return !m_undo.isClean(); }

    // The library.
    void newLibrary();
    // False with *error set when the file cannot be read (the library is then unchanged).
    bool open(const QString &path, QString *error);
    // Saves to the library's file (asking for one when it has none).
    SaveOutcome save();
    SaveOutcome saveAs(const QString &path);
    // True when the window may close: nothing unsaved, or the user saved or dropped it.
    bool mayClose();
    QString lastError() const { return m_lastError; }
    // Renames since the library was opened or last saved (old name -> new name).
    QList<Rename> pendingRenames() const;

    // The reports of the library.
    QStringList reportNames() const;
    int current() const { return m_current; }
    void select(int index);
    bool selectByName(const QString &name);
    // A report with nothing but a name, the data source and master table of the one selected.
    EditResult addEmpty();
    EditResult add(const ReportDefinition &report);
    EditResult duplicate();
    EditResult rename(const QString &name);
    void remove();
    void move(int from, int to);

    // The report being edited, as the controls show it (with a refused edit kept).
    const ReportDefinition &draft() const { return m_draft; }
    // Changes the draft and stores it in the library when it is valid; otherwise the draft
    // keeps the change and fault(setting, index) says why. Expressions (the filter, join
    // conditions, the fields of columns and groups, sort terms) are checked by the host's
    // parser first, so that the fault's position is known. typedInto names the control a
    // key was typed into (0: none); consecutive typed edits of one control, setting, index
    // and report are one undo step.
    bool edit(Setting setting, int index, const std::function<void(ReportDefinition &)> &change,
              int typedInto = 0);
    // The fault shown beside a control: of an edit, an expression or the last preview.
    std::optional<Fault> fault(Setting setting, int index = -1) const;
    QList<Fault> faults() const;

    // Preview login, kept in memory only.
    void setLogin(const Login &login) { m_login = login; }
    const Login &login() const { return m_login; }

    // Page one of the stored report, painted by the host. Its status's fault becomes the
    // fault of its setting.
    PreviewStatus refreshPreview();
    const std::shared_ptr<FirstPage> &preview() const { return m_preview; }
    PreviewStatus previewAll();

    // The text of format shown with a sample value; the error when it cannot be used.
    QString formatSample(const QString &format, QString *error);
    // The fields a column may show: the master table's columns, then ALIAS.COLUMN of each
    // join. Tables that cannot be read are left out (*error says the first failure).
    QStringList fields(QString *error);

private:
    friend class LibraryChange;

    EditResult add(const ReportDefinition &report, const QString &stepText);
    // The undo step's name of an edit of setting.
    static QString stepText(Setting setting);
    void loadDraft();
    // A library just opened or made: fresh identities, its names as saved, no undo steps.
    void resetHistory();
    void markSaved();
    LibraryState state() const;
    // Pushes the change from before to now as one undo step (nothing when the reports are
    // as they were).
    void record(const LibraryState &before, const QString &text, const EditKey &key = {});
    // An undo step's library and selection.
    void restore(const LibraryState &state);
    // Checks the draft's expressions of setting with the host's parser; the fault's message.
    QString expressionFault(Setting setting);

    Host &m_host;
    DesignerAsker &m_asker;
    RenamedCallback m_renamed;
    Login m_login;
    int m_current = -1;
    ReportDefinition m_draft;
    // Per report of the library its identity, and per identity the report's name when the
    // library was opened or last saved (none: added since).
    QList<int> m_ids;
    QHash<int, QString> m_savedNames;
    int m_nextId = 0;
    std::function<void()> m_restored;
    QList<Fault> m_editFaults;
    std::optional<Fault> m_previewFault;
    std::shared_ptr<FirstPage> m_preview;
    QString m_lastError;
    QUndoStack m_undo;
};

// The recent libraries with path (made absolute) first, at most count of them.
QStringList withRecent(QStringList recent, const QString &path, int count);

} // namespace orv::engine::designer
