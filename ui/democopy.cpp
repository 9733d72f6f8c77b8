#include "democopy.h"

#include "outputfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

const QString kSetName = u"demo.ovs"_s;
const QString kLibraryKey = u"RI_LIBRARY::"_s;
const QString kOutputKey = u"RI_OUTFILE::"_s;
// What the demo consists of besides its set; the set is rewritten, these are copied.
const QStringList kCopied = {u"demo.toml"_s, u"demo.sqlite"_s};

} // namespace

DemoCopy::DemoCopy(const QString &sourceFolder, const QString &targetFolder)
    : m_source(QDir::cleanPath(QDir(sourceFolder).absolutePath())),
      m_target(QDir::cleanPath(QDir(targetFolder).absolutePath()))
{
}

QString DemoCopy::installedFolder()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString installed = program.absoluteFilePath(u"../share/orvanta/examples"_s);
    if (QFileInfo::exists(QDir(installed).filePath(kSetName)))
        return QDir::cleanPath(installed);
    return QDir::cleanPath(program.absoluteFilePath(u"../examples"_s));
}

QString DemoCopy::defaultTarget()
{
    // Qt falls back to ~/Documents when the user has no documents folder configured; a
    // folder that does not exist, or one that is the home folder itself, counts as none.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString home = QDir::homePath();
    QString base = documents;
    if (documents.isEmpty() || !QFileInfo(documents).isDir() ||
        QDir(documents).canonicalPath() == QDir(home).canonicalPath())
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(u"Orvanta demo"_s);
}

QString DemoCopy::setPath() const
{
    return QDir(m_target).filePath(kSetName);
}

bool DemoCopy::hasDemo() const
{
    return QFileInfo(QDir(m_source).filePath(kSetName)).isFile();
}

bool DemoCopy::hasEarlierCopy() const
{
    return QFileInfo::exists(setPath());
}

QString DemoCopy::rewriteSet(const QString &text) const
{
    // A path the demo names relative to itself (a plain output name) or inside its own
    // folder moves into the copy; any other path is left as the demo has it.
    auto rebase = [this](const QString &value) -> QString {
        if (value.isEmpty())
            return value;
        if (QDir::isRelativePath(value))
            return QDir(m_target).filePath(value);
        const QString clean = QDir::cleanPath(value);
        if (clean.startsWith(m_source + u'/'))
            return m_target + clean.mid(m_source.size());
        return value;
    };
    QStringList lines = text.split(u"\r\n"_s);
    for (QString &line : lines) {
        for (const QString &key : {kLibraryKey, kOutputKey}) {
            if (line.startsWith(key))
                line = key + rebase(line.mid(key.size()));
        }
        // The instructions say where the outputs go: the installed demo's speak of the
        // folder the runner starts in, the build tree's name its own folder.
        if (line.startsWith(u"Instructions::"_s)) {
            line.replace(u"Output goes to the current folder."_s,
                         u"Output goes to "_s + m_target + u'.');
            line.replace(m_source + u'/', m_target + u'/');
        }
    }
    return lines.join(u"\r\n"_s);
}

QString DemoCopy::make() const
{
    if (!hasDemo())
        return u"The demo is not installed: "_s + QDir(m_source).filePath(kSetName) +
               u" is missing."_s;
    QFile set(QDir(m_source).filePath(kSetName));
    if (!set.open(QIODevice::ReadOnly))
        return set.fileName() + u": "_s + set.errorString();
    const QString copiedSet = rewriteSet(QString::fromUtf8(set.readAll()));

    if (!QDir().mkpath(m_target))
        return u"The folder "_s + m_target + u" could not be created."_s;
    // Folders of outputs the demo names below its own (the build tree's output/).
    for (const QString &line : copiedSet.split(u"\r\n"_s)) {
        if (line.startsWith(kOutputKey)) {
            const QString folder = QFileInfo(line.mid(kOutputKey.size())).absolutePath();
            if (folder.startsWith(m_target) && !QDir().mkpath(folder))
                return u"The folder "_s + folder + u" could not be created."_s;
        }
    }
    for (const QString &name : kCopied) {
        QFile file(QDir(m_source).filePath(name));
        if (!file.exists())
            continue; // a demo built without sqlite3 has no database
        if (!file.open(QIODevice::ReadOnly))
            return file.fileName() + u": "_s + file.errorString();
        const QString error = writeWholeFile(QDir(m_target).filePath(name), file.readAll());
        if (!error.isEmpty())
            return error;
    }
    // The set last: an earlier copy's set is only replaced once its library is in place.
    return writeWholeFile(setPath(), copiedSet.toUtf8());
}

} // namespace orv
