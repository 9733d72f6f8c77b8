// The "new report" assistant. (Being written: this placeholder makes no report.)
#include "designerui.h"

namespace orv::engine::designer {

std::optional<ReportDefinition> runNewReportAssistant(QWidget *parent, Host &host)
{
    Q_UNUSED(parent)
    Q_UNUSED(host)
    return std::nullopt;
}

} // namespace orv::engine::designer
