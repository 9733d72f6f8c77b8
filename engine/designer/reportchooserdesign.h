#pragma once

// What the report chooser's "New..." and "Edit..." do, without the chooser's window: a new
// report goes into the chosen library through the host (opened, or begun when the file does
// not exist yet, then saved); an edited report is looked for again under the name the
// designer left it with.

#include "designerhost.h"
#include "rtdialogs.h"

#include <QString>
#include <functional>
#include <optional>

namespace orv::engine::designer {

class ReportChooserDesign final
{
public:
    // The "new report" steps: a report, or nullopt when the user cancelled.
    using Assistant = std::function<std::optional<ReportDefinition>()>;
    // The designer on library and report; calls renamed for each report it renamed.
    using Designer = std::function<void(const QString &library, const QString &report,
                                        const RenamedCallback &renamed)>;

    explicit ReportChooserDesign(Host &host) : m_host(host) {}

    // The new report's name once it is saved in library; empty when the user cancelled, or
    // when it failed, with *error saying why (the library is then as it was on disk).
    QString newReport(const QString &library, const Assistant &assistant, QString *error);
    // The name report has after the designer closed. Every rename of the designer goes to
    // the host's reportRenamed as well.
    QString editReport(const QString &library, const QString &report, const Designer &designer);

private:
    Host &m_host;
};

// The chooser's "New..." and "Edit..." over host, with the assistant's and the designer's
// windows.
rtdialogs::ReportDesign chooserDesign(Host &host);

} // namespace orv::engine::designer
