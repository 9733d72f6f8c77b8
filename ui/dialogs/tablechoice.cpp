/*
 * Asks the runtime, through ReportSelection, for a table of the current item's report, opening the
 * data-source choice first when the item names none. An ItemReport is opened for the length of the
 * call. Any exception is caught and shown through the prompter, so the caller gets either a table
 * name or nothing.
 */
#include "tablechoice.h"

#include "failure.h"
#include "itemreport.h"
#include "prompter.h"
#include "reportselection.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <exception>

namespace orv {

TableChoice::TableChoice(ReportSet &set, RuntimeAccess &access, ReportSelection &selection,
                         Prompter &prompter)
    : m_set(set), m_access(access), m_selection(selection), m_prompter(prompter)
{
}

std::optional<QString> TableChoice::chooseTable(const QString &boxText)
{
    ReportItem *item = m_set.currentItem();
    if (!item)
        return std::nullopt;
    try {
        ItemReport report(m_access, *item);
        // Without the report the runtime has nothing to list the tables of.
        if (!report.failure().isEmpty() || !report.openError().isEmpty()) {
            m_prompter.inform(report.failure().isEmpty() ? report.openError() : report.failure());
            return std::nullopt;
        }
        // A zero handle without any failure text ends silently.
        if (report.handle() == 0)
            return std::nullopt;
        QByteArray dataSource = TrimBlanks(item->DataSource).toUtf8();
        const QString databaseName = item->DataBaseName;
        // The chosen data source stays in this local buffer and is never written back to the item.
        if (dataSource.isEmpty()) {
            if (m_selection.SelectDataSource(report.handle(), dataSource) == 0)
                return std::nullopt;
        }
        QByteArray table = TrimBlanks(boxText).toUtf8();
        // The box's text, trimmed, is the starting table; the runtime's choice replaces it in the
        // same buffer, and TrimAtNull cuts it at its terminator.
        if (m_selection.SelectTable(report.handle(), table, dataSource, databaseName) == 0)
            return std::nullopt;
        return TrimAtNull(table);
    } catch (...) {
        m_prompter.inform(
            failureMessage(describeFailure(std::current_exception()), FailureForm::Plain));
        return std::nullopt;
    }
}

} // namespace orv
