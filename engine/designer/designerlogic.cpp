/*
 * Keeps the designer window's editing state on top of a Host that holds the library. A list of ids
 * parallel to the host's reports gives each report an identity that survives moves and renames;
 * the undo history records before and after states of reports and ids, and the names saved per id
 * tell which renames to announce after a save. The selected report is mirrored in a draft that may
 * hold settings the library refused, each with a fault; edit pushes the rest into the library.
 * Saving and closing go through the asker's questions, and the preview paints the stored report
 * into a shared first page.
 */
#include "designerlogic.h"

#include <QFileInfo>
#include <QSet>

namespace orv::engine::designer {

// The first page is shared because the paint targets the host makes hold it too. History is reset
// before selecting so every report already has an id and the undo history starts clean.
DesignerLogic::DesignerLogic(Host &host, DesignerAsker &asker, RenamedCallback renamed)
    : m_host(host), m_asker(asker), m_renamed(std::move(renamed)),
      m_preview(std::make_shared<FirstPage>())
{
    resetHistory();
    select(m_host.reports().isEmpty() ? -1 : 0);
}

// One new id per report the host holds; m_nextId is not rewound, so the new ids follow on from any
// given before. The saved names are taken before the undo history is cleared.
void DesignerLogic::resetHistory()
{
    m_ids.clear();
    for (qsizetype i = 0; i < m_host.reports().size(); ++i)
        m_ids.append(m_nextId++);
    markSaved();
    m_undo.clear();
}

// Names are stored per id, so a report that is moved keeps its saved name; only positions that
// have both a report and an id are paired.
void DesignerLogic::markSaved()
{
    m_savedNames.clear();
    const QList<ReportDefinition> reports = m_host.reports();
    for (qsizetype i = 0; i < reports.size() && i < m_ids.size(); ++i)
        m_savedNames.insert(m_ids[i], reports[i].name);
    m_undo.setClean();
}

LibraryState DesignerLogic::state() const
{
    return LibraryState{m_host.reports(), m_ids, m_current};
}

// Only reports and ids are compared, so an edit that leaves the library as it was, or changes only
// the selection, adds no undo step.
void DesignerLogic::record(const LibraryState &before, const QString &text, const EditKey &key)
{
    LibraryState after = state();
    if (after.reports == before.reports && after.ids == before.ids)
        return;
    m_undo.push(new LibraryChange(*this, text, before, std::move(after), key));
}

// Used by undo and redo: select reloads the draft from the restored reports, which drops the old
// draft's faults, and m_restored then lets the window refresh.
void DesignerLogic::restore(const LibraryState &state)
{
    m_host.setReports(state.reports);
    m_ids = state.ids;
    select(state.current);
    if (m_restored)
        m_restored();
}

void DesignerLogic::newLibrary()
{
    m_host.newLibrary(QString());
    resetHistory();
    select(-1);
}

// On a failed open nothing here changes: ids, history and selection still describe the library
// held before.
bool DesignerLogic::open(const QString &path, QString *error)
{
    const LibraryDocument::OpenResult opened = m_host.open(path);
    if (!opened.load.ok) {
        if (error)
            *error = opened.load.error;
        return false;
    }
    resetHistory();
    select(m_host.reports().isEmpty() ? -1 : 0);
    return true;
}

// A report added since the last save has no saved name and yields no rename. Example: id 4 saved
// as Sales and now named Sales by Region gives Rename{library, Sales, Sales by Region}; library is
// empty while the host has no path.
QList<Rename> DesignerLogic::pendingRenames() const
{
    QList<Rename> renames;
    const QString library =
        m_host.path().isEmpty() ? QString() : QFileInfo(m_host.path()).absoluteFilePath();
    const QList<ReportDefinition> reports = m_host.reports();
    for (qsizetype i = 0; i < reports.size() && i < m_ids.size(); ++i) {
        const auto saved = m_savedNames.constFind(m_ids[i]);
        if (saved != m_savedNames.cend() && *saved != reports[i].name)
            renames.append(Rename{library, *saved, reports[i].name});
    }
    return renames;
}

SaveOutcome DesignerLogic::save()
{
    m_lastError.clear();
    if (m_host.path().isEmpty()) {
        // With no path the save becomes a save-as after asking for a path; an empty answer
        // cancels.
        const QString path = m_asker.chooseSavePath(QString());
        return path.isEmpty() ? SaveOutcome::Cancelled : saveAs(path);
    }
    // The first save of a hand-written file rewrites it: say what goes before it does.
    const LibraryDocument::FileShape shape = m_host.fileShape();
    if (shape != LibraryDocument::FileShape::Canonical) {
        const Question q = shape == LibraryDocument::FileShape::Comments ? Question::CommentsNotKept
                                                                         : Question::LayoutNotKept;
        if (m_asker.ask(q, m_host.path()) != Answer::Yes)
            return SaveOutcome::Cancelled;
    }
    // Renames must be taken before markSaved, which replaces the saved names they are measured
    // against.
    const QList<Rename> renames = pendingRenames();
    LibraryDocument::SaveResult result = m_host.save({});
    // The file changed since it was read: the save is repeated with overwriteChanged only after
    // the user agrees.
    if (result.status == LibraryDocument::SaveStatus::ChangedOnDisk) {
        if (m_asker.ask(Question::OverwriteChanged, m_host.path()) != Answer::Yes)
            return SaveOutcome::Cancelled;
        LibraryDocument::SaveOptions options;
        options.overwriteChanged = true;
        result = m_host.save(options);
    }
    // On failure the saved names stay, so the renames remain pending for the next save.
    if (result.status != LibraryDocument::SaveStatus::Saved) {
        m_lastError = result.error;
        return SaveOutcome::Failed;
    }
    markSaved();
    // Callbacks run only after the saved names are updated.
    if (m_renamed) {
        for (const Rename &rename : renames)
            m_renamed(rename);
    }
    return SaveOutcome::Saved;
}

SaveOutcome DesignerLogic::saveAs(const QString &path)
{
    m_lastError.clear();
    // No file-shape question here; the renames are taken after the host saved, so they name the
    // new path.
    const LibraryDocument::SaveResult result = m_host.saveAs(path);
    if (result.status != LibraryDocument::SaveStatus::Saved) {
        m_lastError = result.error;
        return SaveOutcome::Failed;
    }
    const QList<Rename> renames = pendingRenames();
    markSaved();
    if (m_renamed) {
        for (const Rename &rename : renames)
            m_renamed(rename);
    }
    return SaveOutcome::Saved;
}

bool DesignerLogic::mayClose()
{
    if (!isModified())
        return true;
    // Yes closes only when the save succeeds; Cancel, or a cancelled or failed save, keeps the
    // window open.
    switch (m_asker.ask(Question::SaveChanges, m_host.path())) {
    case Answer::Yes:
        return save() == SaveOutcome::Saved;
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

QStringList DesignerLogic::reportNames() const
{
    QStringList names;
    for (const ReportDefinition &report : m_host.reports())
        names.append(report.name);
    return names;
}

void DesignerLogic::loadDraft()
{
    const QList<ReportDefinition> reports = m_host.reports();
    // An index outside the reports gives an empty ReportDefinition. Faults belonged to the old
    // draft and are dropped with it.
    m_draft =
        m_current >= 0 && m_current < reports.size() ? reports[m_current] : ReportDefinition();
    m_editFaults.clear();
    m_previewFault.reset();
}

void DesignerLogic::select(int index)
{
    const qsizetype count = m_host.reports().size();
    // Out-of-range indexes fall back to the first report, or to -1 when there is none: with three
    // reports, select(5) and select(-1) both choose 0.
    m_current = index >= 0 && index < count ? index : (count > 0 ? 0 : -1);
    loadDraft();
}

bool DesignerLogic::selectByName(const QString &name)
{
    const QStringList names = reportNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // First match wins, letter case ignored.
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            select(int(i));
            return true;
        }
    }
    return false;
}

namespace {

// base, else "base 2", "base 3" ...: a name no report of names has (letter case ignored).
QString uniqueName(const QString &base, const QStringList &names)
{
    // Example: base Sales with Sales and sales 2 taken gives Sales 3; with neither taken, base
    // itself.
    QSet<QString> taken;
    for (const QString &name : names)
        taken.insert(name.toLower());
    QString name = base;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    return name;
}

} // namespace

EditResult DesignerLogic::add(const ReportDefinition &report)
{
    return add(report, tr("Add Report"));
}

EditResult DesignerLogic::add(const ReportDefinition &report, const QString &stepText)
{
    const LibraryState before = state();
    ReportDefinition added = report;
    // The name is made unique before the host sees it, ignoring letter case as selectByName does.
    added.name = uniqueName(report.name, reportNames());
    const EditResult result = m_host.addReport(added);
    // The new id and selection take the report to be appended at the end; a refused report changes
    // nothing and records no step.
    if (result.ok) {
        m_ids.append(m_nextId++);
        select(int(m_host.reports().size()) - 1);
        record(before, stepText);
    }
    return result;
}

EditResult DesignerLogic::addEmpty()
{
    ReportDefinition report;
    report.name = QStringLiteral("New Report");
    // Data source and master come from the draft, so values typed but not yet accepted carry over;
    // when the draft has no master, the name TABLE is used.
    report.dataSource = m_draft.dataSource;
    // A report needs a master table; the one selected lends its own until one is chosen.
    report.master = m_draft.master.isEmpty() ? QStringLiteral("TABLE") : m_draft.master;
    return add(report, tr("Add Empty Report"));
}

EditResult DesignerLogic::duplicate()
{
    if (m_current < 0)
        return {false, QString()};
    // The copy is of the stored report, not the draft. Example: Sales with Sales Copy taken
    // becomes Sales Copy 2; add then checks the name again and leaves it.
    ReportDefinition copy = m_host.reports().value(m_current);
    copy.name = uniqueName(copy.name + QStringLiteral(" Copy"), reportNames());
    return add(copy, tr("Duplicate Report"));
}

EditResult DesignerLogic::rename(const QString &name)
{
    if (m_current < 0)
        return {false, QString()};
    const LibraryState before = state();
    ReportDefinition report = m_host.reports().value(m_current);
    // The name is only trimmed, not made unique; the host's result decides whether it is accepted.
    // On success only the draft's name changes, so other settings typed into the draft are kept.
    report.name = name.trimmed();
    const EditResult result = m_host.replaceReport(m_current, report);
    if (result.ok) {
        m_draft.name = report.name;
        record(before, tr("Rename Report"));
    }
    return result;
}

void DesignerLogic::remove()
{
    if (m_current < 0)
        return;
    const LibraryState before = state();
    m_host.removeReport(m_current);
    // The id is removed at the same position so ids stay aligned with the host's reports.
    if (m_current < m_ids.size())
        m_ids.removeAt(m_current);
    // Selection stays at the same position or moves back one: deleting index 2 of 3 selects 1, and
    // deleting the only report gives -1.
    select(std::min(m_current, int(m_host.reports().size()) - 1));
    record(before, tr("Delete Report"));
}

void DesignerLogic::move(int from, int to)
{
    const int count = int(m_host.reports().size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    LibraryState before = state();
    // before.current is the source position, so undo selects the report where it was.
    before.current = from;
    m_host.moveReport(from, to);
    if (from < m_ids.size() && to < m_ids.size())
        m_ids.move(from, to);
    // Selection follows the moved report.
    select(to);
    record(before, tr("Move Report"));
}

namespace {

// Copies what one setting of a report holds from one report to another.
void copySetting(Setting setting, const ReportDefinition &from, ReportDefinition &to)
{
    // Page copies the page settings except the subtitle, which goes with the title under None; it
    // also carries lines per page and locale.
    switch (setting) {
    case Setting::DataSource:
        to.dataSource = from.dataSource;
        break;
    case Setting::Master:
        to.master = from.master;
        break;
    case Setting::Join:
        to.joins = from.joins;
        break;
    case Setting::Column:
        to.columns = from.columns;
        break;
    case Setting::Group:
        to.groups = from.groups;
        break;
    case Setting::Sort:
        to.sort = from.sort;
        break;
    case Setting::Filter:
        to.filter = from.filter;
        break;
    case Setting::Parameter:
        to.parameters = from.parameters;
        break;
    case Setting::Page: {
        const QString subtitle = to.page.subtitle;
        to.page = from.page;
        to.page.subtitle = subtitle;
        to.linesPerPage = from.linesPerPage;
        to.locale = from.locale;
        break;
    }
    case Setting::None:
        to.title = from.title;
        to.page.subtitle = from.page.subtitle;
        break;
    }
}

} // namespace

QString DesignerLogic::stepText(Setting setting)
{
    // Names the undo step for each kind of edit; None stands for the report's title and subtitle.
    switch (setting) {
    case Setting::None:
        return tr("Edit Title");
    case Setting::DataSource:
        return tr("Change Data Source");
    case Setting::Master:
        return tr("Change Master Table");
    case Setting::Join:
        return tr("Edit Joins");
    case Setting::Column:
        return tr("Edit Columns");
    case Setting::Group:
        return tr("Edit Groups");
    case Setting::Sort:
        return tr("Edit Sort");
    case Setting::Filter:
        return tr("Edit Filter");
    case Setting::Parameter:
        return tr("Edit Parameters");
    case Setting::Page:
        return tr("Change Page Settings");
    }
    return {};
}

QString DesignerLogic::expressionFault(Setting setting)
{
    // The texts of the setting that are expressions, and what kind each is.
    QList<std::pair<QString, ExpressionKind>> texts;
    switch (setting) {
    case Setting::Filter:
        texts.append({m_draft.filter, ExpressionKind::Filter});
        break;
    case Setting::Join:
        for (const JoinDefinition &join : m_draft.joins)
            texts.append({join.on, ExpressionKind::Filter});
        break;
    case Setting::Column:
        for (const ColumnDefinition &column : m_draft.columns)
            texts.append({column.field, ExpressionKind::Field});
        break;
    case Setting::Group:
        for (const GroupDefinition &group : m_draft.groups)
            texts.append({group.field, ExpressionKind::Field});
        break;
    case Setting::Sort:
        for (const QString &term : m_draft.sort)
            texts.append({term, ExpressionKind::SortTerm});
        break;
    // Data source, master, parameters and page hold no expressions and are not sent to the parser.
    default:
        return {};
    }
    // The filter is one text, so its fault has index -1; the others carry the list position of the
    // failing item.
    const bool single = setting == Setting::Filter;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto &[text, kind] = texts[i];
        // Blank texts are not checked, and only the first failing text is recorded and returned.
        if (text.trimmed().isEmpty())
            continue;
        const ExpressionCheck c = m_host.checkExpression(text, kind, m_draft);
        if (!c.ok) {
            m_editFaults.append(Fault{setting, single ? -1 : int(i), c.message, c.position});
            return c.message;
        }
    }
    return {};
}

bool DesignerLogic::edit(Setting setting, int index,
                         const std::function<void(ReportDefinition &)> &change, int typedInto)
{
    if (m_current < 0)
        return false;
    // The change goes into the draft first; before is taken later from the host, so it still holds
    // the library's reports.
    change(m_draft);
    // Only this setting's old faults are dropped; faults of other settings stay until those
    // settings are edited.
    m_editFaults.removeIf([&](const Fault &f) { return f.setting == setting; });
    // Expressions first: the parser says where a fault is, the library only that it is one.
    if (!expressionFault(setting).isEmpty())
        return false;
    // The settings still at fault keep what the library holds; this one goes in.
    const ReportDefinition stored = m_host.reports().value(m_current);
    // Example: with columns at fault and a valid filter edit, the candidate holds the stored
    // columns and the new filter, so one bad setting does not block the others.
    ReportDefinition candidate = m_draft;
    for (const Fault &f : std::as_const(m_editFaults))
        copySetting(f.setting, stored, candidate);
    const LibraryState before = state();
    const EditResult result = m_host.replaceReport(m_current, candidate);
    // A refused candidate leaves the library as it was; the host's error becomes this setting's
    // fault with no position.
    if (!result.ok) {
        m_editFaults.append(Fault{setting, index, result.error, -1});
        return false;
    }
    // The draft becomes what the library holds (as its reader gives it back), with the
    // settings at fault still as typed.
    ReportDefinition draft = m_host.reports().value(m_current);
    for (const Fault &f : std::as_const(m_editFaults))
        copySetting(f.setting, m_draft, draft);
    m_draft = draft;
    record(before, stepText(setting), EditKey{int(setting), index, m_current, typedInto});
    return true;
}

std::optional<Fault> DesignerLogic::fault(Setting setting, int index) const
{
    for (const Fault &f : faults()) {
        // A negative index asked matches any fault of the setting, and a fault with index -1
        // matches any index asked; edit faults are searched before the preview fault.
        if (f.setting == setting && (index < 0 || f.index < 0 || f.index == index))
            return f;
    }
    return std::nullopt;
}

QList<Fault> DesignerLogic::faults() const
{
    QList<Fault> all = m_editFaults;
    if (m_previewFault)
        all.append(*m_previewFault);
    return all;
}

PreviewStatus DesignerLogic::refreshPreview()
{
    m_previewFault.reset();
    // With no report selected the page is emptied and an ok status returned.
    if (m_current < 0) {
        *m_preview = FirstPage();
        return {};
    }
    // The stored report is painted, not the draft, so the preview shows what the library holds.
    const ReportDefinition report = m_host.reports().value(m_current);
    const std::shared_ptr<FirstPage> page = m_preview;
    const PreviewStatus status =
        m_host.paintFirstPage(report, m_login, [page](const paint::PaintRequest &request) {
            return makeFirstPageTarget(request, page);
        });
    if (!status.ok)
        m_previewFault = Fault{status.setting, status.index, status.message, -1};
    return status;
}

PreviewStatus DesignerLogic::previewAll()
{
    if (m_current < 0)
        return {};
    // Also uses the stored report, not the draft.
    return m_host.previewAll(m_host.reports().value(m_current), m_login);
}

QString DesignerLogic::formatSample(const QString &format, QString *error)
{
    // An empty format returns empty without asking the host and leaves *error as it was.
    if (format.isEmpty())
        return {};
    return m_host.formatSample(format, m_draft.locale, error);
}

QStringList DesignerLogic::fields(QString *error)
{
    QStringList fields;
    // A table that cannot be read adds no fields; its message goes into *error only when no
    // earlier one is there, so the first failure is kept.
    const auto read = [&](const QString &table, const QString &prefix) {
        QString why;
        const auto columns = m_host.columns(m_draft.dataSource, m_login, table, &why);
        if (!columns) {
            if (error && error->isEmpty())
                *error = why;
            return;
        }
        for (const QString &column : *columns)
            fields.append(prefix + column);
    };
    // Without a master there is nothing to read, and *error is left untouched.
    if (m_draft.master.isEmpty())
        return fields;
    read(m_draft.master, QString());
    // Joined columns are prefixed with the join's alias: alias c with columns id and name gives
    // c.id and c.name.
    for (const JoinDefinition &join : m_draft.joins)
        read(join.table, join.alias + u'.');
    return fields;
}

// The path is made absolute, any equal entry removed and the path put first, then the list cut to
// count: [b, c, d] with a and count 3 gives [a, b, c].
QStringList withRecent(QStringList recent, const QString &path, int count)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    recent.removeAll(file);
    recent.prepend(file);
    while (recent.size() > count)
        recent.removeLast();
    return recent;
}

} // namespace orv::engine::designer
