/*
 * Implements the designer's Host over one LibraryDocument and a cache of open data-source
 * connections. Library edits, saves and checks go straight to the document. Everything that needs
 * data goes through connection(), which keys each opened source by its resolved source, user and
 * password digest, and keeps it until the host is destroyed or a run fails with code 'D'.
 * checkExpression compiles filters, fields and sort terms against the report's schema when a
 * connection is at hand, and otherwise against a resolver that accepts any field. paintFirstPage
 * and previewAll share run(), which refuses to be entered twice through m_running.
 */
#include "enginedesignerhost.h"

#include "connectioncatalog.h"
#include "datasource.h"
#include "layout/valueformat.h"
#include "querybuilder.h"
#include "reportsession.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <expression.h>

namespace orv::engine::designer {
namespace {

// Maps the place where a report session failed onto the designer setting to point at; Part::None
// falls through to Setting::None.
Setting settingOf(ReportPlace::Part part)
{
    switch (part) {
    case ReportPlace::Part::Master:
        return Setting::Master;
    case ReportPlace::Part::Join:
        return Setting::Join;
    case ReportPlace::Part::Column:
        return Setting::Column;
    case ReportPlace::Part::Filter:
        return Setting::Filter;
    case ReportPlace::Part::Group:
        return Setting::Group;
    case ReportPlace::Part::Sort:
        return Setting::Sort;
    case ReportPlace::Part::None:
        break;
    }
    return Setting::None;
}

// rows defaults to 0 for failures that happen before any row could be read.
PreviewStatus failure(Setting setting, int index, const QString &message, qint64 rows = 0)
{
    return PreviewStatus{false, setting, index, message, rows};
}

// A field the catalog could not be asked about: taken as written, so that the text is
// checked for its syntax and parameters only.
std::optional<expr::ResolvedField> anyField(const QString &alias, const QString &name)
{
    // With an alias the result is the quoted alias, a dot and the quoted name; without one it is
    // the quoted name alone.
    return expr::ResolvedField(alias.isEmpty() ? expr::quoteIdentifier(name)
                                               : expr::quoteIdentifier(alias) + u'.' +
                                                     expr::quoteIdentifier(name));
}

// Set from the program's thread before it opens any window of the runtime.
RenamedRoutine programRenamed = nullptr;
// Both are written by setProgramRenamed and read by tellRenamed; the context only matters while a
// routine is set.
void *programRenamedContext = nullptr;

} // namespace

void setProgramRenamed(RenamedRoutine routine, void *context)
{
    programRenamed = routine;
    // Clearing the routine also drops its context, so an old context is not handed to a routine
    // set later without one.
    programRenamedContext = routine ? context : nullptr;
}

void tellRenamed(const Rename &rename, RenamedRoutine routine, void *context)
{
    // A routine the caller gives is used first; only without one does the program-wide routine,
    // with its own context, hear of the rename.
    if (!routine) {
        routine = programRenamed;
        context = programRenamedContext;
    }
    // The UTF-8 byte arrays are temporaries that last only until the call returns, so a routine
    // that keeps the names must copy them.
    if (routine)
        routine(context, rename.library.toUtf8().constData(), rename.oldName.toUtf8().constData(),
                rename.newName.toUtf8().constData());
}

EngineDesignerHost::EngineDesignerHost() = default;
EngineDesignerHost::~EngineDesignerHost() = default;

void EngineDesignerHost::reportRenamed(const Rename &rename)
{
    // Uses the default arguments, so the rename reaches only the program-wide routine, and only if
    // one is set.
    tellRenamed(rename);
}

void EngineDesignerHost::newLibrary(const QString &path)
{
    m_document.newLibrary(path);
}

LibraryDocument::OpenResult EngineDesignerHost::open(const QString &path)
{
    return m_document.open(path);
}

QString EngineDesignerHost::path() const
{
    return m_document.path();
}

bool EngineDesignerHost::isModified() const
{
    return m_document.isModified();
}

LibraryDocument::FileShape EngineDesignerHost::fileShape() const
{
    return m_document.fileShape();
}

QList<ReportDefinition> EngineDesignerHost::reports() const
{
    return m_document.reports();
}

QString EngineDesignerHost::check(const ReportDefinition &report, int index) const
{
    return m_document.check(report, index);
}

LibraryDocument::EditResult EngineDesignerHost::addReport(const ReportDefinition &report)
{
    return m_document.addReport(report);
}

LibraryDocument::EditResult EngineDesignerHost::replaceReport(int index,
                                                              const ReportDefinition &report)
{
    return m_document.replaceReport(index, report);
}

void EngineDesignerHost::removeReport(int index)
{
    m_document.removeReport(index);
}

void EngineDesignerHost::moveReport(int from, int to)
{
    m_document.moveReport(from, to);
}

void EngineDesignerHost::setReports(const QList<ReportDefinition> &reports)
{
    m_document.setReports(reports);
}

LibraryDocument::SaveResult EngineDesignerHost::save(const LibraryDocument::SaveOptions &options)
{
    return m_document.save(options);
}

LibraryDocument::SaveResult EngineDesignerHost::saveAs(const QString &path)
{
    return m_document.saveAs(path);
}

QString EngineDesignerHost::baseDir() const
{
    // An unsaved library has an empty path, so relative data sources then resolve against the
    // process's current directory.
    const QString library = m_document.path();
    return library.isEmpty() ? QDir::currentPath() : QFileInfo(library).absolutePath();
}

QByteArray EngineDesignerHost::connectionKey(const QString &dataSource, const Login &login) const
{
    // A source naming a SQLite file is keyed by the file as resolved against baseDir(), so two
    // spellings of one file share a connection; other sources are keyed by their trimmed text.
    const QString source = sqliteFileFor(dataSource, baseDir()).value_or(dataSource.trimmed());
    // The parts are joined by NUL bytes, and the password enters only as its SHA-256 digest;
    // checkExpression relies on the first NUL-separated part being the source alone.
    return source.toUtf8() + '\0' + login.userName.trimmed().toUtf8() + '\0' +
           QCryptographicHash::hash(login.password.toUtf8(), QCryptographicHash::Sha256);
}

std::shared_ptr<Connection> EngineDesignerHost::connection(const QString &dataSource,
                                                           const Login &login, QString *error)
{
    // A blank source is refused before any lookup, so it never reaches the cache.
    if (dataSource.trimmed().isEmpty()) {
        *error = QStringLiteral("No data source was given");
        return nullptr;
    }
    const QByteArray key = connectionKey(dataSource, login);
    // A cached connection for the same key is returned as it is; entries leave the cache only in
    // run(), after a failure with code 'D'.
    if (const auto found = m_connections.constFind(key); found != m_connections.cend())
        return *found;
    // A failed open is not cached, so the next call tries again.
    OpenResult opened = openDataSource(dataSource, baseDir(), login.userName, login.password);
    if (!opened.connection) {
        *error = opened.error;
        return nullptr;
    }
    // m_opened counts successful opens only, and is what connectionsOpened() reports.
    ++m_opened;
    std::shared_ptr<Connection> connection = std::move(opened.connection);
    m_connections.insert(key, connection);
    return connection;
}

ExpressionCheck EngineDesignerHost::checkExpression(const QString &text, ExpressionKind kind,
                                                    const ReportDefinition &report)
{
    // The fields are checked against the catalog when the report's tables can be read: its
    // SQLite file, or a source the window opened already with a login. A source that needs
    // a login is not opened here: a check runs at every keystroke.
    std::shared_ptr<Connection> source;
    // Built with an empty login, this prefix is the resolved source plus its NUL separator, so it
    // matches a cached connection to that source whatever login opened it.
    const QByteArray prefix = connectionKey(report.dataSource, {}).split('\0').first() + '\0';
    // The first match in hash order is taken; with several logins open for one source, which of
    // them is used is not fixed.
    for (auto it = m_connections.cbegin(); it != m_connections.cend() && !source; ++it) {
        if (it.key().startsWith(prefix))
            source = it.value();
    }
    QString ignored;
    // Only a SQLite source is opened here, with an empty login; if it cannot be opened, source
    // stays null and the check falls back to anyField.
    if (!source && sqliteFileFor(report.dataSource, baseDir()))
        source = connection(report.dataSource, {}, &ignored);
    std::optional<ReportSchema> schema;
    // Without a master table no schema is read, and a failed read is dropped; both cases leave the
    // check to syntax and parameters.
    if (source && !report.master.trimmed().isEmpty()) {
        QStringList joinTables;
        for (const JoinDefinition &join : report.joins)
            joinTables << join.table;
        SchemaResult read = readSchema(*source, report.master, joinTables);
        if (read.ok)
            schema = read.schema;
    }
    const expr::FieldResolver fields =
        schema ? reportFields(report, *schema) : expr::FieldResolver(anyField);
    // Parameters match case-insensitively and resolve to their default value; of several with the
    // same name, the first wins.
    const expr::ParamResolver params = [&report](const QString &name) -> std::optional<QString> {
        for (const ParameterDefinition &p : report.parameters) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.defaultValue;
        }
        return std::nullopt;
    };
    // The dialect follows the schema's connection; without a schema the expression is compiled as
    // SQLite.
    const data::SqlDialect &dialect = schema ? *schema->dialect : data::sqliteDialect();

    expr::CompileResult compiled;
    int offset = 0;
    switch (kind) {
    case ExpressionKind::Filter:
        compiled = expr::compileFilter(text, fields, params, dialect);
        break;
    case ExpressionKind::Field:
        compiled = expr::compileExpression(text, fields, params, dialect);
        break;
    case ExpressionKind::SortTerm: {
        // term.offset is where term.text starts inside text, so an error position can be mapped
        // back into the whole sort term.
        const SortTerm term = splitSortTerm(text);
        offset = term.offset;
        compiled = expr::compileExpression(term.text, fields, params, dialect);
        break;
    }
    }
    if (compiled.ok)
        return {};
    // Compiler positions count from 1 and 0 means none, while the result counts from 0 within
    // text. For example, an error at position 3 of an expression starting at offset 2 gives 2 + 3
    // - 1 = 4; no position gives -1.
    const int position = compiled.error.position > 0 ? offset + compiled.error.position - 1 : -1;
    return {false, position, compiled.error.message};
}

QString EngineDesignerHost::formatSample(const QString &format, const QString &locale,
                                         QString *error)
{
    // A refused format gives an empty sample, with the reason written only when error was given.
    if (const auto refused = ValueFormat::check(format)) {
        if (error)
            *error = *refused;
        return {};
    }
    // An empty locale means the C locale, so the sample uses a '.' decimal point.
    const ValueFormat shown(format, QString(), locale.isEmpty() ? QLocale::c() : QLocale(locale));
    constexpr double kNumber = 1234.5;
    // Number formats and plain ones show 1234.5 as a real, passed both as text and as value.
    if (shown.formatsNumbers() || shown.isPlain())
        return shown.format(ValueType::Real, QStringLiteral("1234.5"), kNumber);
    // A format that shows no number for an integer is sampled with 1.
    if (!shown.showsNumber(ValueType::Integer)) // "true text;false text"
        return shown.format(ValueType::Integer, QStringLiteral("1"), 1);
    // Any other format is given a fixed date as ISO text.
    const QDate sample(2024, 3, 15);
    return shown.format(ValueType::Text, sample.toString(Qt::ISODate), 0);
}

std::optional<QStringList> EngineDesignerHost::readCatalog(const QString &dataSource,
                                                           const Login &login, QString *error,
                                                           const CatalogRead &read)
{
    // failure takes the open error even when the caller passed no error pointer.
    QString failure;
    const std::shared_ptr<Connection> source = connection(dataSource, login, &failure);
    if (!source) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    ConnectionCatalog catalog(*source);
    // read gets the caller's error, or failure when none was given, so it always has somewhere to
    // write.
    return read(catalog, error ? error : &failure);
}

std::optional<QStringList> EngineDesignerHost::tables(const QString &dataSource, const Login &login,
                                                      QString *error)
{
    return readCatalog(dataSource, login, error,
                       [](Catalog &catalog, QString *why) { return catalog.tables(why); });
}

std::optional<QStringList> EngineDesignerHost::columns(const QString &dataSource,
                                                       const Login &login, const QString &table,
                                                       QString *error)
{
    return readCatalog(dataSource, login, error, [&table](Catalog &catalog, QString *why) {
        return catalog.columns(table, why);
    });
}

NewReportResult EngineDesignerHost::makeNewReport(const NewReportRequest &request,
                                                  const Login &login)
{
    // Names are compared after trimming; the message quotes the name as the library stores it, not
    // as the request spells it.
    if (const int at = m_document.indexOf(request.name.trimmed()); at >= 0)
        return {std::nullopt, QStringLiteral("The library already has a report named '%1'")
                                  .arg(m_document.reports().at(at).name)};
    QString error;
    const std::shared_ptr<Connection> source = connection(request.dataSource, login, &error);
    if (!source)
        return {
            std::nullopt,
            QStringLiteral("Cannot open the data source %1: %2").arg(request.dataSource, error)};
    ConnectionCatalog catalog(*source);
    // Whether the name is free was checked above against this library only.
    return engine::makeNewReport(request, catalog);
}

PreviewStatus EngineDesignerHost::paintFirstPage(const ReportDefinition &report, const Login &login,
                                                 const PaintTargetFactory &makeTarget)
{
    // Passing the factory's address selects page-one mode in run(); previewAll passes null
    // instead.
    return run(report, login, &makeTarget);
}

PreviewStatus EngineDesignerHost::previewAll(const ReportDefinition &report, const Login &login)
{
    return run(report, login, nullptr);
}

// makeTarget: page one into its target; null: the runtime's preview window.
PreviewStatus EngineDesignerHost::run(const ReportDefinition &report, const Login &login,
                                      const PaintTargetFactory *makeTarget)
{
    // The preview lets no events through, but the full preview window does: a second
    // preview asked for from there waits for the first.
    if (m_running)
        return failure(Setting::None, -1, QStringLiteral("A preview is being made already"));
    // The scope guard clears m_running on every return below, failures included.
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });

    QString error;
    std::shared_ptr<Connection> source = connection(report.dataSource, login, &error);
    if (!source)
        return failure(Setting::DataSource, -1, error);
    std::unique_ptr<ReportSession> session =
        ReportSession::forReport(report, m_document.path(), source);
    session->setOutputDestination(QStringLiteral("D"));
    if (makeTarget) {
        // Pages 1 to 1 plus a preview callback send the output to the factory's target; a factory
        // that returns null becomes a paint failure with code 'R'.
        session->setBeginPage(1);
        session->setEndPage(1);
        session->setPreview(
            [makeTarget](const paint::PaintRequest &request, paint::PaintStatus *status) {
                std::unique_ptr<paint::PaintTarget> target = (*makeTarget)(request);
                if (!target)
                    *status = paint::PaintStatus::failure('R', QStringLiteral("No preview page"));
                return target;
            });
    }
    int pages = 0;
    // On success the status carries the rows the session read.
    if (session->execute(&pages))
        return PreviewStatus{true, Setting::None, -1, QString(), session->rowsRead()};
    const EngineError failed = session->error();
    // A connection that broke is opened again next time.
    if (failed.code == 'D') {
        // Erasing while iterating uses the iterator erase returns; entries are matched by the
        // connection object, not by key.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            it = it.value() == source ? m_connections.erase(it) : std::next(it);
        }
        return failure(Setting::DataSource, -1, failed.message, session->rowsRead());
    }
    // Any other failure is pinned on the setting and index the session names, with the rows read
    // so far.
    const ReportPlace place = session->failedPlace();
    return failure(settingOf(place.part), place.index, failed.message, session->rowsRead());
}

} // namespace orv::engine::designer
