/*
 * Holds a library's reports in memory and guards the file they came from. stampOf records whether
 * the file exists, its size, its modification time and a SHA-256 of its bytes; open() stores that
 * stamp along with the file's shape, and save() takes a fresh stamp to decide whether to refuse,
 * keep a backup or simply write. Every check goes through check(), which writes the single report
 * with writeLibrary and reads it back with ReportLibrary, so the document accepts what the reader
 * accepts. Successful edits call changed(). After a successful write, write() renews the stamp,
 * the shape and the modified flag.
 */
#include "library/librarydocument.h"

#include "library/librarywriter.h"
#include "outputfile.h"
#include "outputguard.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace orv::engine {
namespace {

// The report as the reader gives it back: its parameters in the order of their names.
ReportDefinition asRead(ReportDefinition report)
{
    // The sort is stable and orders by UTF-8 bytes, the same order the writer uses, so check()
    // never fails on parameter order alone.
    std::stable_sort(
        report.parameters.begin(), report.parameters.end(),
        [](const auto &a, const auto &b) { return a.name.toUtf8() < b.name.toUtf8(); });
    return report;
}

} // namespace

LibraryDocument::LibraryDocument(QObject *parent) : QObject(parent) {}

LibraryDocument::DiskStamp LibraryDocument::stampOf(const QString &path, QByteArray *bytes)
{
    // A missing or unreadable file gives a default stamp with exists false.
    DiskStamp stamp;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    if (stamp.size > ReportLibrary::kMaxFileSize)
        return stamp; // never read; the reader refuses it anyway
    const QByteArray all = file.readAll();
    // A file over the limit keeps an empty hash and leaves bytes untouched, so two stamps of it
    // differ only in size or time.
    stamp.hash = QCryptographicHash::hash(all, QCryptographicHash::Sha256);
    if (bytes)
        *bytes = all;
    return stamp;
}

void LibraryDocument::newLibrary(const QString &path)
{
    m_path = path;
    m_reports.clear();
    // The stamp records that no file exists, so one that appears before the first save makes
    // save() report ChangedOnDisk.
    m_stamp = stampOf(path);
    m_shape = FileShape::Canonical;
    setModified(false);
    Q_EMIT reportsChanged();
}

LibraryDocument::OpenResult LibraryDocument::open(const QString &path)
{
    OpenResult result;
    QByteArray bytes;
    const DiskStamp stamp = stampOf(path, &bytes);
    ReportLibrary library;
    // A file that cannot be read, or a huge one: the reader's own words for it.
    result.load = stamp.exists && !stamp.hash.isEmpty()
                      ? library.loadFromText(QString::fromUtf8(bytes), path)
                      : library.load(path);
    // On failure the document keeps its previous file and reports.
    if (!result.load.ok)
        return result;
    m_path = path;
    m_reports = library.reports();
    m_stamp = stamp;
    // Comments are judged first; otherwise rewriting the parsed reports must reproduce the file
    // byte for byte to count as Canonical.
    m_shape = holdsComments(bytes)               ? FileShape::Comments
              : writeLibrary(m_reports) != bytes ? FileShape::Reformatted
                                                 : FileShape::Canonical;
    result.shape = m_shape;
    setModified(false);
    Q_EMIT reportsChanged();
    return result;
}

int LibraryDocument::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_reports.size(); ++i) {
        // The query is trimmed but stored names are not; the first match wins.
        if (m_reports[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString LibraryDocument::check(const ReportDefinition &report, int index) const
{
    // The reader is the judge: what it would refuse in the file is refused here.
    ReportLibrary library;
    const auto loaded = library.loadFromText(QString::fromUtf8(writeLibrary({report})),
                                             QStringLiteral("the report"));
    if (!loaded.ok)
        return loaded.error;
    // Comparing against asRead(report) catches values that writing and reading alter, such as
    // blanks around a name.
    if (library.reports().value(0) != asRead(report))
        return QStringLiteral("report '%1' would not read back as it is (blanks around "
                              "a name, field or table?)")
            .arg(report.name);
    const int other = indexOf(report.name);
    // A report may keep its own name at its own index, so a change of letter case alone passes.
    if (other >= 0 && other != index)
        return QStringLiteral("the library already has a report named '%1'")
            .arg(m_reports[other].name);
    return {};
}

LibraryDocument::EditResult LibraryDocument::addReport(const ReportDefinition &report)
{
    if (const QString why = check(report); !why.isEmpty())
        return {false, why};
    // The stored form matches what reopening the saved file would give.
    m_reports.append(asRead(report));
    changed();
    return {true, {}};
}

LibraryDocument::EditResult LibraryDocument::replaceReport(int index,
                                                           const ReportDefinition &report)
{
    if (index < 0 || index >= m_reports.size())
        return {false, QStringLiteral("no report at %1").arg(index)};
    if (const QString why = check(report, index); !why.isEmpty())
        return {false, why};
    m_reports[index] = asRead(report);
    changed();
    return {true, {}};
}

void LibraryDocument::removeReport(int index)
{
    // Out-of-range indices are ignored without a signal; moveReport does the same.
    if (index < 0 || index >= m_reports.size())
        return;
    m_reports.removeAt(index);
    changed();
}

void LibraryDocument::moveReport(int from, int to)
{
    if (from < 0 || from >= m_reports.size() || to < 0 || to >= m_reports.size() || from == to)
        return;
    m_reports.move(from, to);
    changed();
}

void LibraryDocument::setReports(const QList<ReportDefinition> &reports)
{
    // Reports stored here bypass check() and asRead.
    m_reports = reports;
    changed();
}

QByteArray LibraryDocument::text() const
{
    return writeLibrary(m_reports);
}

void LibraryDocument::changed()
{
    setModified(true);
    Q_EMIT reportsChanged();
}

void LibraryDocument::setModified(bool modified)
{
    // The signal is emitted only when the flag actually changes.
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

LibraryDocument::SaveResult LibraryDocument::save(const SaveOptions &options)
{
    QByteArray onDisk;
    const DiskStamp now = stampOf(m_path, &onDisk);
    // Any difference in existence, size, time or hash counts as a change.
    const bool changedOnDisk = !(now == m_stamp);
    if (changedOnDisk && !options.overwriteChanged)
        return {SaveStatus::ChangedOnDisk, {}, {}};
    // The old file is kept when the save would lose something of it: its comments or
    // layout, or a change someone else made meanwhile.
    const bool keep = now.exists && (changedOnDisk || m_shape != FileShape::Canonical);
    // An oversized file was never read, so no copy of it can be made and the save is refused.
    if (keep && now.hash.isEmpty())
        return {SaveStatus::Failed, QStringLiteral("Cannot keep a copy of %1").arg(m_path), {}};
    return write(m_path, keep ? &onDisk : nullptr);
}

LibraryDocument::SaveResult LibraryDocument::saveAs(const QString &path)
{
    SaveResult result = write(path, nullptr);
    // m_path changes only on success; write() has already stamped the new file.
    if (result.status == SaveStatus::Saved)
        m_path = path;
    return result;
}

LibraryDocument::SaveResult LibraryDocument::write(const QString &path, const QByteArray *keep)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty())
        return {SaveStatus::Failed, QStringLiteral("The library has no file name"), {}};
    // Both refusals come before anything is written.
    if (auto why = refuseOutputFile(target, {}))
        return {SaveStatus::Failed, *why, {}};
    if (auto why = unwritableOutputFile(target))
        return {SaveStatus::Failed, *why, {}};
    const auto put = [](const QString &file, const QByteArray &bytes) -> QString {
        OutputFile out(OutputFile::reportWording());
        if (out.open(file) && out.write(bytes) && out.commit())
            return {};
        return out.errorString();
    };
    SaveResult result{SaveStatus::Saved, {}, {}};
    if (keep) {
        // The backup is written first, so a failed backup leaves the target as it was.
        result.backupPath = target + u'~';
        if (auto why = refuseOutputFile(result.backupPath, {}))
            return {SaveStatus::Failed, *why, {}};
        if (const QString why = put(result.backupPath, *keep); !why.isEmpty())
            return {SaveStatus::Failed, why, {}};
    }
    if (const QString why = put(target, text()); !why.isEmpty())
        return {SaveStatus::Failed, why, {}};
    // Renewing the stamp makes the next save compare against what this save wrote.
    m_stamp = stampOf(target);
    m_shape = FileShape::Canonical;
    setModified(false);
    return result;
}

} // namespace orv::engine
