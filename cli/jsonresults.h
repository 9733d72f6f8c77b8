#pragma once

#include "outputfile.h"
#include "outputguard.h"
#include "runengine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {
struct ReportItem;
struct RunOutcome;
} // namespace orv

namespace orv::cli {

// How the mail after a run went, for the summary.
struct MailReport
{
    bool attempted = false;
    QStringList to;
    QString error; // empty when it was sent
};

// --json: one JSON object per line for monitoring and wrapper scripts, one per item as it
// ends, then a summary. To stdout ("-") line by line as the run goes; to a file through a
// temporary file beside it that replaces the file only when the run is over, so the file
// is never touched before then, and never when it is one of the run's own files.
class JsonResults final
{
public:
    // Checks the target against `inputs` (the set, its log, the items' libraries and data
    // sources) and starts the temporary file beside it. False with the reason when the
    // target is refused or cannot be written.
    bool open(const QString &target, const QList<engine::ReportInput> &inputs, QString *error);

    void item(int index, const ReportItem &item, const RunOutcome &outcome);
    // groupMail: where the files of outputs split by group went (groupmail.h); not written
    // when empty.
    void summary(const QString &setPath, const RunEngine::SetRunSummary &summary,
                 const MailReport &mail, const QJsonArray &groupMail, int exitCode);

    // Puts the results in place after checking the target again, now also against
    // `moreInputs` (what the run learned: the data sources the runtime used, the files the
    // items wrote). False with the reason when they could not be written; the target is
    // then as it was.
    bool commit(const QList<engine::ReportInput> &moreInputs, QString *error);

private:
    void write(const QJsonObject &object);

    QString m_target;
    bool m_toStdout = false;
    QList<engine::ReportInput> m_inputs;
    OutputFile m_file;
    QString m_stdoutError; // the first failed write to stdout
};

// Why the results may not be written to `target`, or nullopt: a link, a folder, device or
// pipe, one of `inputs`, or a file that a program holds locked (a running set).
std::optional<QString> refuseResultsFile(const QString &target,
                                         const QList<engine::ReportInput> &inputs);

} // namespace orv::cli
