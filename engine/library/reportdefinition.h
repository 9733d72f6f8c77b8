#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::engine {

enum class Align { Auto, Left, Center, Right };

// The widest column of the text pages, in characters: the most `width` may say, and the
// width of a column without one, whose heading may be longer.
constexpr int kMaxColumnWidth = 1000;
enum class Total { None, Sum, Count, Avg, Min, Max };

struct JoinDefinition
{
    QString alias;
    QString table;
    QString on;         // a condition of the expression language
    bool inner = false; // "inner" or "left" (the default)
    bool operator==(const JoinDefinition &) const = default;
};

struct ColumnDefinition
{
    QString field;   // a field or an expression
    QString name;    // the column's name in data output; empty: the field text
    QString heading; // empty: the field text
    int width = 0;   // characters; 0: from the heading (at least 10, at most kMaxColumnWidth)
    Align align = Align::Auto;
    Total total = Total::None;
    QString format;    // how the paginated outputs show a value (see layout/valueformat.h)
    QString emptyText; // shown for an empty (NULL) value on the paginated outputs

    // The heading given, else the column's name, else the field without its alias in
    // title case ("C.ORDER_DATE" -> "Order Date").
    QString displayHeading() const;
    QString dataName() const { return name.isEmpty() ? field : name; }
    bool operator==(const ColumnDefinition &) const = default;
};

struct GroupDefinition
{
    QString field;         // a field or an expression
    QString header;        // text shown where a group starts; @Name and {value} are replaced
    bool newPage = false;  // each group starts on a new page
    bool subtotals = true; // its footer shows subtotals of the columns that have totals
    bool operator==(const GroupDefinition &) const = default;
};

struct PageDefinition
{
    QString subtitle; // under the title; @Name inserts a parameter's value
    bool landscape = false;
    QString paper; // "A4", "Letter", "Legal"; empty: from the locale
    double marginMm = 15;
    bool banding = false; // light background on every other row
    bool operator==(const PageDefinition &) const = default;
};

struct ParameterDefinition
{
    QString name;
    QString defaultValue;
    bool operator==(const ParameterDefinition &) const = default;
};

// One report of a library, as written in its file.
struct ReportDefinition
{
    QString name;
    QString title;
    QString dataSource;
    QString master;
    QString filter;
    QStringList sort; // fields or expressions, each optionally followed by ASC or DESC
    QList<ParameterDefinition> parameters;
    QList<JoinDefinition> joins;
    QList<ColumnDefinition> columns; // empty: every column of the master table
    QList<GroupDefinition> groups;
    PageDefinition page;
    QString locale; // the formats' locale (separators, month names); empty: the C locale
    int linesPerPage = 60;
    // A field or expression that holds each outermost group's mail address: an output
    // split by group ("{group}" in its name) goes to that address. Empty: none.
    QString burstMail;
    bool operator==(const ReportDefinition &) const = default;
};

} // namespace orv::engine
