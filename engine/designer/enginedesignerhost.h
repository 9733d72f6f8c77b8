#pragma once

#include "designerhost.h"
#include "library/librarydocument.h"

#include <QByteArray>
#include <QHash>
#include <memory>

namespace orv::engine {
class Connection;
}

namespace orv::engine::designer {

// The program's routine for renamed reports (OrvReportRenamed in ttrpt.h).
using RenamedRoutine = void (*)(void *context, const char *library, const char *oldName,
                                const char *newName);
// The routine that hears of the renames made in a designer window opened without one of its
// own (setReportRenamedCallback in ttrpt.h); a null routine takes it back.
void setProgramRenamed(RenamedRoutine routine, void *context);
// Hands rename to routine with context, or without a routine to the program's, if it gave one.
void tellRenamed(const Rename &rename, RenamedRoutine routine = nullptr, void *context = nullptr);

// The runtime's Host: the designer's windows edit a LibraryDocument through it, and check,
// look up and preview a report as the runtime runs it. The data sources it opens stay open,
// one per data source and login, until the host goes, so that a check or a preview made at
// each keystroke does not open its source again. Logins live only in that cache, never on
// disk or in a message. Used from the application's thread only.
class EngineDesignerHost final : public Host
{
public:
    EngineDesignerHost();
    ~EngineDesignerHost() override;
    Q_DISABLE_COPY_MOVE(EngineDesignerHost)

    void newLibrary(const QString &path) override;
    LibraryDocument::OpenResult open(const QString &path) override;
    QString path() const override;
    bool isModified() const override;
    LibraryDocument::FileShape fileShape() const override;
    QList<ReportDefinition> reports() const override;
    QString check(const ReportDefinition &report, int index) const override;
    LibraryDocument::EditResult addReport(const ReportDefinition &report) override;
    LibraryDocument::EditResult replaceReport(int index, const ReportDefinition &report) override;
    void removeReport(int index) override;
    void moveReport(int from, int to) override;
    void setReports(const QList<ReportDefinition> &reports) override;
    LibraryDocument::SaveResult save(const LibraryDocument::SaveOptions &options) override;
    LibraryDocument::SaveResult saveAs(const QString &path) override;

    ExpressionCheck checkExpression(const QString &text, ExpressionKind kind,
                                    const ReportDefinition &report) override;
    QString formatSample(const QString &format, const QString &locale, QString *error) override;

    std::optional<QStringList> tables(const QString &dataSource, const Login &login,
                                      QString *error) override;
    std::optional<QStringList> columns(const QString &dataSource, const Login &login,
                                       const QString &table, QString *error) override;
    NewReportResult makeNewReport(const NewReportRequest &request, const Login &login) override;

    PreviewStatus paintFirstPage(const ReportDefinition &report, const Login &login,
                                 const PaintTargetFactory &makeTarget) override;
    PreviewStatus previewAll(const ReportDefinition &report, const Login &login) override;
    // To the program's routine (setProgramRenamed).
    void reportRenamed(const Rename &rename) override;

    // How many data sources were opened so far (each kept for the host's life).
    int connectionsOpened() const { return m_opened; }

private:
    // The data source as the report names it, opened once per login; nullptr with *error
    // set when it cannot be opened.
    std::shared_ptr<Connection> connection(const QString &dataSource, const Login &login,
                                           QString *error);
    // What `read` finds in the catalog of that data source (tables() and columns()); nullopt
    // with *error set, when given, when the source cannot be opened or read.
    using CatalogRead = std::function<std::optional<QStringList>(Catalog &catalog, QString *error)>;
    std::optional<QStringList> readCatalog(const QString &dataSource, const Login &login,
                                           QString *error, const CatalogRead &read);
    // The folder relative data sources resolve against: the library's.
    QString baseDir() const;
    // A key of the cache: the data source as resolved, the user, a digest of the password.
    QByteArray connectionKey(const QString &dataSource, const Login &login) const;
    PreviewStatus run(const ReportDefinition &report, const Login &login,
                      const PaintTargetFactory *makeTarget);

    LibraryDocument m_document;
    QHash<QByteArray, std::shared_ptr<Connection>> m_connections;
    int m_opened = 0;
    bool m_running = false;
};

} // namespace orv::engine::designer
