#include "itemreport.h"

#include "reportitem.h"
#include "runtimeaccess.h"

namespace orv {

ItemReport::ItemReport(RuntimeAccess &access, ReportItem &item) : m_access(access)
{
    m_access.ClearReportError();
    const RuntimeAccess::Selection selection = m_access.SelectRuntimeReport(
        item.RI_LIBRARY, item.RI_REPORT, item.DataSource, item.UserName, item.Password);
    m_handle = selection.handle;
    m_failure = selection.failure;
    if (m_handle == 0 && m_failure.isEmpty() && m_access.GetCurrentReportError(0) != 0)
        m_openError = m_access.lastErrorMessage();
}

ItemReport::~ItemReport()
{
    if (m_handle == 0)
        return;
    m_access.EndRuntimeReport(m_handle);
    // The handle is gone; the next selection must not end it a second time.
    m_access.forgetReport(m_handle);
}

QString ItemReport::openError() const
{
    return m_openError;
}

} // namespace orv
