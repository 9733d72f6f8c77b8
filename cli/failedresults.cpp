#include "failedresults.h"

#include "reportitem.h"
#include "reportset.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// Far above any set's results; a larger file is not one.
constexpr qint64 kMaxResultsBytes = 64 * 1024 * 1024;

// A file name the way both runs see it: absolute, links resolved where it exists.
QString samePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A library as the runtime finds it: with or without its ".toml".
QString libraryKey(const QString &library)
{
    QString name = library.trimmed();
    if (name.endsWith(u".toml"_s, Qt::CaseInsensitive))
        name.chop(5);
    return name.isEmpty() ? name : samePath(name);
}

// Why the failed item `index` (1-based) of the results is not the set's item there, or an
// empty text when it is.
QString itemMismatch(const QJsonObject &result, const ReportSet &set, int index)
{
    const QString library = result.value(u"library"_s).toString();
    const QString report = result.value(u"report"_s).toString();
    if (index < 1 || index > set.ItemCount)
        return u"its item %1 (%2 of %3) is not in the set, which has %4 items"_s.arg(
            QString::number(index), report, library, QString::number(set.ItemCount));
    const ReportItem &item = set.item(index - 1);
    if (libraryKey(item.RI_LIBRARY) == libraryKey(library) &&
        item.RI_REPORT.trimmed().compare(report.trimmed(), Qt::CaseInsensitive) == 0)
        return QString();
    return u"its item %1 ran %2 of %3; the set's item %1 is now %4 of %5"_s.arg(
        QString::number(index), report, library, item.RI_REPORT.trimmed(),
        item.RI_LIBRARY.trimmed());
}

} // namespace

FailedItems readFailedItems(const QString &resultsFile, const ReportSet &set,
                            const QString &setPath)
{
    FailedItems failed;
    const QFileInfo info(resultsFile);
    QFile file(resultsFile);
    // A pipe or a device would hold the run up, or never end.
    if (!info.isFile() || info.size() > kMaxResultsBytes) {
        failed.error = u"%1 is no results file"_s.arg(resultsFile);
        return failed;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        failed.error = u"cannot read %1: %2"_s.arg(resultsFile, file.errorString());
        return failed;
    }
    QList<QJsonObject> items;
    QString resultsSet;
    bool hasSummary = false;
    for (const QByteArray &line : file.read(kMaxResultsBytes).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject()) {
            failed.error = u"%1 is not the --json results of a run"_s.arg(resultsFile);
            return failed;
        }
        const QJsonObject object = document.object();
        if (object.contains(u"summary"_s)) {
            hasSummary = true;
            resultsSet = object.value(u"summary"_s).toObject().value(u"set"_s).toString();
        } else if (!object.value(u"ok"_s).toBool(true)) {
            items.append(object);
        }
    }
    if (!hasSummary) {
        failed.error = u"%1 is not the complete --json results of a run"_s.arg(resultsFile);
        return failed;
    }
    if (resultsSet.isEmpty() || samePath(resultsSet) != samePath(setPath)) {
        failed.error =
            u"%1 holds the results of %2, not of %3"_s.arg(resultsFile, resultsSet, setPath);
        return failed;
    }
    for (const QJsonObject &item : items) {
        const int index = item.value(u"index"_s).toInt();
        const QString mismatch = itemMismatch(item, set, index);
        if (!mismatch.isEmpty()) {
            failed.error = u"the set changed since %1 was written: %2"_s.arg(resultsFile, mismatch);
            failed.places.clear();
            return failed;
        }
        if (!failed.places.contains(index - 1))
            failed.places.append(index - 1);
    }
    std::sort(failed.places.begin(), failed.places.end());
    return failed;
}

} // namespace orv::cli
