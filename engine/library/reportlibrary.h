#pragma once

#include "reportdefinition.h"

#include <QList>
#include <QString>
#include <optional>

namespace orv::engine {

// A report library file: any number of [[report]] tables in TOML.
class ReportLibrary final
{
public:
    struct LoadResult
    {
        bool ok = false;
        QString error; // with the line and column of the fault
        // Where the fault is in the library's text (from 1), so that an editor can show
        // it; 0 for a failure that has no place in the text (a missing or huge file).
        int line = 0;
        int column = 0;
    };

    // No real library comes near this size; a bigger file is refused unread.
    static constexpr qint64 kMaxFileSize = qint64(16) << 20;

    // shownName: the file as the error names it (default: path).
    LoadResult load(const QString &path, const QString &shownName = {});
    LoadResult loadFromText(const QString &text, const QString &sourceName);

    const QList<ReportDefinition> &reports() const { return m_reports; }
    // Names compared without letter case.
    std::optional<ReportDefinition> find(const QString &name) const;

private:
    QList<ReportDefinition> m_reports;
};

} // namespace orv::engine
