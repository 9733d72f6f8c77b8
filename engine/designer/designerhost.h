#pragma once

// The seam between the report designer's windows (libttrpt-gui.so) and the runtime
// (libttrpt.so). The runtime owns the library format, the data sources, the expression
// parser and the run; the windows reach all of them through a Host, which the runtime makes
// and hands over when it opens the designer. Like the rest of the module's seam the calls
// are coarse and take values: nothing of the runtime's own classes crosses it (the types
// below are plain structs, and LibraryDocument is used only for its nested result types).
//
// A Host edits one library at a time. Logins for the preview live in the window's memory
// only and are passed with each call; the host never stores them.

#include "library/librarydocument.h"
#include "library/newreport.h"
#include "library/reportdefinition.h"
#include "painttarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orv::engine::designer {

struct Login
{
    QString userName;
    QString password;
};

// What a text of the report is, for checking it as it is typed.
enum class ExpressionKind {
    Filter,   // a condition (the saved filter, a join's condition)
    Field,    // a value: a column's, a group's or a sort term's field or expression
    SortTerm, // a field or expression, optionally followed by ASC or DESC
};

struct ExpressionCheck
{
    bool ok = true;
    int position = -1; // where the fault starts in the text (from 0); -1: nowhere in particular
    QString message;
};

// The setting of a report that a fault belongs to, so that the window shows the message
// beside its control. index: the join, column, group, sort term or parameter (from 0).
enum class Setting { None, DataSource, Master, Join, Column, Group, Sort, Filter, Parameter, Page };

struct PreviewStatus
{
    bool ok = true;
    Setting setting = Setting::None;
    int index = -1;
    QString message;
    qint64 rowsRead = 0; // rows the preview read from the data source
};

// Makes the page sink the runtime paints the preview into, for the request the runtime
// would give its printed destinations (columns, widths, page settings). The designer's own
// target keeps page one for the window; when it says status() not ok after that page, the
// runtime stops reading rows and the preview counts as painted.
using PaintTargetFactory =
    std::function<std::unique_ptr<paint::PaintTarget>(const paint::PaintRequest &request)>;

// A report renamed in a library the designer saved: the program's open set may name it.
struct Rename
{
    QString library; // the library's path
    QString oldName;
    QString newName;
};
using RenamedCallback = std::function<void(const Rename &rename)>;

class Host
{
public:
    virtual ~Host() = default;

    // The library being edited (a LibraryDocument in the runtime; see there).
    virtual void newLibrary(const QString &path) = 0;
    virtual LibraryDocument::OpenResult open(const QString &path) = 0;
    virtual QString path() const = 0;
    virtual bool isModified() const = 0;
    virtual LibraryDocument::FileShape fileShape() const = 0;
    virtual QList<ReportDefinition> reports() const = 0;
    virtual QString check(const ReportDefinition &report, int index) const = 0;
    virtual LibraryDocument::EditResult addReport(const ReportDefinition &report) = 0;
    virtual LibraryDocument::EditResult replaceReport(int index,
                                                      const ReportDefinition &report) = 0;
    virtual void removeReport(int index) = 0;
    virtual void moveReport(int from, int to) = 0;
    virtual void setReports(const QList<ReportDefinition> &reports) = 0;
    virtual LibraryDocument::SaveResult save(const LibraryDocument::SaveOptions &options) = 0;
    virtual LibraryDocument::SaveResult saveAs(const QString &path) = 0;

    // A text of report checked by the runtime's own expression parser, against the
    // report's parameters (and its fields, when the data source could be read).
    virtual ExpressionCheck checkExpression(const QString &text, ExpressionKind kind,
                                            const ReportDefinition &report) = 0;
    // A sample value shown in format under locale (a number or a date, as the format
    // suits); empty with *error set when the format cannot be used.
    virtual QString formatSample(const QString &format, const QString &locale, QString *error) = 0;

    // The data source as a report names it (a relative file against the library's folder).
    virtual std::optional<QStringList> tables(const QString &dataSource, const Login &login,
                                              QString *error) = 0;
    virtual std::optional<QStringList> columns(const QString &dataSource, const Login &login,
                                               const QString &table, QString *error) = 0;
    // The report of the "new report" steps, checked against the data source's catalog.
    virtual NewReportResult makeNewReport(const NewReportRequest &request, const Login &login) = 0;

    // Page one of report, as held in memory (not as saved), painted by the runtime into the
    // target that makeTarget makes; it reads only the rows that page needs.
    virtual PreviewStatus paintFirstPage(const ReportDefinition &report, const Login &login,
                                         const PaintTargetFactory &makeTarget) = 0;
    // The runtime's full preview window of report as held in memory; returns when it closes.
    virtual PreviewStatus previewAll(const ReportDefinition &report, const Login &login) = 0;

    // A report renamed by a designer window that was opened with no callback of its own
    // (the report chooser's "Edit..."): the runtime hands it on to the program.
    virtual void reportRenamed(const Rename &) {}
};

} // namespace orv::engine::designer
