#pragma once

#include "designerhost.h"
#include "firstpage.h"

#include <QHash>
#include <QList>
#include <QString>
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
// shown as a fault of its setting until it becomes valid.
class DesignerLogic final
{
public:
    DesignerLogic(Host &host, DesignerAsker &asker, RenamedCallback renamed = {});
    Q_DISABLE_COPY_MOVE(DesignerLogic)

    Host &host() { return m_host; }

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
    // parser first, so that the fault's position is known.
    bool edit(Setting setting, int index, const std::function<void(ReportDefinition &)> &change);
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
    void loadDraft();
    void setOrigins();
    // Checks the draft's expressions of setting with the host's parser; the fault's message.
    QString expressionFault(Setting setting);

    Host &m_host;
    DesignerAsker &m_asker;
    RenamedCallback m_renamed;
    Login m_login;
    int m_current = -1;
    ReportDefinition m_draft;
    // Per report of the library, its name when the library was opened or last saved (empty:
    // added since).
    QStringList m_origins;
    QList<Fault> m_editFaults;
    std::optional<Fault> m_previewFault;
    std::shared_ptr<FirstPage> m_preview;
    QString m_lastError;
};

// The recent libraries with path (made absolute) first, at most count of them.
QStringList withRecent(QStringList recent, const QString &path, int count);

} // namespace orv::engine::designer
