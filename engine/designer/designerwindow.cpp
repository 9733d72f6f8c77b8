// The report designer's window. (Being written: this placeholder says so.)
#include "designerui.h"

#include <QApplication>
#include <QMessageBox>

namespace orv::engine::designer {

rtdialogs::Outcome runDesigner(QWidget *parent, Host &host, const QString &library,
                               const QString &report, const RenamedCallback &renamed)
{
    Q_UNUSED(host)
    Q_UNUSED(library)
    Q_UNUSED(report)
    Q_UNUSED(renamed)
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return rtdialogs::Outcome::Unavailable;
    QMessageBox::information(parent, QStringLiteral("Report Designer"),
                             QStringLiteral("The report designer is not built yet."));
    return rtdialogs::Outcome::Cancelled;
}

} // namespace orv::engine::designer
