/*
 * Checks and stores the Data Source dialog's values, and runs the runtime's data source picker for
 * the current report item. chooseDataSource() opens the item's report through ItemReport, reports
 * any failure, and passes the box text to SelectDataSource as an in-out buffer. It then writes the
 * result into the item that is current afterwards. checkOk() runs its tests in a fixed order and
 * returns the first problem.
 */
#include "datasourcelogic.h"

#include "connectiontext.h"
#include "failure.h"
#include "itemreport.h"
#include "prompter.h"
#include "reportselection.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// The length is counted in UTF-8 bytes after trimming blanks, so with width 50 a name of 26 "é"
// (52 bytes) is refused. The "::" test looks at the untrimmed text.
QString checkText(const QString &text, const QString &what, int width)
{
    if (TrimBlanks(text).toUtf8().size() > width)
        return u"The %1 is too long: at most %2 bytes."_s.arg(what).arg(width);
    if (text.contains(u"::"_s))
        return u"The %1 cannot contain \"::\"."_s.arg(what);
    return {};
}

} // namespace

DataSourceLogic::DataSourceLogic(ReportSet &set, RuntimeAccess &access, ReportSelection &selection,
                                 Prompter &prompter)
    : m_set(set), m_access(access), m_selection(selection), m_prompter(prompter)
{
}

std::optional<QString> DataSourceLogic::chooseDataSource(const QString &boxText)
{
    ReportItem *item = m_set.currentItem();
    if (!item)
        return std::nullopt;
    try {
        ItemReport report(m_access, *item);
        // A failure takes precedence over an open error; either one only informs, and the picker
        // still runs.
        QString problem = report.failure().isEmpty() ? report.openError() : report.failure();
        if (!problem.isEmpty())
            m_prompter.inform(problem + u"\rcmdDataSource"_s);
        // The runtime's dialog is asked also when the report did not open.
        QByteArray chosen = TrimBlanks(boxText).toUtf8();
        // The buffer goes in holding the box text and comes back holding the choice; 0 means
        // nothing was chosen.
        if (m_selection.SelectDataSource(report.handle(), chosen) == 0)
            return std::nullopt;
        // The runtime's buffer may carry a NUL and padding; only the text before the first NUL is
        // kept.
        const QString dataSource = TrimAtNull(chosen);
        // The storage may have moved while the runtime's dialog was up.
        if (ReportItem *current = m_set.currentItem())
            current->DataSource = dataSource;
        // The set is marked changed even when no item is current any more.
        m_set.Changed = true;
        return dataSource;
    } catch (...) {
        // Any exception becomes one plain message; the item and the set stay as they were.
        m_prompter.inform(
            failureMessage(describeFailure(std::current_exception()), FailureForm::Plain),
            PromptIcon::Exclamation, u"Program Error"_s);
        return std::nullopt;
    }
}

QString DataSourceLogic::checkOk(const QString &dataSource, const QString &userName,
                                 const QString &password)
{
    // Checked in order: data source, then user name, then password; later checks run only while no
    // problem was found.
    QString problem = checkText(dataSource, u"data source"_s, RuntimeAccess::kDataSourceWidth);
    // The set file is plain text: a server URI keeps its password out.
    if (problem.isEmpty() && dataSourceWithoutPassword(dataSource) != dataSource)
        problem = u"The data source holds a password. Give it as the Password, or in the "
                  u"server's password or option file."_s;
    if (problem.isEmpty())
        problem = checkText(userName, u"user name"_s, kLoginWidth);
    if (problem.isEmpty())
        problem = checkText(password, u"password"_s, kLoginWidth);
    return problem;
}

void DataSourceLogic::store(const QString &dataSource, const QString &userName,
                            const QString &password)
{
    if (ReportItem *item = m_set.currentItem())
        storeLogin(*item, dataSource, userName, password);
    m_set.Changed = true;
}

void DataSourceLogic::storeLogin(ReportItem &item, const QString &dataSource,
                                 const QString &userName, const QString &password)
{
    item.DataSource = dataSource;
    item.UserName = userName;
    item.Password = password;
}

} // namespace orv
