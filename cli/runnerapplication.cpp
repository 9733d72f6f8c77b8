#include "runnerapplication.h"

#include "loadedruntime.h"
#include "ttrptgui.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace orv::cli {

namespace {

// QCoreApplication::applicationDirPath() needs the application that is yet to be made.
QString programFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QCoreApplication *guiApplication(int &argc, char **argv)
{
    QString runtime;
    for (const QString &path : LoadedRuntime::candidatePaths(programFolder())) {
        if (QFileInfo(path).isFile()) {
            runtime = path;
            break;
        }
    }
    if (runtime.isEmpty())
        return nullptr;
    const QString module =
        QFileInfo(runtime).absolutePath() + u'/' + QLatin1StringView(kGuiModuleFile);
    // The same file and flags as the runtime's own loading, which then finds it loaded.
    // Never closed: the application lives until the end of main().
    void *handle = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    const auto entry = reinterpret_cast<GuiApplicationEntry>(dlsym(handle, kGuiApplicationEntry));
    return entry ? entry(&argc, argv) : nullptr;
}

} // namespace

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv, bool mayPaint)
{
    if (mayPaint) {
        if (QCoreApplication *app = guiApplication(argc, argv))
            return std::unique_ptr<QCoreApplication>(app);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace orv::cli
