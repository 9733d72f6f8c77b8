/*
 * Keeps two copies of a library: open() copies onDisk into lib, each edit changes lib and sets
 * modified, and save() copies lib back to onDisk. addReport and replaceReport both pass through
 * check(), which tests for duplicate names against lib, leaving out the slot being replaced (-1
 * for a new report). tables(), columns() and paintFirstPage all read the catalog through
 * tableColumns, which matches table names in any case. Tests set the public failure fields before
 * driving the designer, then read the recorded lists afterwards.
 */
#pragma once

// A designer Host over an in-memory library and catalog, for the designer's, the assistant's
// and the report chooser's tests: no runtime, no files. It refuses what the library would
// (no name, a name twice, no master table, a width out of range), checks expressions by a
// rule of its own (a '#' is a fault at its place), reads tables and columns from `catalog`
// and paints page one from a few made-up rows of the master. Every call that matters is
// recorded.

#include "designerhost.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace orv::test {

using namespace orv::engine;
using namespace orv::engine::designer;

class FakeHost final : public Host
{
public:
    // The library on "disk": what open() reads, and save() writes.
    QList<ReportDefinition> onDisk;
    // open() reports this shape and adopts it. Any shape other than Canonical makes the next save
    // return a backup path.
    LibraryDocument::FileShape diskShape = LibraryDocument::FileShape::Canonical;
    QSet<QString> unreadableLibraries; // open() refuses these paths
    bool changedOnDisk = false;        // save() without overwriteChanged refuses once
    // Tested after the changedOnDisk refusal, so a file changed on disk is reported first.
    QString failSave;                  // save() fails with this text
    QString addError;                  // addReport() refuses with this text

    // data source -> table -> columns
    QHash<QString, QMap<QString, QStringList>> catalog;
    // data sources the host cannot read, with the reason
    QHash<QString, QString> failingSources;
    QString makeError; // makeNewReport fails with this when set

    // The library being edited.
    QList<ReportDefinition> lib;
    QString libraryPath;
    bool modified = false;
    // newLibrary and every successful save reset this to Canonical.
    LibraryDocument::FileShape shape = LibraryDocument::FileShape::Canonical;

    // What was asked.
    QStringList calls; // newLibrary, open, addReport and save, in order
    // Records the options of every save call, including the default options that saveAs passes on.
    QList<LibraryDocument::SaveOptions> saves;
    // Recorded before makeError is tested, so refused requests appear here too.
    QList<NewReportRequest> requests;
    QList<QString> loginsSeen; // user names passed with catalog calls
    // Both paintFirstPage and previewAll append here before any check, so failed previews are
    // counted as well.
    QList<ReportDefinition> previewed;
    QList<Login> previewLogins;
    QList<Rename> renamed; // told through reportRenamed
    // With linesPerPage 40 and two header lines, a page body holds 40-4-2 = 34 rows, so 80 rows
    // span pages 1 to 3.
    int rowsPerPreview = 80;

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

    // Empties lib only; onDisk stays as it is for a later open().
    void newLibrary(const QString &path) override
    {
        calls << QStringLiteral("newLibrary");
        lib.clear();
        libraryPath = path;
        modified = false;
        shape = LibraryDocument::FileShape::Canonical;
    }
    // For a path in unreadableLibraries, returns with load.ok left false, and lib, path and
    // modified stay unchanged.
    LibraryDocument::OpenResult open(const QString &path) override
    {
        calls << QStringLiteral("open");
        LibraryDocument::OpenResult r;
        if (unreadableLibraries.contains(path)) {
            r.load.error = QStringLiteral("line 3, column 1: expected a key");
            return r;
        }
        r.load.ok = true;
        r.shape = diskShape;
        lib = onDisk;
        libraryPath = path;
        shape = diskShape;
        modified = false;
        return r;
    }
    QString path() const override { return libraryPath; }
    bool isModified() const override { return modified; }
    LibraryDocument::FileShape fileShape() const override { return shape; }
    QList<ReportDefinition> reports() const override { return lib; }
    // The rules run in order (name, master, widths, duplicates), and the first that fails gives
    // the text. Names clash in any case, so "orders" clashes with "Orders".
    QString check(const ReportDefinition &report, int index) const override
    {
        if (report.name.trimmed().isEmpty())
            return QStringLiteral("a report needs a name");
        if (report.master.isEmpty())
            return QStringLiteral("report '%1' needs a master table").arg(report.name);
        for (const ColumnDefinition &c : report.columns) {
            if (c.width < 0 || c.width > kMaxColumnWidth)
                return QStringLiteral("'width' must be a whole number from 0 to 1000");
        }
        for (qsizetype i = 0; i < lib.size(); ++i) {
            if (i != index && lib[i].name.compare(report.name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("the library already has a report named '%1'")
                    .arg(lib[i].name);
        }
        return {};
    }
    // addError is tested before check(), so it refuses even a valid report.
    LibraryDocument::EditResult addReport(const ReportDefinition &report) override
    {
        calls << QStringLiteral("addReport");
        if (!addError.isEmpty())
            return {false, addError};
        if (const QString why = check(report, -1); !why.isEmpty())
            return {false, why};
        lib.append(report);
        modified = true;
        return {true, {}};
    }
    // Checked with its own index, so a report may keep its own name.
    LibraryDocument::EditResult replaceReport(int index, const ReportDefinition &report) override
    {
        if (const QString why = check(report, index); !why.isEmpty())
            return {false, why};
        lib[index] = report;
        modified = true;
        return {true, {}};
    }
    // Removal, moves and setReports mark the library modified without running check().
    void removeReport(int index) override
    {
        lib.removeAt(index);
        modified = true;
    }
    void moveReport(int from, int to) override
    {
        lib.move(from, to);
        modified = true;
    }
    void setReports(const QList<ReportDefinition> &reports) override
    {
        lib = reports;
        modified = true;
    }
    // keep becomes true when the file had changed on disk (with overwrite allowed) or had a
    // non-canonical shape; the result then carries libraryPath plus '~', such as "sales.toml~".
    LibraryDocument::SaveResult save(const LibraryDocument::SaveOptions &options) override
    {
        calls << QStringLiteral("save");
        saves.append(options);
        if (changedOnDisk && !options.overwriteChanged)
            return {LibraryDocument::SaveStatus::ChangedOnDisk, {}, {}};
        if (!failSave.isEmpty())
            return {LibraryDocument::SaveStatus::Failed, failSave, {}};
        const bool keep = changedOnDisk || shape != LibraryDocument::FileShape::Canonical;
        changedOnDisk = false;
        onDisk = lib;
        modified = false;
        shape = LibraryDocument::FileShape::Canonical;
        return {LibraryDocument::SaveStatus::Saved, {}, keep ? libraryPath + u'~' : QString()};
    }
    // Clearing changedOnDisk first means this save is never refused for it; the shape alone then
    // decides the backup path.
    LibraryDocument::SaveResult saveAs(const QString &path) override
    {
        libraryPath = path;
        changedOnDisk = false;
        return save({});
    }

    // Ignores the kind and the report. The fault index is 0-based and the message 1-based: "AMT >
    // #" gives index 6 and "at 7".
    ExpressionCheck checkExpression(const QString &text, ExpressionKind,
                                    const ReportDefinition &) override
    {
        const qsizetype at = text.indexOf(u'#');
        if (at < 0)
            return {};
        return {false, int(at), QStringLiteral("unexpected '#' at %1").arg(at + 1)};
    }
    // Only "#,##0.00" is known; every other format reports "unknown format" through error when one
    // is given.
    QString formatSample(const QString &format, const QString &, QString *error) override
    {
        if (format == QStringLiteral("#,##0.00"))
            return QStringLiteral("1,234.50");
        if (error)
            *error = QStringLiteral("unknown format");
        return {};
    }
    // failingSources wins over the catalog, so a source listed in both still fails. Names come in
    // QMap key order, CUSTOMERS before ORDERS.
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
    // Unlike tables(), failingSources is not consulted here; only the catalog decides.
    std::optional<QStringList> columns(const QString &dataSource, const Login &login,
                                       const QString &table, QString *error) override
    {
        loginsSeen << login.userName;
        if (const std::optional<QStringList> found = tableColumns(dataSource, table))
            return found;
        *error = QStringLiteral("no table %1").arg(table);
        return std::nullopt;
    }
    // The title falls back to the name. Each field becomes a column whose total comes from the
    // last matching entry in totals; a group field, when given, adds one group.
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

    // Page one of made-up rows of the master: a master the catalog lacks is the master's
    // fault, a field the master lacks the column's.
    PreviewStatus paintFirstPage(const ReportDefinition &report, const Login &login,
                                 const PaintTargetFactory &makeTarget) override
    {
        previewed.append(report);
        previewLogins.append(login);
        // A missing table returns Setting::Master with index -1, before anything is painted.
        const std::optional<QStringList> known = tableColumns(report.dataSource, report.master);
        if (!known)
            return {false, Setting::Master, -1,
                    QStringLiteral("no table '%1' in the data source").arg(report.master)};
        paint::PaintRequest request;
        request.destination = 'D';
        request.linesPerPage = report.linesPerPage;
        request.page = report.page;
        request.documentName = report.title;
        // Fields are matched in any case; the first missing one stops with its column index.
        for (qsizetype i = 0; i < report.columns.size(); ++i) {
            const ColumnDefinition &c = report.columns[i];
            if (!known->contains(c.field, Qt::CaseInsensitive))
                return {false, Setting::Column, int(i),
                        QStringLiteral("no field '%1' in %2").arg(c.field, report.master)};
            LayoutColumn lc;
            // An empty heading shows the field name, and a width of 0 becomes 12. givenWidths
            // below keeps the width as given, 0 included.
            lc.heading = c.heading.isEmpty() ? c.field : c.heading;
            lc.width = c.width > 0 ? c.width : 12;
            lc.total = c.total;
            request.columns.append(lc);
            request.givenWidths.append(c.width);
        }
        auto target = makeTarget(request);
        PreviewStatus status;
        const QStringList header{report.page.subtitle, QStringLiteral("Run on 12/14/26")};
        target->beginPage(1, report.title, header);
        target->headings(request.columns);
        // Title, header lines, a blank line, the headings and their rule.
        const int bodyLines = report.linesPerPage - 4 - int(header.size());
        // Stops as soon as the target reports a failure; rowsRead counts only the rows handed
        // over.
        for (int n = 1; n <= rowsPerPreview && target->status().ok; ++n) {
            target->row(madeUpRow(report, n));
            ++status.rowsRead;
            // After every bodyLines rows the page closes; at row 34 of 34, page 2 begins.
            if (n % bodyLines == 0) {
                target->endPage();
                if (target->status().ok)
                    target->beginPage(n / bodyLines + 1, report.title, header);
            }
        }
        // Closes the page in progress unless the target failed.
        if (target->status().ok)
            target->endPage();
        return status;
    }
    // Records the report and returns a default-built status.
    PreviewStatus previewAll(const ReportDefinition &report, const Login &) override
    {
        previewed.append(report);
        return {};
    }
    void reportRenamed(const Rename &rename) override { renamed << rename; }

private:
    // The columns of `table` (any case) in the catalog of `dataSource`.
    std::optional<QStringList> tableColumns(const QString &dataSource, const QString &table) const
    {
        // A source the catalog lacks gives an empty map, so the result is nullopt.
        const QMap<QString, QStringList> tables = catalog.value(dataSource);
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            if (it.key().compare(table, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return std::nullopt;
    }
    // Row n of made-up orders: amounts and order numbers right-aligned, any other field text.
    static QList<Cell> madeUpRow(const ReportDefinition &report, int n)
    {
        QList<Cell> cells;
        for (const ColumnDefinition &c : report.columns) {
            // For n=3, AMT reads "37.50", ORDNO "1003" and any other field "C3"; for n=7 the other
            // fields read "C0".
            if (c.field.compare(QStringLiteral("AMT"), Qt::CaseInsensitive) == 0)
                cells.append(Cell{QString::number(n * 12.5, 'f', 2), Align::Right, true});
            else if (c.field.compare(QStringLiteral("ORDNO"), Qt::CaseInsensitive) == 0)
                cells.append(Cell{QString::number(1000 + n), Align::Right, true});
            else
                cells.append(Cell{QStringLiteral("C%1").arg(n % 7), Align::Left, false});
        }
        return cells;
    }
};

} // namespace orv::test
