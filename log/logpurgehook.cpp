/*
 * Hooks a log purge into the opening of a set.
 */
#include "logpurgehook.h"

#include "appsettings.h"
#include "reportset.h"
#include "runlog.h"

namespace orv {

void attachLogPurge(ReportSet &set, bool confirm)
{
    // The hook holds the set by reference, and it reads the settings again at each open.
    set.beforeOpen = [&set, confirm](const QString &path) {
        const AppSettings &settings = set.settings();
        if (settings.AutoPurgeLog != 0)
            PurgeTextFile(LogFileName(path), settings.AutoPurgeLimit, settings.AutoPurgeDownTo,
                          set.prompter(), confirm);
    };
}

} // namespace orv
