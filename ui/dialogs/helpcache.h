#pragma once

#include <QDateTime>
#include <QString>

namespace orv {

// The help window keeps one collection folder per version of the manual in the user's
// cache, named "help-" + the manual's modification time (seconds since the epoch, hex) + "-"
// + its size (hex). When a newer manual is registered, the folders of older ones are of no
// further use: this removes every such folder in `cacheDir` whose manual is older than
// `manualTime`. Folders of the same or a newer manual (another installed version that is
// running) and anything not named so stay. Returns how many folders were removed.
int RemoveOlderHelpCaches(const QString &cacheDir, const QDateTime &manualTime);

} // namespace orv
