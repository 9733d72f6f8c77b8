#pragma once

#include "datasource.h"
#include "library/reportdefinition.h"
#include "outputname.h"
#include "querybuilder.h"
#include "reportrunner.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orv::engine::gui {
class RunProgress;
}

namespace orv::engine {

// The row counter of the program that loaded the runtime (setProgressCallback, of the type
// OrvRunProgress in runtime/hostprogress.h); null for none. Shown only when no widget
// application runs (that gets the progress window).
void setHostProgress(void (*callback)(const char *report, long long rows, long long elapsedMs));

// What went wrong, as the runtime interface reports it: a one-letter code and a message.
struct EngineError
{
    char code = 0;
    QString message;
    bool pending() const { return code != 0; }
};

// One open report (one handle of the runtime interface): the report as its library holds
// it, the settings made for the next run, and the pending error.
class ReportSession final
{
public:
    struct OpenResult
    {
        std::unique_ptr<ReportSession> session;
        EngineError error;
        QString libraryPath; // as the caller should see it (a ".toml" may have been added)
        QString reportName;  // as the library spells it
    };

    // library: a path (relative: against the current folder); report compared without case.
    // An empty report name opens the report chooser (starting at library, at the report this
    // process last opened from it) in a widget application, and fails with code "C" without
    // one.
    static OpenResult open(const QString &library, const QString &report, const QString &dataSource,
                           const QString &userName, const QString &password);

    // A report held in memory (the designer's), as if opened from the library at
    // libraryPath (empty: a library not saved yet; relative data sources then resolve
    // against the current folder). connection, when given, is the report's data source
    // opened already; the caller may keep it for later runs.
    static std::unique_ptr<ReportSession> forReport(const ReportDefinition &report,
                                                    const QString &libraryPath,
                                                    std::shared_ptr<Connection> connection);

    ~ReportSession();
    Q_DISABLE_COPY_MOVE(ReportSession)

    EngineError &error() { return m_error; }
    void clearError() { m_error = {}; }
    bool fail(char code, const QString &message);
    // fail() with code "J" for a parameter or join the report lacks; the run fails with it.
    bool failSetup(const QString &message);

    const ReportDefinition &report() const { return m_report; }

    // Settings
    bool setFilterUsage(int code);
    void setFilter(const QString &filter) { m_filter = filter; }
    void setBeginPage(int page) { m_beginPage = page; }
    void setEndPage(int page) { m_endPage = page; }
    void setCopies(int copies) { m_copies = copies; }
    void setDisplayErrors(bool on) { m_displayErrors = on; }
    void setDisplayStatus(bool on) { m_displayStatus = on; }
    void setPreventEscape(bool on) { m_preventEscape = on; }
    void setMasterTable(const QString &table);
    bool setOutputDestination(const QString &code);
    void setPrinter(const QString &printer) { m_printer = printer; }
    void setOutputFile(const QString &file)
    {
        m_outputFile = file;
        forgetOutputPath();
    }
    void setUserName(const QString &name);
    void setPassword(const QString &password);
    void setDataSource(const QString &dataSource);
    bool setJoinTable(const QString &table, const QString &alias);
    bool setParameter(const QString &name, const QString &value);

    // Reads
    QString dataSource() const;
    QString masterTable() const { return m_master; }
    QString savedFilter() const { return m_report.filter; }
    QString printer() const { return m_printer; }
    QString outputDestination() const { return QString(QLatin1Char(m_destination)); }
    // The next join of the walk (table, alias); nullopt at its end.
    std::optional<std::pair<QString, QString>> firstJoin();
    std::optional<std::pair<QString, QString>> nextJoin();
    // The field walk; nullopt at its end or on a failure (error() then pending).
    std::optional<QString> firstFieldName();
    std::optional<QString> firstFilteredFieldName();
    std::optional<QString> nextFieldName();
    // The title with @Name replaced by the parameter's value.
    QString expandedTitle() const;
    // @Name replaced by the parameter's value; an undeclared name stays as written.
    QString insertParameters(const QString &text) const;

    bool displayErrors() const { return m_displayErrors; }

    // The file the output goes to, absolute, its placeholders filled in; empty when the
    // destination writes none or the name cannot be filled in (the run says why). Before
    // a run: the file the next run writes (the first call fixes the moment that {date}
    // and {time} take for that run). After a run: the file it wrote, empty when it wrote
    // none. A new output file, destination or parameter value starts over.
    QString outputPath();

    // A file a run wrote. An output split by group ({group} in its name) writes one per
    // value of the report's outermost group, each with that value and, when the report
    // names a burst_mail field, the address that group's rows hold.
    struct WrittenFile
    {
        QString path;
        bool split = false; // one group's file
        QString group;      // the group's value as text (NULL: empty)
        bool mailField = false;
        QString mailTo;
    };
    // The files the last run wrote, in the order it wrote them (those of a failed run up
    // to its failure); empty before a run or when it wrote none.
    const QList<WrittenFile> &writtenFiles() const { return m_writtenFiles; }

    // Runs the report; false with error() pending on a failure.
    bool execute(int *pageCount);
    // Goes the way of execute() until the report's statement is prepared, and stops there:
    // nothing is fetched, written, printed, shown or asked. False with error() pending
    // where the run would fail. *needs: what only a person or a printer can give the run
    // (a "?" query or destination, the preview, a printer queue), empty when nothing.
    bool check(QString *needs);

    // The runtime's dialogs for the program; false with error() pending (code "C" when
    // cancelled or when no dialog can open). dataSource: the one to list (empty: the
    // report's); it comes back as used.
    std::optional<QString> chooseDataSource(const QString &current);
    std::optional<QString> chooseTable(const QString &current, QString *dataSource);
    // The designer's preview: the painted destinations paint into makeTarget's target, the
    // report is cut after its end page (RunRequest::cutAfterEndPage), and no events are
    // let through while it runs (the window that asked waits for its page).
    void setPreview(PaintTargetMaker makeTarget) { m_previewTarget = std::move(makeTarget); }
    // Where the last failure lies in the report (None: nowhere in particular, or the data
    // source when error() has code "D").
    ReportPlace failedPlace() const { return m_failedPlace; }
    // Rows the last run read from the data source.
    qint64 rowsRead() const { return m_rowsRead; }

    // Asks a running execute() to stop (it fails with code "C").
    void requestCancel() { m_cancelRequested = true; }

    // The library's folder: relative data source names resolve against it.
    QString libraryDir() const { return m_libraryDir; }

private:
    ReportSession() = default;
    Connection *connection();
    bool loadSchema();
    // The run's one place that lets events through, called from the row loops, the
    // database's busy handler and the painter's page loop: on a time basis (every 50 ms),
    // so the program's windows answer at a steady pace whatever the destination. It shows
    // the counts and reads the progress window's Cancel; false once the run is cancelled.
    bool progress(qint64 rows);
    bool askFilter(QStringList *filters);
    // The steps of execute() and check(); needs: a check's needs (null in a run).
    bool runOrCheck(int *pageCount, QString *needs);
    bool readyToRun();
    bool gatherFilters(QString *needs, QStringList *filters);
    // A "?" destination asked for (in a run), the output name filled in and guarded.
    bool settleDestination(QString *needs, char *destination, QString *outputFile);
    bool guardOutputFile(char destination, const QString &outputFile);
    RunRequest runRequest(char destination, const QString &outputFile);
    // {group} in the output name: a run of the report per value of its outermost group.
    bool checkSplit(char destination, const QString &outputFile);
    bool runByGroup(const QStringList &filters, char destination, const QString &outputFile,
                    int *pageCount);
    // The query of a run (of one group's rows when outermostGroup is given), or false with
    // the error pending.
    std::optional<QueryResult> runQueryFor(const QStringList &filters,
                                           const QVariant *outermostGroup = nullptr);
    RunResult runShowingProgress(const QueryResult &query, RunRequest &request, bool checking);
    std::optional<QString> parameterValue(const QString &name) const;
    // The output name with its placeholders filled in at the moment fixed for the next
    // run, made absolute; name as it is for a destination that writes no file.
    OutputNameResult plannedOutputFile(char destination, const QString &name);
    void forgetOutputPath()
    {
        m_nameMoment.reset();
        m_writtenFile.reset();
        m_writtenFiles.clear();
    }

    ReportDefinition m_report;
    QString m_libraryPath;
    QString m_libraryDir;
    QString m_libraryFile; // absolute
    QString m_dataSourceOverride;
    QString m_userName;
    QString m_password;
    QString m_master;
    QStringList m_joinTables;
    QList<ParameterDefinition> m_parameters; // current values
    char m_usage = 'S';
    QString m_filter;
    int m_beginPage = 0;
    int m_endPage = 0;
    int m_copies = 0;
    bool m_displayErrors = false;
    bool m_displayStatus = false;
    bool m_preventEscape = false;
    char m_destination = 'P';
    QString m_printer;
    QString m_outputFile;
    // The moment the next run's output name takes, once someone asked for the name.
    std::optional<QDateTime> m_nameMoment;
    // What the last run wrote (empty: nothing); unset before a run.
    std::optional<QString> m_writtenFile;
    QList<WrittenFile> m_writtenFiles;
    // The moment that every file of a run split by group takes.
    QDateTime m_splitMoment;
    EngineError m_error;
    // The first parameter or join that could not be set; the run fails with it.
    EngineError m_setupError;

    // Shared with the designer, which keeps its data sources open while it runs.
    std::shared_ptr<Connection> m_connection;
    PaintTargetMaker m_previewTarget;
    ReportPlace m_failedPlace;
    qint64 m_rowsRead = 0;
    std::optional<ReportSchema> m_schema;
    int m_joinWalk = 0;
    QStringList m_fieldWalk;
    int m_fieldWalkPos = 0;
    bool m_cancelRequested = false;
    QElapsedTimer m_clock;
    qint64 m_lastEventsMs = 0;
    // While a run shows one (it copes with its window closing under it).
    gui::RunProgress *m_progressWindow = nullptr;
    int m_pagesSoFar = 0;
};

} // namespace orv::engine
