/*
 * Finds the distinct values of a report's outermost group, one slice per value, and picks file
 * names that do not clash with names already used. To get the values it copies the report, keeps
 * only the group's field (plus the burst mail field when there is one) and sorts by the group
 * first and the report's own sort after. It then runs that through buildQuery and
 * Connection::execute, so it sees exactly the rows the filters and parameters keep. The result is
 * ok only when the query was built, ran and its cursor ended without an error.
 */
#include "groupburst.h"

#include <QFileInfo>

namespace orv::engine {

namespace {

// Turns a column of the cursor's current row into a QVariant by the type the cursor reports. Null
// gives an invalid QVariant and Integer is parsed from the text as a qint64, giving 0 when the
// text does not parse. Real takes the cursor's number and Blob keeps the raw bytes; Text, and any
// type not listed, falls through to a UTF-8 QString.
QVariant cursorValue(RowCursor &cursor, int column)
{
    const std::string_view text = cursor.text(column);
    switch (cursor.type(column)) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        return QString::fromUtf8(text.data(), qsizetype(text.size())).toLongLong();
    case ValueType::Real:
        return cursor.number(column);
    case ValueType::Blob:
        return QByteArray(text.data(), qsizetype(text.size()));
    case ValueType::Text:
        break;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

GroupSlicesResult readGroupSlices(Connection &connection, const ReportDefinition &report,
                                  const ReportSchema &schema, const QStringList &filters,
                                  const ParameterLookup &parameters)
{
    GroupSlicesResult result;
    if (report.groups.isEmpty()) {
        result.error = QStringLiteral("The report has no group");
        return result;
    }
    // The report's own statement, reduced to the group's value (and address), sorted as the
    // report sorts its groups: each value once, where it first comes.
    ReportDefinition values = report;
    const GroupDefinition &outermost = report.groups.first();
    const auto column = [](const QString &field) {
        ColumnDefinition c;
        c.field = field;
        return c;
    };
    values.columns = {column(splitSortTerm(outermost.field).text)}; // the value, not the order
    if (!report.burstMail.isEmpty())
        values.columns << column(report.burstMail);
    // Clearing the groups makes the copy describe a flat list of the one or two selected columns.
    values.groups.clear();
    // The report's own sort after the group's: the address is the one of the row the
    // group's file starts with.
    values.sort = QStringList{outermost.field} + report.sort;
    const QueryResult query = buildQuery(values, schema, filters, parameters);
    if (!query.ok) {
        result.error = query.error;
        return result;
    }
    QString error;
    const std::unique_ptr<RowCursor> cursor = connection.execute(query.sql, query.binds, &error);
    if (!cursor) {
        result.error = error;
        return result;
    }
    bool any = false;
    QVariant last;
    while (cursor->next()) {
        const QVariant value = cursorValue(*cursor, 0);
        // A row continues the current slice when its value is null like the last one, or is
        // non-null and equal to it. The rows come sorted by the group, so each value's rows are
        // adjacent and comparing with the last value is enough: A, A, NULL, NULL, B give three
        // slices.
        if (any && value.isNull() == last.isNull() && (value.isNull() || value == last))
            continue;
        any = true;
        last = value;
        const std::string_view text = cursor->text(0);
        // text is read raw from the cursor rather than converted from value, so an integer keeps
        // its written form. The mail address is column 1, present only when burstMail is set.
        GroupSlice slice{value, QString::fromUtf8(text.data(), qsizetype(text.size())), {}};
        if (!report.burstMail.isEmpty()) {
            const std::string_view mail = cursor->text(1);
            slice.mailTo = QString::fromUtf8(mail.data(), qsizetype(mail.size())).trimmed();
        }
        result.slices << slice;
    }
    // A cursor that stops on an error, not at the end, fails the whole result even though slices
    // were collected.
    if (!cursor->error().isEmpty()) {
        result.error = cursor->error();
        return result;
    }
    result.ok = true;
    return result;
}

// Numbers the stem until the name is free. For example, with taken holding out/a.pdf and
// out/a_2.pdf, the path out/a.pdf splits into stem out/a and suffix .pdf, tries out/a_2.pdf and
// returns out/a_3.pdf. A path without a suffix gets the number at its end; taken must not be null.
QString unusedFileName(const QString &path, QSet<QString> *taken)
{
    QString name = path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = path.left(path.size() - suffix.size());
    for (int n = 2; taken->contains(name); ++n)
        name = stem + u'_' + QString::number(n) + suffix;
    taken->insert(name);
    return name;
}

} // namespace orv::engine
