/*
 * Turns the files an item wrote into mail deliveries and reports them. groupDeliveries picks the
 * files of an output split by group that carry a mail field, and checks each address. The caller
 * fills in sent or error while mailing, then passes the same list to groupMailRecord for the run's
 * text record and to groupMailJson for the summary. writtenFilesJson lists every file of an item,
 * split or not.
 */
#include "groupmail.h"

#include "mailaddress.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace orv::cli {

QList<GroupDelivery> groupDeliveries(int item, const QString &description,
                                     const QList<WrittenFile> &files)
{
    QList<GroupDelivery> deliveries;
    for (const WrittenFile &file : files) {
        // A file that is not split, or whose report has no mail field, gets no delivery at all,
        // not even a refused one.
        if (!file.split || !file.hasMail)
            continue;
        // Fields in declaration order: item, description, file, refusal, sent, error.
        GroupDelivery d{item, description.trimmed(), file, {}, false, {}};
        if (file.mailTo.isEmpty())
            d.refusal = u"the group has no mail address"_s;
        else if (!isMailAddress(file.mailTo))
            d.refusal = u"\"%1\" is not a mail address"_s.arg(file.mailTo);
        // Copying the refusal into error lets the record and the JSON show why a refused file was
        // not sent, even when nothing is mailed.
        d.error = d.refusal;
        deliveries.append(d);
    }
    return deliveries;
}

QString groupMailRecord(const QString &setPath, const QList<GroupDelivery> &deliveries,
                        bool mailing)
{
    if (deliveries.isEmpty())
        return {};
    QString text = u"\r\nFiles by group for "_s + setPath;
    for (const GroupDelivery &d : deliveries) {
        text += u"\r\n  item %1, group \"%2\": %3 -> %4"_s.arg(
            QString::number(d.item), d.file.group, d.file.path,
            d.file.mailTo.isEmpty() ? u"(no address)"_s : d.file.mailTo);
        // Checked in this order, a refused delivery shows "not sent" even when the run has no
        // --mail-to. Only a delivery with no error and no mailing gets the "not mailed" note.
        if (d.sent)
            text += u" (sent)"_s;
        else if (!d.error.isEmpty())
            text += u"\r\n!! not sent: "_s + d.error;
        else if (!mailing)
            text += u" (not mailed: no --mail-to)"_s;
    }
    return text;
}

QJsonArray groupMailJson(const QList<GroupDelivery> &deliveries)
{
    QJsonArray list;
    for (const GroupDelivery &d : deliveries)
        list.append(QJsonObject{{u"item"_s, d.item},
                                {u"file"_s, d.file.path},
                                {u"group"_s, d.file.group},
                                {u"to"_s, d.file.mailTo},
                                {u"sent"_s, d.sent},
                                {u"error"_s, d.error}});
    return list;
}

QJsonArray writtenFilesJson(const QList<WrittenFile> &files)
{
    QJsonArray list;
    for (const WrittenFile &f : files) {
        QJsonObject o{{u"path"_s, f.path}};
        // Only a split output has meaningful groups and addresses, so the keys are left out
        // otherwise.
        if (f.split)
            o[u"group"_s] = f.group;
        if (f.hasMail)
            o[u"mailTo"_s] = f.mailTo;
        list.append(o);
    }
    return list;
}

} // namespace orv::cli
