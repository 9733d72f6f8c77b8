/*
 * Opens a report from a library file, holds the settings a caller changes before running it
 * (destination, output name, filters, parameters, join tables, data source, credentials), and runs
 * or checks it. The data source connection and the schema read through it are opened lazily and
 * cached; the setters that change what they depend on reset them, so the next loadSchema or
 * connection call reopens with the new values. execute and check share runOrCheck, which calls
 * readyToRun, gatherFilters, settleDestination and loadSchema in that order, then either
 * runByGroup or one runQueryFor plus runShowingProgress. Setup errors are latched and refuse every
 * later run, while other failures only record the last error. The join and field walks keep cursor
 * state, so a first* call must come before the next* calls.
 */
#include "reportsession.h"

#include "destinations.h"
#include "enginedesignerhost.h"
#include "groupburst.h"
#include "guimodule.h"
#include "hostprogress.h"
#include "library/reportlibrary.h"
#include "messagefit.h"
#include "outputguard.h"
#include "outputname.h"
#include "reportrunner.h"
#include "rtdialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <atomic>

namespace orv::engine {
namespace {

// True only when an application object exists and its class derives from QApplication, the one
// case where windows can be shown; false with no application or a plain core application.
bool widgetApplication()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

// The row counter the program registered; a report's run may call it from its own thread.
std::atomic<OrvRunProgress> g_hostProgress{nullptr};

// The registered row counter, unless the program shows windows (a widget application gets
// the progress window).
OrvRunProgress hostProgress()
{
    // The atomic load lets a run's own thread read a callback that another thread registered.
    return widgetApplication() ? nullptr : g_hostProgress.load();
}

// The moment of the run, for the date on the pages and the dated output names;
// SOURCE_DATE_EPOCH fixes it for reproducible output.
QDateTime runMoment()
{
    // toLongLong clears ok when the variable is unset or not a whole number, and the run then
    // falls back to the local current time; SOURCE_DATE_EPOCH=0 gives 1970-01-01 00:00 UTC.
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (ok)
        return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc());
    return QDateTime::currentDateTime();
}

QDate runDate()
{
    // The date is taken in the moment's own zone: UTC when SOURCE_DATE_EPOCH is set, local time
    // otherwise.
    return runMoment().date();
}

// The library file a path names: relative against the current folder, ".toml" added when
// the name has no suffix and only the name with it exists. shown: the path as the caller
// should see it.
QString libraryFile(const QString &given, QString *shown)
{
    *shown = given;
    // Example: "sales" with no file "sales" but a file "sales.toml" in the current folder gives
    // ".../sales.toml", and shown becomes "sales.toml"; an existing "sales" or a name such as
    // "sales.txt" is kept as it is.
    QString path = QDir::current().absoluteFilePath(given);
    if (!QFileInfo(path).isFile() && QFileInfo(path).suffix().isEmpty() &&
        QFileInfo(path + QStringLiteral(".toml")).isFile()) {
        path += QStringLiteral(".toml");
        *shown += QStringLiteral(".toml");
    }
    return path;
}

// The report last opened from each library in this process, by the library's canonical
// path. The program opens an item's report before it asks for another one, so the report
// chooser starts at the item's current report.
QHash<QString, QString> &lastOpenedReports()
{
    // One table for the whole process, built on first use and kept until exit.
    static QHash<QString, QString> reports;
    return reports;
}

QString libraryKey(const QString &path)
{
    // canonicalFilePath is empty for a file that does not exist, hence the absolute path as the
    // fallback; when it exists, two spellings of the same file (a symlink, "..") share one key.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The report names of a library, for the report chooser.
QStringList listReports(const QString &library, QString *error)
{
    // Handed to the report chooser as its lister, so every failure reaches the chooser through
    // *error and an empty list.
    QString shown;
    const QString path = libraryFile(library.trimmed(), &shown);
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Report library not found: %1").arg(shown);
        return {};
    }
    ReportLibrary lib;
    const auto loaded = lib.load(path, shown);
    if (!loaded.ok) {
        *error = loaded.error;
        return {};
    }
    QStringList names;
    for (const ReportDefinition &report : lib.reports())
        names << report.name;
    // A library that loads but holds no reports still returns true-looking emptiness, so the
    // message tells the two cases apart.
    if (names.isEmpty())
        *error = QStringLiteral("The library holds no reports");
    return names;
}

} // namespace

void setHostProgress(OrvRunProgress callback)
{
    // Storing null unregisters the counter: every caller tests the value for null before calling
    // it.
    g_hostProgress.store(callback);
}

ReportSession::~ReportSession() = default;

ReportSession::OpenResult ReportSession::open(const QString &library, const QString &report,
                                              const QString &dataSource, const QString &userName,
                                              const QString &password)
{
    OpenResult result;
    result.libraryPath = library.trimmed();
    result.reportName = report.trimmed();
    // With no report name and windows available, the chooser starts at the report last opened from
    // this library; a library that does not exist yet simply gives no last report.
    if (result.reportName.isEmpty() && rtdialogs::widgetsAvailable()) {
        QString shown;
        const QString last =
            lastOpenedReports().value(libraryKey(libraryFile(result.libraryPath, &shown)));
        // The chooser may make and change reports in the designer through it.
        designer::EngineDesignerHost designer;
        const auto choice = gui::chooseReport(result.libraryPath, last, listReports, &designer);
        if (!choice.accepted()) {
            result.error = {'C', choice.message};
            return result;
        }
        // The accepted choice goes through open again, so the chosen library and report meet the
        // same checks as given ones.
        return open(choice.value.library, choice.value.report, dataSource, userName, password);
    }
    if (result.libraryPath.isEmpty()) {
        result.error = {'L', QStringLiteral("No report library was given")};
        return result;
    }
    // result.libraryPath is overwritten with the shown form, ".toml" included when it was added,
    // so messages and the result name the file as found.
    const QString path = libraryFile(result.libraryPath, &result.libraryPath);
    if (!QFileInfo(path).isFile()) {
        result.error = {'L',
                        QStringLiteral("Report library not found: %1").arg(result.libraryPath)};
        return result;
    }
    ReportLibrary lib;
    const auto loaded = lib.load(path, result.libraryPath);
    if (!loaded.ok) {
        result.error = {'L', loaded.error};
        return result;
    }
    // Checked only after loading, so a missing or broken library is reported as 'L' before a
    // missing name is reported as 'C'.
    if (result.reportName.isEmpty()) {
        // Choosing a report is a dialog (see above).
        result.error = {'C', QStringLiteral("No report name given, and no dialog can open here")};
        return result;
    }
    const auto definition = lib.find(result.reportName);
    if (!definition) {
        // The report's name is kept whole; the library's path gives way (shortened in the
        // middle) when the message would not fit the caller's 80 bytes.
        const QString prefix = QStringLiteral("Report ") + result.reportName +
                               QStringLiteral(" is not in the library ");
        // The bytes left for the path after the prefix; with 80 bytes and a 50-byte prefix the
        // path gets 30, and qMax keeps at least 16 for it even when the name alone overflows.
        const int room = kErrorInfoBytes - int(prefix.toUtf8().size());
        result.error = {
            'N', prefix + fitPaths(QStringLiteral("%1"), {result.libraryPath}, qMax(room, 16))};
        return result;
    }
    // No connection yet: connection() opens one on first use, with the data source and credentials
    // set just below.
    std::unique_ptr<ReportSession> session = forReport(*definition, path, nullptr);
    session->m_dataSourceOverride = dataSource.trimmed();
    session->m_userName = userName.trimmed();
    session->m_password = password;
    // The result carries the library's own spelling of the report name.
    result.reportName = definition->name;
    result.session = std::move(session);
    // Remembered only once the report was found, so a failed open leaves the chooser's start
    // unchanged.
    lastOpenedReports().insert(libraryKey(path), definition->name);
    return result;
}

std::unique_ptr<ReportSession> ReportSession::forReport(const ReportDefinition &report,
                                                        const QString &libraryPath,
                                                        std::shared_ptr<Connection> connection)
{
    std::unique_ptr<ReportSession> session(new ReportSession);
    session->m_report = report;
    if (!libraryPath.isEmpty()) {
        // m_libraryDir is the base folder later handed to openDataSource and sqliteFileFor;
        // without a library path it is the current folder, and m_libraryPath and m_libraryFile
        // stay empty.
        session->m_libraryPath = QFileInfo(libraryPath).absoluteFilePath();
        session->m_libraryDir = QFileInfo(libraryPath).absolutePath();
        session->m_libraryFile = session->m_libraryPath;
    } else {
        session->m_libraryDir = QDir::currentPath();
    }
    session->m_master = report.master;
    // m_joinTables runs parallel to report.joins index by index; setJoinTable replaces entries by
    // that index, and the field walks pair them again with each join's alias.
    for (const JoinDefinition &join : report.joins)
        session->m_joinTables << join.table;
    // A copy: setParameter changes the session's values, never m_report's.
    session->m_parameters = report.parameters;
    session->m_connection = std::move(connection);
    return session;
}

bool ReportSession::fail(char code, const QString &message)
{
    // Each failure overwrites the last, and the false return lets callers write return fail(...).
    m_error = {code, message};
    return false;
}

bool ReportSession::setFilterUsage(int code)
{
    // 'S' the report's filter, 'O' the session's, 'C' both, 'E' none, '?' asked at run time;
    // gatherFilters reads these.
    switch (code) {
    case 'S':
    case 'O':
    case 'E':
    case 'C':
    case '?':
        m_usage = char(code);
        return true;
    default:
        // An unknown code keeps the current usage and, unlike failSetup, does not refuse later
        // runs.
        return fail('J', QStringLiteral("Unknown filter usage %1").arg(code));
    }
}

void ReportSession::setMasterTable(const QString &table)
{
    const QString t = table.trimmed();
    // A blank name restores the report's master table; the schema is dropped because its columns
    // depend on the master, while the connection is kept.
    m_master = t.isEmpty() ? m_report.master : t;
    m_schema.reset();
}

bool ReportSession::setOutputDestination(const QString &code)
{
    // The space stands for the PDF file destination; '?' leaves the destination to be asked at run
    // time.
    static const QString known = QStringLiteral("P TCXMRW?D");
    if (code.size() != 1 || !known.contains(code.at(0)))
        return fail('J', QStringLiteral("Unknown destination \"%1\"").arg(code));
    // Only the characters of known reach here, so the cast to char loses nothing.
    m_destination = char(code.at(0).unicode());
    // outputPath's answer depends on the destination, since only some destinations expand a file
    // name.
    forgetOutputPath();
    return true;
}

void ReportSession::setUserName(const QString &name)
{
    m_userName = name.trimmed();
    // The next connection() opens a new connection with the changed credential; the schema goes
    // with it because it was read through the old one.
    m_connection.reset();
    m_schema.reset();
}

void ReportSession::setPassword(const QString &password)
{
    // Kept as given, surrounding spaces included, unlike the user name.
    m_password = password;
    m_connection.reset();
    m_schema.reset();
}

void ReportSession::setDataSource(const QString &dataSource)
{
    m_dataSourceOverride = dataSource.trimmed();
    m_connection.reset();
    m_schema.reset();
}

bool ReportSession::setJoinTable(const QString &table, const QString &alias)
{
    const QString a = alias.trimmed();
    // The alias matches without regard to case, and only the first matching join is changed.
    for (qsizetype j = 0; j < m_report.joins.size(); ++j) {
        if (m_report.joins.at(j).alias.compare(a, Qt::CaseInsensitive) != 0)
            continue;
        const QString t = table.trimmed();
        // An empty table or an unknown alias is a setup error: it is latched and refuses every
        // later run.
        if (t.isEmpty())
            return failSetup(QStringLiteral("No table given for join %1").arg(a));
        m_joinTables[j] = t;
        m_schema.reset();
        return true;
    }
    return failSetup(QStringLiteral("The report has no join alias %1").arg(a));
}

bool ReportSession::setParameter(const QString &name, const QString &value)
{
    // Done before the lookup, so even an undeclared name drops the planned output name.
    forgetOutputPath(); // the name may hold {param:NAME}
    const QString n = name.trimmed();
    for (ParameterDefinition &p : m_parameters) {
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
            // The value is stored untrimmed as the parameter's value for this session; the first
            // declared name that matches, regardless of case, takes it.
            p.defaultValue = value;
            return true;
        }
    }
    return failSetup(QStringLiteral("The report declares no parameter %1").arg(n));
}

QString ReportSession::dataSource() const
{
    // A non-blank override, from open or setDataSource, wins over the report's data source.
    return m_dataSourceOverride.isEmpty() ? m_report.dataSource : m_dataSourceOverride;
}

std::optional<std::pair<QString, QString>> ReportSession::firstJoin()
{
    // Restarts the walk; with no joins the first call already ends it.
    m_joinWalk = 0;
    return nextJoin();
}

std::optional<std::pair<QString, QString>> ReportSession::nextJoin()
{
    if (m_joinWalk >= m_report.joins.size()) {
        // The end of the list is reported as an 'I' error as well as an empty result.
        fail('I', QStringLiteral("End of the join list"));
        return std::nullopt;
    }
    const int j = m_joinWalk++;
    // Returns the table as currently set, which may differ from the report's after setJoinTable,
    // paired with its alias.
    return std::make_pair(m_joinTables.at(j), m_report.joins.at(j).alias);
}

Connection *ReportSession::connection()
{
    if (m_connection)
        return m_connection.get();
    // A failed open leaves m_connection empty, so the next call tries again.
    auto opened = openDataSource(dataSource(), m_libraryDir, m_userName, m_password);
    if (!opened.connection) {
        fail('D', opened.error);
        return nullptr;
    }
    m_connection = std::move(opened.connection);
    return m_connection.get();
}

bool ReportSession::loadSchema()
{
    // The cached schema is kept until setMasterTable, a join change or a connection setter resets
    // it.
    if (m_schema)
        return true;
    Connection *db = connection();
    if (!db)
        return false;
    auto read = readSchema(*db, m_master, m_joinTables);
    if (!read.ok) {
        // The failing place is kept alongside the 'R' error for callers that report where the
        // schema could not be read.
        m_failedPlace = read.place;
        return fail('R', read.error);
    }
    m_schema = read.schema;
    return true;
}

std::optional<QString> ReportSession::firstFieldName()
{
    // Cleared first, so after a failure nextFieldName returns nothing instead of continuing an
    // older walk.
    m_fieldWalk.clear();
    m_fieldWalkPos = 0;
    if (!loadSchema())
        return std::nullopt;
    // Master columns first, then each join's columns prefixed by its alias: alias "c" with column
    // "name" gives "c.name".
    m_fieldWalk = m_schema->masterColumns.names;
    for (qsizetype j = 0; j < m_report.joins.size(); ++j) {
        for (const QString &c : m_schema->joinColumns.at(j).names)
            m_fieldWalk << m_report.joins.at(j).alias + QLatin1Char('.') + c;
    }
    return nextFieldName();
}

std::optional<QString> ReportSession::firstFilteredFieldName()
{
    // The fields the report's columns show.
    m_fieldWalk.clear();
    m_fieldWalkPos = 0;
    // Without report columns the walk falls back to the master table's columns only, which needs
    // the schema; with columns, the fields are listed as written and no connection is opened.
    if (m_report.columns.isEmpty()) {
        if (!loadSchema())
            return std::nullopt;
        m_fieldWalk = m_schema->masterColumns.names;
    } else {
        for (const ColumnDefinition &c : m_report.columns)
            m_fieldWalk << c.field;
    }
    return nextFieldName();
}

std::optional<QString> ReportSession::nextFieldName()
{
    // The end is an empty result with no error recorded, unlike nextJoin.
    if (m_fieldWalkPos >= m_fieldWalk.size())
        return std::nullopt;
    return m_fieldWalk.at(m_fieldWalkPos++);
}

std::optional<QString> ReportSession::parameterValue(const QString &name) const
{
    for (const ParameterDefinition &p : m_parameters) {
        // Matched without regard to case; a declared parameter with an empty value still returns a
        // value, and only an undeclared one returns nothing.
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.defaultValue;
    }
    return std::nullopt;
}

QString ReportSession::expandedTitle() const
{
    // A report with no title shows its name instead.
    return insertParameters(m_report.title.isEmpty() ? m_report.name : m_report.title);
}

QString ReportSession::insertParameters(const QString &text) const
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Scans for '@'; every other character is copied unchanged.
        if (text.at(i) != u'@') {
            out += text.at(i);
            continue;
        }
        qsizetype end = i + 1;
        // The longest run of letters, digits and underscores after '@' is the name: "@region_2"
        // looks up "region_2", never "region".
        while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_'))
            ++end;
        const auto value = parameterValue(text.mid(i + 1, end - i - 1));
        // A bare '@' or an undeclared name copies just the '@' and lets the scan go on, so the
        // name's text is copied too: "a@b" stays "a@b" unless b is declared.
        if (end == i + 1 || !value) {
            out += text.at(i); // not a declared parameter: the text stays
            continue;
        }
        out += *value;
        // Skips past the name; with region set to North, "Total @region!" becomes "Total North!".
        i = end - 1;
    }
    return out;
}

bool ReportSession::progress(qint64 rows)
{
    const qint64 now = m_clock.elapsed();
    // Events are processed at most every 50 ms of the clock, only when an application exists and
    // no preview target paints the run; processEvents lets the progress window repaint and its
    // Cancel button be clicked.
    if (QCoreApplication::instance() && !m_previewTarget && now - m_lastEventsMs >= 50) {
        m_lastEventsMs = now;
        if (m_progressWindow)
            m_progressWindow->setProgress(rows, m_pagesSoFar);
        QCoreApplication::processEvents();
        if (m_progressWindow && m_progressWindow->cancelRequested())
            m_cancelRequested = true;
    }
    // The host counter is told on every call, unthrottled, with the report name in UTF-8, the rows
    // and the elapsed time.
    if (const OrvRunProgress show = m_displayStatus ? hostProgress() : nullptr)
        show(m_report.name.toUtf8().constData(), rows, now);
    // False asks runQuery to stop; the flag is cleared at the start of each run.
    return !m_cancelRequested;
}

bool ReportSession::askFilter(QStringList *filters)
{
    if (!rtdialogs::widgetsAvailable())
        return fail('C',
                    QStringLiteral(
                        "The query is built in a dialog at run time, and no dialog can open here"));
    if (!loadSchema())
        return false;
    // The dialog offers the same fields as firstFieldName: master columns, then alias-prefixed
    // join columns.
    QStringList fields = m_schema->masterColumns.names;
    for (qsizetype j = 0; j < m_report.joins.size(); ++j) {
        for (const QString &c : m_schema->joinColumns.at(j).names)
            fields << m_report.joins.at(j).alias + QLatin1Char('.') + c;
    }
    // The dialog starts from the session's filter when it is not blank, else from the report's.
    const auto answer = gui::promptFilter(m_filter.trimmed().isEmpty() ? m_report.filter : m_filter,
                                          fields, {m_report.name, m_libraryFile});
    if (!answer.accepted())
        return fail('C', answer.message);
    *filters << answer.value;
    return true;
}

bool ReportSession::failSetup(const QString &message)
{
    // Only the first setup error is latched and later reported by readyToRun; later ones still
    // become the last error.
    if (!m_setupError.pending())
        m_setupError = {'J', message};
    return fail('J', message);
}

bool ReportSession::execute(int *pageCount)
{
    // An engaged but empty value: after a failed run outputPath returns an empty path instead of a
    // newly planned one.
    m_writtenFile = QString(); // until the run has written its file
    m_writtenFiles.clear();
    return runOrCheck(pageCount, nullptr);
}

OutputNameResult ReportSession::plannedOutputFile(char destination, const QString &name)
{
    OutputNameResult named{name.trimmed(), QString()};
    // A blank name stays blank and is not made absolute.
    if (named.name.isEmpty())
        return named;
    if (mayWriteOutputFile(destination)) {
        // The moment is fixed on first planning, so dated names shown by outputPath before a run
        // match the names the run writes; settleDestination releases it.
        if (!m_nameMoment)
            m_nameMoment = runMoment();
        named = expandOutputName(
            named.name, {*m_nameMoment, m_report.name,
                         [this](const QString &p) { return parameterValue(p); }, std::nullopt});
        if (!named.ok())
            return named;
    }
    // Relative names resolve against the current folder, whether or not they were expanded.
    named.name = QDir::current().absoluteFilePath(named.name);
    return named;
}

QString ReportSession::outputPath()
{
    // After execute this holds the run's file, empty for destinations that write none and for
    // split runs.
    if (m_writtenFile)
        return *m_writtenFile;
    // A destination asked for when the report runs has no file before it runs.
    if (!writesOutputFile(m_destination))
        return QString();
    const OutputNameResult named = plannedOutputFile(m_destination, m_outputFile);
    return named.ok() ? named.name : QString();
}

bool ReportSession::check(QString *needs)
{
    needs->clear();
    // A non-null needs is what turns runOrCheck into a check.
    return runOrCheck(nullptr, needs);
}

// needs: a check (see check()); null: a run.
bool ReportSession::runOrCheck(int *pageCount, QString *needs)
{
    const bool checking = needs != nullptr;
    // Counts and the failing place are reset first, so a run that fails early reports zero pages
    // and rows.
    if (pageCount)
        *pageCount = 0;
    m_failedPlace = {};
    m_rowsRead = 0;
    if (!readyToRun())
        return false;
    m_cancelRequested = false;
    QStringList filters;
    if (!gatherFilters(needs, &filters))
        return false;
    char destination = m_destination;
    QString outputFile = m_outputFile.trimmed();
    if (!settleDestination(needs, &destination, &outputFile))
        return false;
    if (!loadSchema())
        return false;
    // Only a run splits by group; a check goes on through the single-query path, so it prepares
    // one statement for the whole report.
    if (splitsByGroup(outputFile) && !checking)
        return runByGroup(filters, destination, outputFile, pageCount);
    const std::optional<QueryResult> query = runQueryFor(filters);
    if (!query)
        return false;

    RunRequest request = runRequest(destination, outputFile);
    QString runNeeds;
    if (checking)
        request.checkNeeds = &runNeeds;
    const RunResult run = runShowingProgress(*query, request, checking);
    m_rowsRead = run.rows;
    if (!run.ok)
        return fail(run.code, run.message);
    if (!checking) {
        // Recorded only by runs, and only for destinations that write a file, as one file not
        // split by group.
        m_writtenFile = writesOutputFile(destination) ? outputFile : QString();
        if (!m_writtenFile->isEmpty())
            m_writtenFiles = {{*m_writtenFile, false, {}, false, {}}};
    }
    if (pageCount)
        *pageCount = run.pages;
    // A need found while gathering filters or settling the destination is kept ahead of the
    // runner's.
    if (checking && needs->isEmpty())
        *needs = runNeeds;
    return true;
}

std::optional<QueryResult> ReportSession::runQueryFor(const QStringList &filters,
                                                      const QVariant *outermostGroup)
{
    // A non-null outermostGroup, given by runByGroup, limits the query to one value of the
    // outermost group.
    QueryResult query = buildQuery(
        m_report, *m_schema, filters, [this](const QString &name) { return parameterValue(name); },
        outermostGroup);
    if (!query.ok) {
        m_failedPlace = query.place;
        fail('R', query.error);
        return std::nullopt;
    }
    for (GroupDefinition &group : query.groups)
        group.header = insertParameters(group.header);
    return query;
}

bool ReportSession::checkSplit(char destination, const QString &outputFile)
{
    // Both refusals come before any file is opened or any row is read.
    if (!writesOutputFile(destination))
        return fail('R', QStringLiteral("The output file name %1 holds {group}, and destination "
                                        "\"%2\" writes no file to split by group")
                             .arg(outputFile, QString(QLatin1Char(destination))));
    if (m_report.groups.isEmpty())
        return fail('R', QStringLiteral("The output file name %1 holds {group}, and report %2 "
                                        "has no group to split it by")
                             .arg(outputFile, m_report.name));
    return true;
}

// A whole report per value of the outermost group, each through the run path of a report
// of its own with that value as one more filter: its own header, page numbers and totals.
bool ReportSession::runByGroup(const QStringList &filters, char destination,
                               const QString &outputFile, int *pageCount)
{
    // loadSchema in runOrCheck has already opened m_connection, which this dereferences; the
    // slices are read with the run's own filters.
    const GroupSlicesResult values =
        readGroupSlices(*m_connection, m_report, *m_schema, filters,
                        [this](const QString &name) { return parameterValue(name); });
    if (!values.ok)
        return fail('R', values.error);
    QSet<QString> taken;
    int pages = 0;
    // No slices writes no file and succeeds with zero pages.
    for (const GroupSlice &slice : values.slices) {
        OutputNameResult named = expandOutputName(
            outputFile, {m_splitMoment, m_report.name,
                         [this](const QString &p) { return parameterValue(p); }, slice.text});
        if (!named.ok())
            return fail('R', named.error);
        // taken is passed along with each name, so the files of one run are checked against those
        // chosen before them.
        const QString file = unusedFileName(QDir::current().absoluteFilePath(named.name), &taken);
        // Each file is guarded on its own, since every slice gives a different name.
        if (!guardOutputFile(destination, file))
            return false;
        const std::optional<QueryResult> query = runQueryFor(filters, &slice.value);
        if (!query)
            return false;
        RunRequest request = runRequest(destination, file);
        const RunResult run = runShowingProgress(*query, request, false);
        // A failure stops the split; files written before it stay on disk and in m_writtenFiles.
        if (!run.ok)
            return fail(run.code, run.message);
        pages += run.pages;
        // The flag marks a file split by group, with the slice's text, whether the report has a
        // burst mail, and the slice's addresses.
        m_writtenFiles.append(
            {file, true, slice.text, !m_report.burstMail.isEmpty(), slice.mailTo});
    }
    // getOutputPath names one file; the list is read through getWrittenFile.
    m_writtenFile = QString();
    if (pageCount)
        *pageCount = pages;
    return true;
}

bool ReportSession::readyToRun()
{
    // A parameter or join the report does not have: the caller meant another report or
    // misspelt a name, and running without it would give a report that looks right.
    if (m_setupError.pending())
        return fail(m_setupError.code, m_setupError.message);
    // An inverted range selects no page: refused before any output is opened, so an
    // earlier output is never replaced by an empty one.
    if (m_beginPage > 0 && m_endPage > 0 && m_beginPage > m_endPage)
        return fail('R', QStringLiteral("The start page %1 lies after the end page %2; no page "
                                        "would be written")
                             .arg(m_beginPage)
                             .arg(m_endPage));
    return true;
}

bool ReportSession::gatherFilters(QString *needs, QStringList *filters)
{
    switch (m_usage) {
    case 'S':
        *filters << m_report.filter;
        break;
    case 'O':
        *filters << m_filter;
        break;
    case 'C':
        *filters << m_filter << m_report.filter;
        break;
    case 'E':
        break;
    case '?':
        // A check records the need instead of asking and leaves the filters empty.
        if (needs)
            *needs = QStringLiteral("the query is asked when the report runs");
        else if (!askFilter(filters))
            return false;
        break;
    }
    return true;
}

bool ReportSession::settleDestination(QString *needs, char *destination, QString *outputFile)
{
    // In a check a destination to be asked records its need, replacing any filter need
    // gatherFilters set just before it.
    if (asksPerson(*destination) && needs) {
        *needs = QStringLiteral("the destination is asked when the report runs");
    } else if (asksPerson(*destination)) {
        // In a run the person's answer replaces both the destination and the output name.
        const auto choice = gui::promptDestination(*outputFile, {m_report.name, m_libraryFile});
        if (!choice.accepted())
            return fail('C', choice.message);
        *destination = choice.value.destination;
        *outputFile = choice.value.outputFile.trimmed();
    }
    if (splitsByGroup(*outputFile)) {
        // A check of a destination still to be asked for: the person chooses.
        if (asksPerson(*destination))
            return true;
        if (!checkSplit(*destination, *outputFile))
            return false;
        // Every file of the run takes one moment; a name with a sample value shows whether
        // the rest of the name can be filled in, and where it would go.
        m_splitMoment = m_nameMoment.value_or(runMoment());
        m_nameMoment.reset();
        // The sample has an empty group value: it tests the rest of the name and guards the folder
        // it lands in before any slice is read.
        const OutputNameResult sample = expandOutputName(
            *outputFile, {m_splitMoment, m_report.name,
                          [this](const QString &p) { return parameterValue(p); }, QString()});
        if (!sample.ok())
            return fail('R', sample.error);
        return guardOutputFile(*destination, QDir::current().absoluteFilePath(sample.name));
    }
    const OutputNameResult named = plannedOutputFile(*destination, *outputFile);
    // The next run takes a moment of its own.
    m_nameMoment.reset();
    if (!named.ok())
        return fail('R', named.error);
    *outputFile = named.name;
    return guardOutputFile(*destination, *outputFile);
}

// Before anything is opened or written: a report never replaces what it reads, and a
// check finds what the run's writer would meet.
bool ReportSession::guardOutputFile(char destination, const QString &outputFile)
{
    // Destinations that may write no file, and empty names, need no guard.
    if (!mayWriteOutputFile(destination) || outputFile.isEmpty())
        return true;
    QList<ReportInput> inputs{{m_libraryPath, QStringLiteral("the report library")}};
    // A data source that resolves to a SQLite file is an input too, listed before the library.
    if (const auto database = sqliteFileFor(dataSource(), m_libraryDir))
        inputs.prepend({*database, QStringLiteral("the report's data source")});
    if (const auto refusal = refuseOutputFile(outputFile, inputs))
        return fail('R', *refusal);
    // A destination still to be asked for: the person chooses the file.
    if (!asksPerson(destination)) {
        // Writability is tested only for a known destination; an asked one is left to the file the
        // person chooses.
        if (const auto unwritable = unwritableOutputFile(outputFile))
            return fail('R', *unwritable);
    }
    return true;
}

RunRequest ReportSession::runRequest(char destination, const QString &outputFile)
{
    // A snapshot of the session's settings: later setter calls do not change a run already under
    // way.
    RunRequest request;
    request.destination = destination;
    request.outputFile = outputFile;
    request.printer = m_printer;
    request.copies = m_copies;
    request.beginPage = m_beginPage;
    request.endPage = m_endPage;
    request.title = expandedTitle();
    // Read again for each request, so without SOURCE_DATE_EPOCH every file of a split run reads
    // the clock anew.
    request.runDate = runDate();
    request.linesPerPage = m_report.linesPerPage;
    request.subtitle = insertParameters(m_report.page.subtitle);
    request.page = m_report.page;
    request.locale = m_report.locale;
    if (m_previewTarget) {
        request.makePaintTarget = m_previewTarget;
        // A preview target paints the run and stops it after the end page.
        request.cutAfterEndPage = true;
    }
    return request;
}

RunResult ReportSession::runShowingProgress(const QueryResult &query, RunRequest &request,
                                            bool checking)
{
    // setDisplayStatus(-1) in a widget application: a window with the rows and pages and a
    // Cancel button, closed before the output is delivered (the preview is modal).
    std::unique_ptr<gui::RunProgress> window;
    // A window only for runs with display status set; checks never open one.
    if (m_displayStatus && !checking)
        window = gui::openProgress(m_report.name, request.title);
    m_progressWindow = window.get();
    m_pagesSoFar = 0;
    // Called as beforeDelivery and again after runQuery returns; the second call does nothing once
    // the window is gone.
    const auto closeWindow = [this, &window] {
        window.reset();
        m_progressWindow = nullptr;
    };
    // progress() reads these pages when it updates the window.
    request.pagesDone = [this](int pages) { m_pagesSoFar = pages; };
    request.beforeDelivery = closeWindow;
    m_clock.start();
    // The first progress call already lets the event loop turn.
    m_lastEventsMs = -1000;
    const RunResult run =
        runQuery(*m_connection, query, request, [this](qint64 rows) { return progress(rows); });
    closeWindow();
    if (const OrvRunProgress show = m_displayStatus ? hostProgress() : nullptr)
        show(m_report.name.toUtf8().constData(), -1, m_clock.elapsed());
    return run;
}

std::optional<QString> ReportSession::chooseDataSource(const QString &current)
{
    // Starts at the given source, else at the one in effect; the choice is returned and the
    // session's data source is not changed.
    const QString start = current.trimmed().isEmpty() ? dataSource() : current.trimmed();
    const auto choice = gui::chooseDataSource(start, m_libraryDir);
    if (!choice.accepted()) {
        fail('C', choice.message);
        return std::nullopt;
    }
    return choice.value;
}

std::optional<QString> ReportSession::chooseTable(const QString &current, QString *source)
{
    if (!rtdialogs::widgetsAvailable()) {
        fail('C', rtdialogs::unavailableMessage(QStringLiteral("Choosing a table")));
        return std::nullopt;
    }
    const QString given = source->trimmed();
    const QString ds = given.isEmpty() ? dataSource() : given;
    *source = ds;
    // The report's own data source is open already; another is opened for the list only.
    std::unique_ptr<Connection> other;
    Connection *db = nullptr;
    // The session's own data source reuses its cached connection, opening it when needed; another
    // one is opened for the list only and closed when this returns.
    if (ds == dataSource()) {
        db = connection();
    } else {
        auto opened = openDataSource(ds, m_libraryDir, m_userName, m_password);
        if (!opened.connection)
            fail('D', opened.error);
        other = std::move(opened.connection);
        db = other.get();
    }
    // A failed open has already recorded a 'D' error.
    if (!db)
        return std::nullopt;
    QString error;
    const auto tables = db->tables(&error);
    if (!tables) {
        fail('D', error);
        return std::nullopt;
    }
    const auto choice = gui::chooseTable(*tables, current.trimmed(), ds);
    if (!choice.accepted()) {
        fail('C', choice.message);
        return std::nullopt;
    }
    return choice.value;
}

} // namespace orv::engine
