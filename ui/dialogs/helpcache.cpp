#include "helpcache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of ours that nobody else may enter: made 0700 when missing, a link or another
// owner refused, wider permissions of our own folder narrowed.
QString ownFolder(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return u"%1 cannot be made: %2"_s.arg(path, reason(errno));
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return u"%1: %2"_s.arg(path, reason(errno));
    if (S_ISLNK(st.st_mode))
        return u"%1 is a link"_s.arg(path);
    if (!S_ISDIR(st.st_mode))
        return u"%1 is no folder"_s.arg(path);
    if (st.st_uid != ::getuid())
        return u"%1 belongs to another user"_s.arg(path);
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return u"%1 is open to others and cannot be closed: %2"_s.arg(path, reason(errno));
    return {};
}

// A file the help engine will open for writing: absent, or a plain file of ours with no
// second name (a hard link would let the engine write into another file).
QString ownFile(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : u"%1: %2"_s.arg(path, reason(errno));
    if (S_ISLNK(st.st_mode))
        return u"%1 is a link"_s.arg(path);
    if (!S_ISREG(st.st_mode))
        return u"%1 is no plain file"_s.arg(path);
    if (st.st_uid != ::getuid())
        return u"%1 belongs to another user"_s.arg(path);
    if (st.st_nlink > 1)
        return u"%1 has another name (a hard link)"_s.arg(path);
    return {};
}

} // namespace

QString HelpCache::checkFolder(const QString &folder, bool create)
{
    if (QString problem = ownFolder(folder, create); !problem.isEmpty())
        return problem;
    const QDir dir(folder);
    if (QString problem = ownFile(dir.filePath(QLatin1String(kCollection))); !problem.isEmpty())
        return problem;
    const QString index = dir.filePath(QLatin1String(kIndexFolder));
    if (QFile::exists(index) || QFileInfo(index).isSymLink()) {
        if (QString problem = ownFolder(index, false); !problem.isEmpty())
            return problem;
        const QStringList entries = QDir(index).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (QString problem = ownFile(QDir(index).filePath(entry)); !problem.isEmpty())
                return problem;
        }
    }
    return {};
}

HelpCache::HelpCache(const QString &cacheDir, const QString &stamp)
{
    if (cacheDir.isEmpty()) {
        m_refusal = u"no cache folder"_s;
    } else {
        // The folders above the cache folder are the user's business (~/.cache may well be
        // a link); from the cache folder down everything is checked.
        const QString parent = QFileInfo(QDir::cleanPath(cacheDir)).absolutePath();
        if (!QDir().mkpath(parent))
            m_refusal = u"%1 cannot be made"_s.arg(parent);
        if (m_refusal.isEmpty())
            m_refusal = ownFolder(cacheDir, true);
        const QString folder = QDir(cacheDir).absoluteFilePath(u"help-"_s + stamp);
        if (m_refusal.isEmpty())
            m_refusal = checkFolder(folder, true);
        if (m_refusal.isEmpty()) {
            m_folder = folder;
            return;
        }
    }
    // QDir::tempPath() is empty when TMPDIR names no folder: the template would then lie in
    // the root folder.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QFileInfo(temp).isDir()) {
        m_error = u"%1; no temporary folder either (TMPDIR names none)"_s.arg(m_refusal);
        return;
    }
    m_temporary = std::make_unique<QTemporaryDir>(temp + u"/orvanta-help-XXXXXX"_s);
    if (m_temporary->isValid()) {
        m_folder = m_temporary->path();
        return;
    }
    m_error = u"%1; no temporary folder either: %2"_s.arg(m_refusal, m_temporary->errorString());
    m_temporary.reset();
}

HelpCache::~HelpCache() = default;

int removeOlderHelpCaches(const QString &cacheDir, const QDateTime &manualTime)
{
    static const QRegularExpression name(u"^help-([0-9a-f]+)-[0-9a-f]+$"_s);
    const qint64 current = manualTime.toSecsSinceEpoch();
    int removed = 0;
    const QDir dir(cacheDir);
    // Links are never followed: only the cache's own folders go.
    for (const QString &entry :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = name.match(entry);
        bool ok = false;
        const qint64 time = match.hasMatch() ? match.captured(1).toLongLong(&ok, 16) : 0;
        if (!ok || time >= current)
            continue;
        if (QDir(dir.filePath(entry)).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace orv
