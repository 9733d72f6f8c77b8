#pragma once

#include <QString>
#include <cstdint>

namespace orv {

struct ReportItem;
class RuntimeAccess;

// The current item's report, opened through the access layer for as long as a runtime
// chooser needs it and ended when this object goes, whatever happened meanwhile (an
// exception included). The item's library and report come back as the runtime wrote them.
class ItemReport final
{
public:
    ItemReport(RuntimeAccess &access, ReportItem &item);
    ~ItemReport();
    Q_DISABLE_COPY_MOVE(ItemReport)

    // 0 when the report could not be opened.
    std::int32_t handle() const { return m_handle; }
    // Non-empty when a text of the item is too long for its buffer: the library was not
    // asked and the handle is 0.
    const QString &failure() const { return m_failure; }
    // Why the report could not be opened, as the runtime says it; empty when it opened
    // or the runtime left no error.
    QString openError() const;

private:
    RuntimeAccess &m_access;
    std::int32_t m_handle = 0;
    QString m_failure;
    QString m_openError;
};

} // namespace orv
