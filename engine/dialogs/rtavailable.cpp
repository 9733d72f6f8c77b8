// The parts of rtdialogs.h that need no widgets: libttrpt.so asks them before it loads the
// module that holds the dialogs, so that a run without windows never loads it.
#include "rtdialogs.h"

#include <QCoreApplication>

namespace orv::rtdialogs {

bool widgetsAvailable()
{
    // By class name: this file links Qt Core only.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

QString unavailableMessage(const QString &what)
{
    return what + QStringLiteral(" needs a window, and this program runs without one (no widget "
                                 "application); nothing was asked.");
}

} // namespace orv::rtdialogs
