#pragma once

#include "querybuilder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace orv::engine {

// One value of a report's outermost group: one file of an output split by group.
struct GroupSlice
{
    QVariant value; // as the statement binds it; a null QVariant for NULL
    QString text;   // the value as text, before it is cleaned for the file name
    QString mailTo; // the report's burst_mail in the group's first row; empty without one
};

struct GroupSlicesResult
{
    bool ok = false;
    QString error;
    QList<GroupSlice> slices;
};

// The distinct values of the report's outermost group among the rows the filters keep, in
// the order the report shows its groups, each with its mail address.
GroupSlicesResult readGroupSlices(Connection &connection, const ReportDefinition &report,
                                  const ReportSchema &schema, const QStringList &filters,
                                  const ParameterLookup &parameters);

// path when taken lacks it, else path with "_2", "_3" ... before its suffix, the first that
// taken lacks; the name returned is added to taken. Two group values that clean to the same
// file name ("a/b" and "a_b") so keep a file each.
QString unusedFileName(const QString &path, QSet<QString> *taken);

} // namespace orv::engine
