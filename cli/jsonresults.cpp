#include "jsonresults.h"

#include "connectiontext.h"
#include "groupmail.h"
#include "reportitem.h"
#include "runreportitem.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace orv::cli {

std::optional<QString> refuseResultsFile(const QString &target,
                                         const QList<engine::ReportInput> &inputs)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    // A link is refused whatever it points at: the run would replace the link by a file,
    // and nobody can tell from its name what it stands for.
    struct stat link = {};
    if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return u"%1 is a symbolic link"_s.arg(target);
    // The guard compares existing files; a file that does not exist yet by its name (the
    // log before the set's first run: the run creates it).
    const QString landing = resolvedPath(path);
    for (const engine::ReportInput &input : inputs) {
        struct stat st = {};
        if (!input.path.isEmpty() && ::stat(QFile::encodeName(input.path).constData(), &st) != 0 &&
            resolvedPath(input.path) == landing)
            return u"Output file %1 would overwrite %2 %3"_s.arg(path, input.what, input.path);
    }
    return engine::refuseOutputFile(path, inputs);
}

bool JsonResults::open(const QString &target, const QList<engine::ReportInput> &inputs,
                       QString *error)
{
    m_target = target;
    m_toStdout = target == u"-"_s;
    if (m_toStdout)
        return true;
    m_inputs = inputs;
    if (const auto refusal = refuseResultsFile(target, inputs)) {
        *error = *refusal;
        return false;
    }
    if (!m_file.open(QFileInfo(target).absoluteFilePath())) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

void JsonResults::item(int index, const ReportItem &item, const RunOutcome &outcome)
{
    QJsonObject o;
    o[u"index"_s] = index + 1;
    o[u"description"_s] = item.Description.trimmed();
    o[u"library"_s] = item.RI_LIBRARY;
    o[u"report"_s] = item.RI_REPORT;
    o[u"destination"_s] = QString(QChar(char16_t(item.RI_PRINTER)));
    o[u"outputFile"_s] = item.RI_OUTFILE.trimmed();
    // The file the runtime wrote, its placeholders filled in; null when it cannot tell.
    o[u"writtenFile"_s] = outcome.outputFile ? QJsonValue(*outcome.outputFile) : QJsonValue();
    // Every file it wrote: one per group, with the group and its address, when its output
    // was split by group.
    o[u"writtenFiles"_s] = writtenFilesJson(outcome.writtenFiles);
    o[u"started"_s] = outcome.started.toString(Qt::ISODate);
    o[u"ended"_s] = outcome.ended.toString(Qt::ISODate);
    o[u"seconds"_s] = double(outcome.started.secsTo(outcome.ended));
    o[u"ok"_s] = !outcome.itemFailed();
    o[u"errorCode"_s] =
        outcome.errorCode > 0 ? QString(QChar(char16_t(outcome.errorCode))) : QString();
    o[u"errorText"_s] = outcome.errorText;
    // The data source the runtime used; a server's URI without its password.
    o[u"dataSource"_s] = dataSourceWithoutPassword(outcome.dataSource.trimmed());
    // Each run of the item, the last one included: more than one when it was tried again.
    QJsonArray tries;
    for (const RunOutcome::Try &t : outcome.tries)
        tries.append(QJsonObject{
            {u"started"_s, t.started.toString(Qt::ISODate)},
            {u"ended"_s, t.ended.toString(Qt::ISODate)},
            {u"ok"_s, t.errorCode == 0 && t.errorText.isEmpty()},
            {u"errorCode"_s, t.errorCode > 0 ? QString(QChar(char16_t(t.errorCode))) : QString()},
            {u"errorText"_s, t.errorText}});
    o[u"tries"_s] = tries;
    write(o);
}

void JsonResults::summary(const QString &setPath, const RunEngine::SetRunSummary &summary,
                          const MailReport &mail, const QJsonArray &groupMail, int exitCode)
{
    QJsonObject o;
    o[u"set"_s] = setPath;
    o[u"items"_s] = summary.count;
    o[u"run"_s] = summary.started;
    o[u"failed"_s] = summary.failed;
    o[u"canceled"_s] = summary.canceled;
    o[u"logWritten"_s] = !summary.logFailed;
    if (mail.attempted)
        o[u"mail"_s] = QJsonObject{{u"to"_s, QJsonArray::fromStringList(mail.to)},
                                   {u"sent"_s, mail.error.isEmpty()},
                                   {u"error"_s, mail.error}};
    if (!groupMail.isEmpty())
        o[u"groupMail"_s] = groupMail;
    o[u"exitStatus"_s] = exitCode;
    write(QJsonObject{{u"summary"_s, o}});
}

void JsonResults::write(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    if (!m_toStdout) {
        m_file.write(line); // a failure is kept and told by commit()
        return;
    }
    // Line by line, so that a reader sees each item as it ends.
    errno = 0;
    if ((std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) ||
         std::fflush(stdout) != 0) &&
        m_stdoutError.isEmpty())
        m_stdoutError = qt_error_string(errno);
}

bool JsonResults::commit(const QList<engine::ReportInput> &moreInputs, QString *error)
{
    if (m_toStdout) {
        if (m_stdoutError.isEmpty())
            return true;
        *error = u"standard output: "_s + m_stdoutError;
        return false;
    }
    // The run may have made the target what it must not replace: an item's output, say.
    if (const auto refusal = refuseResultsFile(m_target, m_inputs + moreInputs)) {
        m_file.cancel();
        *error = *refusal;
        return false;
    }
    if (!m_file.commit()) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

} // namespace orv::cli
