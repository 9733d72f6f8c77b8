#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class QTemporaryDir;

namespace orv {

// Where the help window keeps its collection and search index for one version of the
// manual. The help engine writes SQLite files there, so the folder must be the user's own:
// `cacheDir/help-<stamp>` is made 0700, and a link or a foreign owner on the way (the cache
// folder, the help folder, the files the engine will write) is refused, never followed.
// When the cache cannot be used, a private temporary folder (0700, removed with this
// object) takes its place; only when that fails too does `error` say why.
class HelpCache final
{
public:
    HelpCache(const QString &cacheDir, const QString &stamp);
    ~HelpCache();
    HelpCache(const HelpCache &) = delete;
    HelpCache &operator=(const HelpCache &) = delete;

    bool ok() const { return !m_folder.isEmpty(); }
    // The folder to write in; empty when none could be had.
    QString folder() const { return m_folder; }
    bool isTemporary() const { return m_temporary != nullptr; }
    // Why the cache was refused (also when a temporary folder took its place).
    QString refusal() const { return m_refusal; }
    // Why no folder could be had at all.
    QString error() const { return m_error; }

    // The collection's file name in the folder, and the folder the search engine keeps its
    // index in (the collection's name with a leading dot).
    static constexpr const char *kCollection = "orvanta.qhc";
    static constexpr const char *kIndexFolder = ".orvanta";

    // Why `folder` cannot hold the help files; empty when it can. Made with `create`.
    static QString checkFolder(const QString &folder, bool create);

private:
    QString m_folder;
    QString m_refusal;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_temporary;
};

// The help window keeps one collection folder per version of the manual in the user's
// cache, named "help-" + the manual's modification time (seconds since the epoch, hex) + "-"
// + its size (hex). When a newer manual is registered, the folders of older ones are of no
// further use: this removes every such folder in `cacheDir` whose manual is older than
// `manualTime`. Folders of the same or a newer manual (another installed version that is
// running) and anything not named so stay. Returns how many folders were removed.
int removeOlderHelpCaches(const QString &cacheDir, const QDateTime &manualTime);

} // namespace orv
