/*
 * Loads the GUI module library at most once, on first need, from the folder of the binary that
 * holds this code, and forwards the engine's printing, dialog, progress and designer calls to the
 * Module it returns. module() keeps the outcome of that one load attempt in a function-local
 * static, so a failed load is never retried and every later call sees the same error. The dialog,
 * error and progress calls first check for a widget application and load nothing when there is
 * none. Otherwise a module that cannot be loaded turns into an Unavailable result, or a failing
 * paint status, whose message names the library and the load error.
 */
#include "guimodule.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace orv::engine::gui {
namespace {

// The outcome of the one load attempt: on success module is set and error is empty; on failure
// module is null and error says why.
struct Loaded
{
    Module *module = nullptr;
    QString error;
};

// The folder of the file that holds this code: libttrpt.so, or a program that links the
// engine itself (tests).
QString ownFolder()
{
    Dl_info info{};
    // dladdr on this function's own address finds the shared object containing it. A zero return
    // or no file name leaves the folder unknown, which load() reports as an error instead of
    // searching elsewhere.
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

Loaded load()
{
    const QString folder = ownFolder();
    const QString path = folder + u'/' + QLatin1StringView(kModuleFileName);
    const QString shown = QLatin1StringView(kModuleFileName);
    if (folder.isEmpty())
        return {nullptr,
                shown + QStringLiteral(" cannot be found: the runtime's folder is unknown")};
    // Never unloaded: the targets and windows it makes are used until the process ends.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntry));
    // A missing entry symbol and an entry that refuses kModuleVersion are both reported as built
    // for another version. The handle is closed because nothing from it is kept.
    Module *module = entry ? entry(kModuleVersion) : nullptr;
    if (!module) {
        dlclose(handle);
        return {nullptr,
                QStringLiteral("%1 was built for another version of the runtime").arg(path)};
    }
    return {module, {}};
}

// The message of a call the module would have served.
QString missing(const QString &what, const QString &error)
{
    return what + QStringLiteral(": ") + QLatin1StringView(kModuleFileName) +
           QStringLiteral(" (the runtime's printing and windows) cannot be loaded: ") + error;
}

// A dialog through the module. Without a widget application the module is not loaded: the
// answer is the one the dialog itself gives then (the same `what`, the same message).
template <typename T, typename Call>
rtdialogs::DialogResult<T> dialog(const QString &what, const Call &call)
{
    rtdialogs::DialogResult<T> r;
    // Starting as Unavailable lets both failure paths return after setting only the message.
    r.outcome = rtdialogs::Outcome::Unavailable;
    if (!rtdialogs::widgetsAvailable()) {
        r.message = rtdialogs::unavailableMessage(what);
        return r;
    }
    QString error;
    if (Module *m = module(&error))
        return call(*m);
    r.message = missing(what, error);
    return r;
}

} // namespace

Module *module(QString *error)
{
    // A function-local static is initialised once, and thread-safely, so load() runs on the first
    // call only. Its result, success or failure, then serves every call for the rest of the
    // process.
    static const Loaded loaded = load();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

std::unique_ptr<paint::PaintTarget> makePaintTarget(const paint::PaintRequest &request,
                                                    paint::PaintStatus *status)
{
    QString error;
    if (Module *m = module(&error))
        return m->makePaintTarget(request, status);
    // status may be null, in which case the caller learns of the failure only from the null
    // target.
    if (status)
        *status = paint::PaintStatus::failure(
            'R', missing(QStringLiteral("Printing, PDF files and the preview"), error));
    return nullptr;
}

rtdialogs::DialogResult<rtdialogs::ReportChoice> chooseReport(const QString &startLibrary,
                                                              const QString &startReport,
                                                              const rtdialogs::ReportLister &lister,
                                                              designer::Host *designer)
{
    // The lambda captures the arguments by reference. dialog() invokes it at once, and only after
    // both the widget check and the load succeed.
    return dialog<rtdialogs::ReportChoice>(QStringLiteral("The report chooser"), [&](Module &m) {
        return m.chooseReport(startLibrary, startReport, lister, designer);
    });
}

rtdialogs::DialogResult<QString> chooseDataSource(const QString &current, const QString &baseDir)
{
    return dialog<QString>(QStringLiteral("Choosing a data source"),
                           [&](Module &m) { return m.chooseDataSource(current, baseDir); });
}

rtdialogs::DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                             const QString &dataSourceLabel)
{
    return dialog<QString>(QStringLiteral("Choosing a table"), [&](Module &m) {
        return m.chooseTable(tables, current, dataSourceLabel);
    });
}

rtdialogs::DialogResult<QString> promptFilter(const QString &initial, const QStringList &fieldNames,
                                              const rtdialogs::ReportIdentity &report)
{
    return dialog<QString>(QStringLiteral("The query built at run time"),
                           [&](Module &m) { return m.promptFilter(initial, fieldNames, report); });
}

rtdialogs::DialogResult<rtdialogs::DestinationChoice>
promptDestination(const QString &outputFile, const rtdialogs::ReportIdentity &report)
{
    return dialog<rtdialogs::DestinationChoice>(
        QStringLiteral("The destination asked at run time"),
        [&](Module &m) { return m.promptDestination(outputFile, report); });
}

void showError(const QString &title, const QString &message)
{
    // There is nothing to show an error with, so a module that fails to load here is ignored and
    // its load error is dropped.
    if (!rtdialogs::widgetsAvailable())
        return;
    if (Module *m = module())
        m->showError(title, message);
}

std::unique_ptr<RunProgress> openProgress(const QString &reportName, const QString &reportTitle)
{
    if (!rtdialogs::widgetsAvailable())
        return nullptr;
    Module *m = module();
    // A null result means no progress window, and callers get the same null whether widgets are
    // missing or the module is.
    return m ? m->openProgress(reportName, reportTitle) : nullptr;
}

rtdialogs::Outcome designReport(designer::Host &host, const QString &library, const QString &report,
                                const designer::RenamedCallback &renamed, QString *error)
{
    const QString what = QStringLiteral("The report designer");
    // Repeats dialog()'s checks by hand because the result is a bare Outcome, with the message
    // returned through error.
    if (!rtdialogs::widgetsAvailable()) {
        if (error)
            *error = rtdialogs::unavailableMessage(what);
        return rtdialogs::Outcome::Unavailable;
    }
    QString loadError;
    if (Module *m = module(&loadError))
        return m->designReport(host, library, report, renamed);
    if (error)
        *error = missing(what, loadError);
    return rtdialogs::Outcome::Unavailable;
}

} // namespace orv::engine::gui
