#pragma once

// A designer::Host over an in-memory catalog and library, for the assistant's and the
// chooser's tests: no runtime, no files. It records what the windows asked of it.

#include "designerhost.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace orv::test {

using namespace orv::engine;
using namespace orv::engine::designer;

class FakeHost final : public Host
{
public:
    // data source -> table -> columns
    QHash<QString, QMap<QString, QStringList>> catalog;
    // data sources the host cannot read, with the reason
    QHash<QString, QString> failingSources;
    QString makeError; // makeNewReport fails with this when set
    QSet<QString> unreadableLibraries;
    QString addError;
    LibraryDocument::SaveStatus saveStatus = LibraryDocument::SaveStatus::Saved;

    QString libraryPath;
    QList<ReportDefinition> library;
    QList<NewReportRequest> requests;
    QList<QString> loginsSeen; // user names passed with catalog calls
    int saves = 0;
    QStringList calls;
    QList<Rename> renamed; // told through reportRenamed

    void newLibrary(const QString &path) override
    {
        calls << QStringLiteral("newLibrary");
        libraryPath = path;
        library.clear();
    }
    LibraryDocument::OpenResult open(const QString &path) override
    {
        calls << QStringLiteral("open");
        LibraryDocument::OpenResult result;
        if (unreadableLibraries.contains(path)) {
            result.load.error = QStringLiteral("line 3, column 1: expected a key");
            return result;
        }
        libraryPath = path;
        result.load.ok = true;
        return result;
    }
    QString path() const override { return libraryPath; }
    bool isModified() const override { return false; }
    LibraryDocument::FileShape fileShape() const override
    {
        return LibraryDocument::FileShape::Canonical;
    }
    QList<ReportDefinition> reports() const override { return library; }
    QString check(const ReportDefinition &, int) const override { return {}; }
    LibraryDocument::EditResult addReport(const ReportDefinition &report) override
    {
        calls << QStringLiteral("addReport");
        if (!addError.isEmpty())
            return {false, addError};
        library << report;
        return {true, {}};
    }
    LibraryDocument::EditResult replaceReport(int index, const ReportDefinition &report) override
    {
        library[index] = report;
        return {true, {}};
    }
    void removeReport(int index) override { library.removeAt(index); }
    void moveReport(int from, int to) override { library.move(from, to); }
    void setReports(const QList<ReportDefinition> &reports) override { library = reports; }
    LibraryDocument::SaveResult save(const LibraryDocument::SaveOptions &) override
    {
        calls << QStringLiteral("save");
        ++saves;
        LibraryDocument::SaveResult result;
        result.status = saveStatus;
        if (saveStatus == LibraryDocument::SaveStatus::Failed)
            result.error = QStringLiteral("No room left on the device");
        return result;
    }
    LibraryDocument::SaveResult saveAs(const QString &path) override
    {
        libraryPath = path;
        return save({});
    }
    ExpressionCheck checkExpression(const QString &, ExpressionKind,
                                    const ReportDefinition &) override
    {
        return {};
    }
    QString formatSample(const QString &format, const QString &, QString *) override
    {
        return format;
    }
    std::optional<QStringList> tables(const QString &dataSource, const Login &login,
                                      QString *error) override
    {
        loginsSeen << login.userName;
        if (failingSources.contains(dataSource)) {
            *error = failingSources.value(dataSource);
            return std::nullopt;
        }
        if (!catalog.contains(dataSource)) {
            *error = QStringLiteral("%1: no such data source").arg(dataSource);
            return std::nullopt;
        }
        return catalog.value(dataSource).keys();
    }
    std::optional<QStringList> columns(const QString &dataSource, const Login &login,
                                       const QString &table, QString *error) override
    {
        loginsSeen << login.userName;
        const auto tables = catalog.value(dataSource);
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            if (it.key().compare(table, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        *error = QStringLiteral("no table %1").arg(table);
        return std::nullopt;
    }
    NewReportResult makeNewReport(const NewReportRequest &request, const Login &login) override
    {
        requests << request;
        loginsSeen << login.userName;
        if (!makeError.isEmpty())
            return {std::nullopt, makeError};
        ReportDefinition report;
        report.name = request.name;
        report.title = request.title.isEmpty() ? request.name : request.title;
        report.dataSource = request.dataSource;
        report.master = request.table;
        for (const QString &field : request.fields) {
            ColumnDefinition column;
            column.field = field;
            for (const auto &[name, total] : request.totals) {
                if (name == field)
                    column.total = total;
            }
            report.columns << column;
        }
        if (!request.group.isEmpty()) {
            GroupDefinition group;
            group.field = request.group;
            report.groups << group;
        }
        return {report, {}};
    }
    PreviewStatus paintFirstPage(const ReportDefinition &, const Login &,
                                 const PaintTargetFactory &) override
    {
        return {};
    }
    PreviewStatus previewAll(const ReportDefinition &, const Login &) override { return {}; }
    void reportRenamed(const Rename &rename) override { renamed << rename; }

    // A catalog of one SQLite file with two tables.
    static FakeHost demo()
    {
        FakeHost host;
        host.catalog[QStringLiteral("demo.sqlite")] = {
            {QStringLiteral("ORDERS"),
             {QStringLiteral("ORDNO"), QStringLiteral("CUSTNO"), QStringLiteral("STATE"),
              QStringLiteral("AMT")}},
            {QStringLiteral("CUSTOMERS"), {QStringLiteral("CUSTNO"), QStringLiteral("NAME")}}};
        return host;
    }
};

} // namespace orv::test
