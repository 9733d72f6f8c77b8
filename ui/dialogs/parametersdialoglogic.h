#pragma once

#include "reportitem.h"

#include <QList>
#include <QString>
#include <optional>

namespace orv {

class ReportSet;

// The rules of frmParameters, without widgets: the rows shown for an item's parameter
// slots, the row limit, the check at OK and the packing of the rows into the slots.
class ParametersDialogLogic final
{
public:
    static constexpr int kMaxRows = ReportItem::kParameterCount;
    // What the name and value boxes accept.
    static constexpr int kNameLength = 20;
    static constexpr int kValueLength = 100;

    struct Row
    {
        QString name;
        QString value;
        bool operator==(const Row &) const = default;
    };

    // The filled slots up to the first empty name, or one empty row when there is none.
    static QList<Row> rowsFor(const ReportItem &item);
    // The row-limit message when no further row may be added, else nothing.
    static std::optional<QString> addRowRefusal(int rowCount);
    // Why OK cannot store the rows, or nothing when it can. Rows with a blank name are
    // dropped at OK and are not checked.
    static std::optional<QString> refusal(const QList<Row> &rows);
    // The rows with a name (not only blanks) go to slots 0.. in order, exactly as typed;
    // the later slots are emptied.
    static void store(ReportItem &item, const QList<Row> &rows);
};

// The two modes of frmCopyParameters.
enum class ParameterCopyMode {
    Defined, // only items that already have a parameter of that name
    All      // also append it to items that lack it, while they have a free slot
};

// Copies the parameters of item `source` into every item of the set (the source included)
// and returns the result text that the dialog shows; in "all" mode it warns when items were
// given parameters they did not have. Marks the set changed.
QString copyParameters(ReportSet &set, int source, ParameterCopyMode mode);

} // namespace orv
