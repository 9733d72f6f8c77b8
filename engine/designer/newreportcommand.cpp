/*
 * Adds one report, built from a table of a data source, to a library file from the command line.
 * addNewReport opens the library or starts a new one, and refuses a report name already in it. It
 * then opens the data source against the library's folder, has makeNewReport build the report from
 * the connection's catalog, adds it and saves. Each failure goes through one helper that writes
 * the reason to err and returns 2; success prints a line to out and returns 0.
 */
#include "newreportcommand.h"

#include "connectioncatalog.h"
#include "datasource.h"
#include "library/librarydocument.h"

#include <QFileInfo>

namespace orv::engine::designer {
namespace {

// A library named without its ending, as a set item may name one.
QString libraryFile(const QString &path)
{
    // A name ending in .toml in any case, or naming an existing file, is kept as given; otherwise
    // the ending is added, so "sales" becomes "sales.toml" unless a file named "sales" exists.
    if (path.endsWith(u".toml", Qt::CaseInsensitive) || QFileInfo::exists(path))
        return path;
    return path + QStringLiteral(".toml");
}

} // namespace

int addNewReport(const QString &libraryPath, const NewReportRequest &request, QTextStream &out,
                 QTextStream &err)
{
    const auto fail = [&](const QString &message) {
        err << "orvanta-designer: " << message << Qt::endl;
        return 2;
    };
    const QString path = libraryFile(libraryPath);
    LibraryDocument document;
    if (QFileInfo::exists(path)) {
        const auto opened = document.open(path);
        if (!opened.load.ok)
            return fail(QStringLiteral("Cannot read the library: ") + opened.load.error);
    } else {
        document.newLibrary(path);
    }
    // The name is checked before the data source is opened, so a duplicate fails without
    // connecting.
    if (const int at = document.indexOf(request.name); at >= 0)
        return fail(QStringLiteral("The library %1 already has a report named '%2'")
                        .arg(path, document.reports()[at].name));

    // A relative SQLite file is taken from the library's folder, as when the report runs.
    const QString baseDir = QFileInfo(path).absolutePath();
    OpenResult source = openDataSource(request.dataSource, baseDir, {}, {});
    if (!source.connection)
        return fail(QStringLiteral("Cannot open the data source %1: %2")
                        .arg(request.dataSource, source.error));
    ConnectionCatalog catalog(*source.connection);
    const NewReportResult made = makeNewReport(request, catalog);
    if (!made.report)
        return fail(made.error);
    if (const auto added = document.addReport(*made.report); !added.ok)
        return fail(added.error);

    // Read before saving, because the note printed after the save tells whether the old file's
    // comments were lost.
    const bool hadComments = document.fileShape() == LibraryDocument::FileShape::Comments;
    const auto saved = document.save();
    // The file changed on disk after it was opened; the save wrote nothing, and neither does this
    // command.
    if (saved.status == LibraryDocument::SaveStatus::ChangedOnDisk)
        return fail(QStringLiteral("The library %1 changed while the report was made; "
                                   "nothing was written")
                        .arg(path));
    if (saved.status != LibraryDocument::SaveStatus::Saved)
        return fail(saved.error);
    out << "Added report '" << made.report->name << "' to " << path << Qt::endl;
    // A backup path means the save rewrote the file in the standard layout and kept the old file
    // beside it; this is reported on err but still exits with 0.
    if (!saved.backupPath.isEmpty())
        err << "orvanta-designer: the library is now written in its standard layout"
            << (hadComments ? ", without its comments" : "") << "; the file as it was is kept as "
            << saved.backupPath << Qt::endl;
    return 0;
}

} // namespace orv::engine::designer
