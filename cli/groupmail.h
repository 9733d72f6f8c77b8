#pragma once

#include "writtenfile.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace orv::cli {

// One file of an output split by group, and where its group's mail address sends it. The
// address comes from the report's data: one that is empty or no plain address is never
// sent to, and the run says so.
struct GroupDelivery
{
    int item = 0; // the item's place in the set, from 1
    QString description;
    WrittenFile file;
    QString refusal;   // why the address cannot be used; empty when it can
    bool sent = false; // mailed to file.mailTo
    QString error;     // why mailing failed (the refusal, or what the server said)
};

// The deliveries of one item's files: the files of an output split by group whose report
// names a burst_mail field, each with its address checked.
QList<GroupDelivery> groupDeliveries(int item, const QString &description,
                                     const QList<WrittenFile> &files);

// The lines the run's record gets for them, after the set's own record: each file, its
// group and its address, and whether it was sent. `mailing`: the run mails (--mail-to).
QString groupMailRecord(const QString &setPath, const QList<GroupDelivery> &deliveries,
                        bool mailing);

// For the --json summary: {item, file, group, to, sent, error} per delivery.
QJsonArray groupMailJson(const QList<GroupDelivery> &deliveries);

// The files of one item as --json lists them: {path, group, mailTo} per file (group and
// mailTo only for an output split by group).
QJsonArray writtenFilesJson(const QList<WrittenFile> &files);

} // namespace orv::cli
