/*
 * Stands in for the designer's library host with two copies of the library: onDisk, the saved
 * file, and lib, the open document. open() copies onDisk into lib and takes diskShape as the
 * document's shape. Edits pass through check() against the current lib and set modified. save()
 * copies lib back to onDisk, clears modified and resets the shape to canonical. Tests steer it
 * through public fields set before the call (changedOnDisk, failSave, rowsPerPreview) and read
 * back saves, previewed and previewLogins afterwards.
 */
#pragma once

// A designer Host over an in-memory list of reports, for the designer's tests: it refuses
// what the library would (no name, a name twice, no master table, a width out of range),
// checks expressions by a rule of its own (a '#' is a fault at its place), and paints page
// one from a few made-up rows. Every call that matters is recorded.

#include "designerhost.h"

#include <QList>
#include <QString>

namespace orv::engine::designer::test {

class FakeHost final : public Host
{
public:
    // The library on "disk": what open() reads.
    QList<ReportDefinition> onDisk;
    // The shape open() reports and adopts; setting it to a non-canonical shape before open makes
    // the first save see a file it did not write.
    LibraryDocument::FileShape diskShape = LibraryDocument::FileShape::Canonical;
    bool changedOnDisk = false; // save() without overwriteChanged refuses once
    QString failSave;           // save() fails with this text

    // The document being edited; reports() returns it and the tests compare it directly.
    QList<ReportDefinition> lib;
    QString file;
    bool modified = false;
    LibraryDocument::FileShape shape = LibraryDocument::FileShape::Canonical;
    // Every SaveOptions passed to save(), refused and failed calls included, plus one for each
    // saveAs().
    QList<LibraryDocument::SaveOptions> saves;
    QList<ReportDefinition> previewed;
    QList<Login> previewLogins;
    // Upper bound on the made-up rows paintFirstPage() writes; the target can stop it sooner.
    int rowsPerPreview = 80;

    // Leaves onDisk alone and resets the shape to canonical, so the first save of a new library
    // raises no shape question.
    void newLibrary(const QString &path) override
    {
        lib.clear();
        file = path;
        modified = false;
        shape = LibraryDocument::FileShape::Canonical;
    }
    // A path ending in broken.toml simulates a parse error: load.ok stays false and lib, file and
    // modified are kept as they were.
    LibraryDocument::OpenResult open(const QString &path) override
    {
        LibraryDocument::OpenResult r;
        if (path.endsWith(QStringLiteral("broken.toml"))) {
            r.load.error = QStringLiteral("broken.toml:3:1: unexpected '='");
            return r;
        }
        r.load.ok = true;
        r.shape = diskShape;
        lib = onDisk;
        file = path;
        shape = diskShape;
        modified = false;
        return r;
    }
    QString path() const override { return file; }
    bool isModified() const override { return modified; }
    LibraryDocument::FileShape fileShape() const override { return shape; }
    QList<ReportDefinition> reports() const override { return lib; }
    // Rules run in order (name, master, widths, duplicate name) and the first failure wins. index
    // is the report's own slot, skipped in the name search; -1 checks against every report.
    // Example: with lib {Daily, Weekly}, naming index 0 "weekly" matches i = 1 case-insensitively
    // and the message quotes the stored "Weekly".
    QString check(const ReportDefinition &report, int index) const override
    {
        if (report.name.trimmed().isEmpty())
            return QStringLiteral("a report needs a name");
        if (report.master.isEmpty())
            return QStringLiteral("report '%1' needs a master table").arg(report.name);
        for (const ColumnDefinition &c : report.columns) {
            // Widths from 0 to kMaxColumnWidth inclusive pass, so both 5000 and -1 are refused.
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
    // On refusal lib and modified are left untouched, so a failed add leaves nothing to undo.
    LibraryDocument::EditResult addReport(const ReportDefinition &report) override
    {
        if (const QString why = check(report, -1); !why.isEmpty())
            return {false, why};
        lib.append(report);
        modified = true;
        return {true, {}};
    }
    // index must be a valid position in lib; it is not range-checked here.
    LibraryDocument::EditResult replaceReport(int index, const ReportDefinition &report) override
    {
        if (const QString why = check(report, index); !why.isEmpty())
            return {false, why};
        lib[index] = report;
        modified = true;
        return {true, {}};
    }
    // Unlike add and replace, removal, moves and setReports() skip check() and always mark the
    // document modified.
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
    // Options are recorded first, then the changed-on-disk refusal, then the failure text, so
    // refused and failed saves still appear in saves while lib, onDisk and modified stay as they
    // were.
    LibraryDocument::SaveResult save(const LibraryDocument::SaveOptions &options) override
    {
        saves.append(options);
        if (changedOnDisk && !options.overwriteChanged)
            return {LibraryDocument::SaveStatus::ChangedOnDisk, {}, {}};
        if (!failSave.isEmpty())
            return {LibraryDocument::SaveStatus::Failed, failSave, {}};
        // Computed before changedOnDisk and shape are reset. Overwriting a changed or
        // non-canonical file reports a backup path, e.g. "lib/sales.toml~"; otherwise the backup
        // path is empty.
        const bool keep = changedOnDisk || shape != LibraryDocument::FileShape::Canonical;
        changedOnDisk = false;
        onDisk = lib;
        modified = false;
        shape = LibraryDocument::FileShape::Canonical;
        return {LibraryDocument::SaveStatus::Saved, {}, keep ? file + u'~' : QString()};
    }
    // Clearing changedOnDisk first means a save-as never asks to overwrite; failSave still
    // applies.
    LibraryDocument::SaveResult saveAs(const QString &path) override
    {
        file = path;
        changedOnDisk = false;
        return save({});
    }

    // The position is the 0-based index of the first '#', the message 1-based: "AMT > 0 # 2" gives
    // position 8 and "unexpected '#' at 9". Kind and report are ignored.
    ExpressionCheck checkExpression(const QString &text, ExpressionKind,
                                    const ReportDefinition &) override
    {
        const qsizetype at = text.indexOf(u'#');
        if (at < 0)
            return {};
        return {false, int(at), QStringLiteral("unexpected '#' at %1").arg(at + 1)};
    }
    // Only "#,##0.00" is known; any other format returns an empty string and sets error when a
    // pointer is given.
    QString formatSample(const QString &format, const QString &, QString *error) override
    {
        if (format == QStringLiteral("#,##0.00"))
            return QStringLiteral("1,234.50");
        if (error)
            *error = QStringLiteral("unknown format");
        return {};
    }
    // Ignores data source and login and never fails.
    std::optional<QStringList> tables(const QString &, const Login &, QString *) override
    {
        return QStringList{QStringLiteral("ORDERS"), QStringLiteral("CUSTOMERS")};
    }
    // Table names match case-insensitively; an unknown table yields nullopt.
    std::optional<QStringList> columns(const QString &, const Login &, const QString &table,
                                       QString *error) override
    {
        if (table.compare(QStringLiteral("ORDERS"), Qt::CaseInsensitive) == 0)
            return QStringList{QStringLiteral("ORDNO"), QStringLiteral("CUSTNO"),
                               QStringLiteral("AMT")};
        if (table.compare(QStringLiteral("CUSTOMERS"), Qt::CaseInsensitive) == 0)
            return QStringList{QStringLiteral("CUSTNO"), QStringLiteral("NAME"),
                               QStringLiteral("STATE")};
        if (error)
            *error = QStringLiteral("no table %1").arg(table);
        return std::nullopt;
    }
    // Copies name, data source and table into a report with no columns, and never refuses.
    NewReportResult makeNewReport(const NewReportRequest &request, const Login &) override
    {
        ReportDefinition r;
        r.name = request.name;
        r.dataSource = request.dataSource;
        r.master = request.table;
        return {r, {}};
    }

    // Page one of made-up orders: a field the master lacks is the column's fault, a master
    // other than ORDERS the master's.
    PreviewStatus paintFirstPage(const ReportDefinition &report, const Login &login,
                                 const PaintTargetFactory &makeTarget) override
    {
        // Recorded before any check, so refused previews are counted too.
        previewed.append(report);
        previewLogins.append(login);
        // The master is checked first, so a wrong master is reported with index -1 even when
        // columns are also wrong.
        if (report.master.compare(QStringLiteral("ORDERS"), Qt::CaseInsensitive) != 0)
            return {false, Setting::Master, -1,
                    QStringLiteral("no table '%1' in the data source").arg(report.master)};
        const QStringList known{QStringLiteral("ORDNO"), QStringLiteral("CUSTNO"),
                                QStringLiteral("AMT")};
        paint::PaintRequest request;
        request.destination = 'D';
        request.linesPerPage = report.linesPerPage;
        request.page = report.page;
        request.documentName = report.title;
        for (qsizetype i = 0; i < report.columns.size(); ++i) {
            const ColumnDefinition &c = report.columns[i];
            // Stops at the first column whose field ORDERS lacks, reporting that column's index.
            if (!known.contains(c.field, Qt::CaseInsensitive))
                return {false, Setting::Column, int(i),
                        QStringLiteral("no field '%1' in ORDERS").arg(c.field)};
            LayoutColumn lc;
            // The painted layout replaces an empty heading with the field and a width of 0 with
            // 12, while givenWidths keeps the width as set, 0 included.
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
        // Checking the target's status each row lets a target that ends after page one cut the
        // rows read short.
        for (int n = 1; n <= rowsPerPreview && target->status().ok; ++n) {
            QList<Cell> cells;
            for (const ColumnDefinition &c : report.columns) {
                // AMT is n * 12.5 to two places (n = 3 gives "37.50"), ORDNO is 1000 + n, any
                // other field "C" followed by n % 7.
                if (c.field.compare(QStringLiteral("AMT"), Qt::CaseInsensitive) == 0)
                    cells.append(Cell{QString::number(n * 12.5, 'f', 2), Align::Right, true});
                else if (c.field.compare(QStringLiteral("ORDNO"), Qt::CaseInsensitive) == 0)
                    cells.append(Cell{QString::number(1000 + n), Align::Right, true});
                else
                    cells.append(Cell{QStringLiteral("C%1").arg(n % 7), Align::Left, false});
            }
            target->row(cells);
            ++status.rowsRead;
            // After row 54 of a 54-row body, page one ends and page 54 / 54 + 1 = 2 begins.
            if (n % bodyLines == 0) {
                target->endPage();
                if (target->status().ok)
                    target->beginPage(n / bodyLines + 1, report.title, header);
            }
        }
        // Closes the last page; when the rows end exactly on a page boundary this ends the freshly
        // begun page with no rows.
        if (target->status().ok)
            target->endPage();
        return status;
    }
    // Records only the report; the login is not kept and the status is a default one.
    PreviewStatus previewAll(const ReportDefinition &report, const Login &) override
    {
        previewed.append(report);
        return {};
    }
};

} // namespace orv::engine::designer::test
