// libttrpt-gui.so: the runtime's printed destinations and windows behind the Module of
// guimodule.h. Built with the painter and the dialogs; exports orvantaGuiModule, and
// orvantaGuiApplication for the runner (ttrptgui.h).
#include "designerui.h"
#include "guimodule.h"
#include "painttarget.h"
#include "progresswindow.h"
#include "reportchooserdesign.h"
#include "rtdialogs.h"
#include "ttrptgui.h"

#include <QGuiApplication>
#include <QPointer>
#include <type_traits>

namespace orv::engine::gui {
namespace {

// Adapts a ProgressWindow to RunProgress. It holds the window through a QPointer, so a window that
// its parent deleted reads as null instead of dangling.
class ProgressWindowProgress final : public RunProgress
{
public:
    // The unique_ptr gives up ownership to a QPointer, which does not own; the destructor
    // therefore deletes the window by hand, and deleting a null pointer there does nothing.
    explicit ProgressWindowProgress(std::unique_ptr<rtdialogs::ProgressWindow> window)
        : m_window(window.release())
    {
    }
    // A parent (the program's window) may have deleted the window already.
    ~ProgressWindowProgress() override { delete m_window.data(); }
    // A copy or move would leave two objects that both delete the same window.
    Q_DISABLE_COPY_MOVE(ProgressWindowProgress)

    void setProgress(qint64 rows, int pages) override
    {
        // After the window is destroyed m_window is null, so late progress updates are dropped.
        if (m_window)
            m_window->setProgress(rows, pages);
    }
    // A window that is already gone reads as no request to cancel.
    bool cancelRequested() const override { return m_window && m_window->cancelRequested(); }

private:
    QPointer<rtdialogs::ProgressWindow> m_window;
};

// Implements Module by passing each call straight to the painter, dialog and designer functions
// linked into this library. It keeps no state of its own.
class GuiModule final : public Module
{
public:
    std::unique_ptr<paint::PaintTarget> makePaintTarget(const paint::PaintRequest &request,
                                                        paint::PaintStatus *status) override
    {
        return paint::makePaintTarget(request, status);
    }
    rtdialogs::DialogResult<rtdialogs::ReportChoice>
    chooseReport(const QString &startLibrary, const QString &startReport,
                 const rtdialogs::ReportLister &lister, designer::Host *designer) override
    {
        // Without a designer host the chooser is given no design actions. With one, the design
        // built from the host is a local passed by address, so it lives only as long as this call.
        if (!designer)
            return rtdialogs::chooseReport(startLibrary, startReport, lister);
        const rtdialogs::ReportDesign design = designer::chooserDesign(*designer);
        return rtdialogs::chooseReport(startLibrary, startReport, lister, nullptr, &design);
    }
    rtdialogs::DialogResult<QString> chooseDataSource(const QString &current,
                                                      const QString &baseDir) override
    {
        return rtdialogs::chooseDataSource(current, baseDir);
    }
    rtdialogs::DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                                 const QString &dataSourceLabel) override
    {
        return rtdialogs::chooseTable(tables, current, dataSourceLabel);
    }
    rtdialogs::DialogResult<QString> promptFilter(const QString &initial,
                                                  const QStringList &fieldNames,
                                                  const rtdialogs::ReportIdentity &report) override
    {
        return rtdialogs::promptFilter(initial, fieldNames, report);
    }
    rtdialogs::DialogResult<rtdialogs::DestinationChoice>
    promptDestination(const QString &outputFile, const rtdialogs::ReportIdentity &report) override
    {
        return rtdialogs::promptDestination(outputFile, report);
    }
    void showError(const QString &title, const QString &message) override
    {
        rtdialogs::showError(title, message);
    }
    std::unique_ptr<RunProgress> openProgress(const QString &reportName,
                                              const QString &reportTitle) override
    {
        auto window = rtdialogs::ProgressWindow::open(reportName, reportTitle);
        // When ProgressWindow::open gives no window, the run proceeds without progress reporting.
        if (!window)
            return nullptr;
        return std::make_unique<ProgressWindowProgress>(std::move(window));
    }
    rtdialogs::Outcome designReport(designer::Host &host, const QString &library,
                                    const QString &report,
                                    const designer::RenamedCallback &renamed) override
    {
        return designer::runDesigner(nullptr, host, library, report, renamed);
    }
};

} // namespace
} // namespace orv::engine::gui

extern "C" __attribute__((visibility("default"))) orv::engine::gui::Module *
orvantaGuiModule(int version)
{
    // The one GuiModule is a function-local static: every caller asking for the right version gets
    // the same object, alive until the process ends. Any other version gets nullptr, which the
    // loader reports as a module built for another version.
    static orv::engine::gui::GuiModule module;
    return version == orv::engine::gui::kModuleVersion ? &module : nullptr;
}

extern "C" __attribute__((visibility("default"))) QCoreApplication *
orvantaGuiApplication(int *argc, char **argv)
{
    // The caller owns the returned application. argc is passed by pointer because QGuiApplication
    // keeps a reference to it, so it must outlive the application.
    return new QGuiApplication(*argc, argv);
}
// Fails the build if this function's type ever differs from GuiApplicationEntry.
static_assert(std::is_same_v<decltype(&orvantaGuiApplication), orv::GuiApplicationEntry>);
