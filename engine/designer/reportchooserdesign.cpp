/*
 * Carries out the report chooser's New and Edit actions against a Host. newReport opens the
 * library file, or begins a new one when the file does not exist, then runs the assistant, adds
 * the report it returns and saves. Each failure becomes an error text through one helper.
 * editReport runs the designer and follows renames of the edited report, so the caller gets its
 * final name. chooserDesign wraps both for the runtime dialogs, building a fresh
 * ReportChooserDesign on each call.
 */
#include "reportchooserdesign.h"

#include "designerui.h"

#include <QFileInfo>

namespace orv::engine::designer {
namespace {

// canonicalFilePath is empty for a missing file, so canonical paths, which resolve links and "..",
// are compared only when both files exist; otherwise the absolute paths are compared.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a);
    const QFileInfo y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return x.absoluteFilePath() == y.absoluteFilePath();
}

} // namespace

QString ReportChooserDesign::newReport(const QString &library, const Assistant &assistant,
                                       QString *error)
{
    // Stores why in *error when a pointer is given and returns an empty name, so a failure looks
    // like a cancel except for the error text.
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString file = library.trimmed();
    if (file.isEmpty())
        return failed(QStringLiteral("Name the library the new report goes into."));
    // The assistant checks the new name against the library's reports, so it is open first.
    if (QFileInfo::exists(file)) {
        const LibraryDocument::OpenResult opened = m_host.open(file);
        if (!opened.load.ok)
            return failed(opened.load.error);
    } else {
        m_host.newLibrary(file);
    }
    const std::optional<ReportDefinition> report = assistant();
    // A cancel returns empty without touching *error; the library opened or begun above stays in
    // the host.
    if (!report)
        return {};
    const LibraryDocument::EditResult added = m_host.addReport(*report);
    if (!added.ok)
        return failed(added.error);
    const LibraryDocument::SaveResult saved = m_host.save({});
    switch (saved.status) {
    case LibraryDocument::SaveStatus::Saved:
        return report->name;
    case LibraryDocument::SaveStatus::ChangedOnDisk:
        // Refuses to overwrite a library that changed on disk since it was opened.
        return failed(QStringLiteral("%1 was changed by someone else meanwhile; the new report "
                                     "was not saved. Try again.")
                          .arg(file));
    case LibraryDocument::SaveStatus::Failed:
        break;
    }
    // Failed, and any status the switch does not name, ends here with the save's own error.
    return failed(saved.error);
}

QString ReportChooserDesign::editReport(const QString &library, const QString &report,
                                        const Designer &designer)
{
    QString name = report;
    designer(library, report, [&](const Rename &rename) {
        // The program's set may name any report the designer renamed, not only this one.
        m_host.reportRenamed(rename);
        // Matching on the current name, case-insensitively, follows a chain of renames: A to B and
        // then B to C leaves C.
        if (sameFile(rename.library, library) &&
            rename.oldName.compare(name, Qt::CaseInsensitive) == 0)
            name = rename.newName;
    });
    return name;
}

rtdialogs::ReportDesign chooserDesign(Host &host)
{
    rtdialogs::ReportDesign design;
    // host is captured by reference, so it must outlive the returned ReportDesign.
    design.newReport = [&host](QWidget *parent, const QString &library, QString *error) {
        return ReportChooserDesign(host).newReport(
            library, [&] { return runNewReportAssistant(parent, host); }, error);
    };
    design.editReport = [&host](QWidget *parent, const QString &library, const QString &report) {
        return ReportChooserDesign(host).editReport(
            library, report,
            [&](const QString &lib, const QString &rep, const RenamedCallback &renamed) {
                runDesigner(parent, host, lib, rep, renamed);
            });
    };
    return design;
}

} // namespace orv::engine::designer
