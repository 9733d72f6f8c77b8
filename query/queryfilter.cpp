/*
 * Converts between the query editor's rows and the filter text stored for a report, and holds the
 * fixed lists the dialog shows. BuildQueryFilter writes each row in one of five forms (IsNull,
 * Like, InRange, InList or a blank-separated comparison) joined by ".AND."; parse reads that text
 * back one condition at a time, cutting at ".AND.", dropping a leading Not and reading the rest
 * with readTerm. When a field list is given, parse also swaps field and operator for the list's
 * spelling. The two ParseQueryFilter overloads differ only in whether that list is passed.
 */
#include "queryfilter.h"

#include "blanks.h"

namespace orv {

namespace {

// Found case-sensitively by indexOf. parse skips its five characters plus one character on each
// side between conditions.
const QString kAnd = QStringLiteral(".AND.");

QString unreadable(const QString &part, const QString &why)
{
    return QStringLiteral("Cannot read the condition \"%1\": %2").arg(part, why);
}

// One part (the text between separators, without its Not) as a row. Returns the failure,
// or an empty text.
QString readTerm(const QString &part, QueryRow &row)
{
    // The text before the first "(" picks the form. A part with no "(" has an empty head and falls
    // through to the comparison reading, as does a head that names no known function.
    const qsizetype paren = part.indexOf(u'(');
    const QString head = paren < 0 ? QString() : part.left(paren);
    if (head == QStringLiteral("IsNull")) {
        const QString inner = TrimBlanks(part.mid(paren + 1));
        if (inner.isEmpty())
            return unreadable(part, QStringLiteral("nothing follows \"(\""));
        row.op = head;
        // The last character, the closing ")", is chopped off to leave the field: "IsNull(Name)"
        // gives field "Name".
        row.field = inner.chopped(1);
        return {};
    }
    if (head == QStringLiteral("Like")) {
        const QString inner = TrimBlanks(part.mid(paren + 1));
        // The pattern runs to the first comma and the field from there to the closing ")":
        // "Like(A%,Name)" gives value "A%" and field "Name".
        const qsizetype comma = inner.indexOf(u',');
        if (comma < 0 || comma == inner.size() - 1)
            return unreadable(part, QStringLiteral("a comma and a field must follow the pattern"));
        row.op = head;
        row.value = inner.left(comma);
        row.field = inner.mid(comma + 1).chopped(1);
        return {};
    }
    if (head == QStringLiteral("InRange") || head == QStringLiteral("InList")) {
        // InRange(field,rest) ends with ")", InList(field,rest) with ")>0"
        const qsizetype tail = head == QStringLiteral("InRange") ? 1 : 3;
        const qsizetype comma = part.indexOf(u',');
        // "InRange(Amount,1,10)" has paren 7 and comma 14 in 20 characters, so the length is 20 -
        // 1 - 15 = 4, giving value "1,10" and field "Amount". For "InList(Code,'A','B')>0" the
        // tail of 3 drops ")>0" and leaves "'A','B'". A negative length means there is no comma or
        // it lies inside that tail.
        const qsizetype valueLength = comma < 0 ? -1 : part.size() - tail - (comma + 1);
        if (valueLength < 0)
            return unreadable(part, QStringLiteral("a comma must follow the field"));
        row.op = head;
        row.field = part.mid(paren + 1, comma - paren - 1);
        row.value = TrimBlanks(part.mid(comma + 1, valueLength));
        return {};
    }
    // A comparison "field op value"; anything else without a blank has no field.
    const qsizetype blank = part.indexOf(u' ');
    // With no blank, the row keeps an empty field, op and value, and parse still appends it.
    if (blank < 0)
        return {};
    row.field = part.left(blank);
    // With a single blank, everything after it is the operator and the value stays empty.
    // Otherwise "Amount >= 100" gives field "Amount", op ">=" and value "100".
    const qsizetype next = part.indexOf(u' ', blank + 1);
    if (next < 0) {
        row.op = part.mid(blank + 1);
    } else {
        row.op = part.mid(blank + 1, next - blank - 1);
        row.value = TrimBlanks(part.mid(next + 1));
    }
    return {};
}

// The entry of `list` equal to `text` without regard to letter case, or a null text.
QString findEntry(const QStringList &list, const QString &text)
{
    // The first match wins, so of two entries differing only in case, the earlier one's spelling
    // is returned.
    for (const QString &entry : list)
        if (entry.compare(text, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

ParsedQueryFilter parse(const QString &text, const QStringList *fieldNames)
{
    ParsedQueryFilter result;
    QString rest = TrimBlanks(text);
    // Each pass consumes one condition from the front of rest, so an empty text gives no rows and
    // no failure.
    while (!rest.isEmpty()) {
        QueryRow row;
        // Only the exact spelling "Not" at the very start counts, and its three letters go before
        // the separator is searched for.
        if (rest.startsWith(QStringLiteral("Not"))) {
            row.negated = true;
            rest = TrimBlanks(rest.mid(3));
        }
        QString part;
        const qsizetype sep = rest.indexOf(kAnd);
        if (sep < 0) {
            part = rest;
            rest.clear();
        } else if (sep == 0) {
            result.failure = QStringLiteral("Cannot read the query: a condition is missing "
                                            "before \".AND.\"");
            return result;
        } else {
            // The blanks written on either side of ".AND." are cut whatever they hold.
            part = rest.left(sep - 1);
            rest = TrimBlanks(rest.mid(sep + kAnd.size() + 1));
        }
        result.failure = readTerm(part, row);
        if (!result.failure.isEmpty())
            return result;
        // Without a field list neither check runs. A row with no field is not looked up even when
        // a list is given.
        if (fieldNames && !row.field.isEmpty()) {
            const QString entry = findEntry(*fieldNames, row.field);
            if (entry.isNull()) {
                result.failure =
                    QStringLiteral("The field \"%1\" is not in the field list").arg(row.field);
                return result;
            }
            row.field = entry;
        }
        if (fieldNames && !row.op.isEmpty()) {
            const QString entry = findEntry(queryOperators(), row.op);
            if (entry.isNull()) {
                result.failure =
                    QStringLiteral("The operator \"%1\" is not in the operator list").arg(row.op);
                return result;
            }
            row.op = entry;
        }
        result.rows.append(row);
    }
    return result;
}

} // namespace

const QStringList &queryOperators()
{
    // Built once on the first call; every caller gets this same list.
    static const QStringList operators{QStringLiteral("="),       QStringLiteral(">"),
                                       QStringLiteral(">="),      QStringLiteral("<"),
                                       QStringLiteral("<="),      QStringLiteral("<>"),
                                       QStringLiteral("InRange"), QStringLiteral("InList"),
                                       QStringLiteral("Like"),    QStringLiteral("IsNull")};
    return operators;
}

const QList<FilterUsageEntry> &filterUsages()
{
    static const QList<FilterUsageEntry> usages{{QStringLiteral("Use Saved Query"), u'S'},
                                                {QStringLiteral("Combine Queries (AND)"), u'C'},
                                                {QStringLiteral("Override Saved Query"), u'O'},
                                                {QStringLiteral("No Query"), u'E'},
                                                {QStringLiteral("Build at Run Time"), u'?'}};
    return usages;
}

int filterUsageIndex(int code)
{
    const QList<FilterUsageEntry> &usages = filterUsages();
    // The char16_t code is compared as a number with the stored int, so only an exact code
    // matches.
    for (int i = 0; i < usages.size(); ++i)
        if (int(usages.at(i).code) == code)
            return i;
    return 0;
}

bool usageTakesQuery(int code)
{
    return code == u'C' || code == u'O';
}

QString BuildQueryFilter(const QList<QueryRow> &rows)
{
    QString text;
    for (const QueryRow &row : rows) {
        if (row.field.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(" .AND. ");
        // Blanks pile up: a negated second row yields "a = 1 .AND.  Not b = 2", with two blanks
        // before Not.
        if (row.negated)
            text += QStringLiteral(" Not ");
        if (row.op == QStringLiteral("IsNull"))
            text += QStringLiteral("IsNull(") + row.field + u')';
        else if (row.op == QStringLiteral("Like"))
            text += QStringLiteral("Like(") + row.value + u',' + row.field + u')';
        else if (row.op == QStringLiteral("InRange"))
            text += QStringLiteral("InRange(") + row.field + u',' + row.value + u')';
        else if (row.op == QStringLiteral("InList"))
            text +=
                QStringLiteral("InList(") + row.field + u',' + row.value + QStringLiteral(")>0");
        else
            text += row.field + u' ' + row.op + u' ' + row.value;
    }
    return text;
}

ParsedQueryFilter ParseQueryFilter(const QString &text)
{
    // Without a field list, unknown fields and operators pass exactly as written.
    return parse(text, nullptr);
}

ParsedQueryFilter ParseQueryFilter(const QString &text, const QStringList &fieldNames)
{
    return parse(text, &fieldNames);
}

bool CheckQueryProvided(int usageCode, bool freeTextMode, const QString &freeText, int rowCount)
{
    if (!usageTakesQuery(usageCode))
        return true;
    // Free-text mode ignores the row count, and row mode ignores the text.
    return freeTextMode ? !freeText.isEmpty() : rowCount > 0;
}

} // namespace orv
