#pragma once

// What the runtime needs of Qt Gui, Widgets and PrintSupport: the printed destinations and
// its own windows. They live in libttrpt-gui.so beside libttrpt.so, loaded the first time
// one of them is needed, so that a run that only writes files never loads those libraries
// (their loading and relocation cost more than a small export itself).
//
// The calls are coarse on purpose (a paint target for a request, one call per dialog): what
// happens inside the painter or a dialog does not cross this seam. The engine calls the free
// functions below; they forward to the module. When it cannot be loaded, a paint target
// fails with code "R" and each dialog answers Unavailable, each with a message naming the
// module and why it could not be loaded; the caller fails the routine with that message.
//
// The types are those of painttarget.h and rtdialogs.h, both headers free of Qt Gui.

#include "designerhost.h"
#include "painttarget.h"
#include "rtdialogs.h"

#include <QString>
#include <memory>

namespace orv::engine::gui {

// The progress window of setDisplayStatus(-1) (see ProgressWindow). It may close under the
// caller (its parent went first): the calls then do nothing.
class RunProgress
{
public:
    virtual ~RunProgress() = default; // closes the window
    virtual void setProgress(qint64 rows, int pages) = 0;
    virtual bool cancelRequested() const = 0;
};

// The module's side. Changed only together with kModuleVersion.
class Module
{
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<paint::PaintTarget> makePaintTarget(const paint::PaintRequest &request,
                                                                paint::PaintStatus *status) = 0;
    // designer, when given, lets the chooser make and change reports ("New...", "Edit...").
    virtual rtdialogs::DialogResult<rtdialogs::ReportChoice>
    chooseReport(const QString &startLibrary, const QString &startReport,
                 const rtdialogs::ReportLister &lister, designer::Host *designer) = 0;
    virtual rtdialogs::DialogResult<QString> chooseDataSource(const QString &current,
                                                              const QString &baseDir) = 0;
    virtual rtdialogs::DialogResult<QString> chooseTable(const QStringList &tables,
                                                         const QString &current,
                                                         const QString &dataSourceLabel) = 0;
    virtual rtdialogs::DialogResult<QString>
    promptFilter(const QString &initial, const QStringList &fieldNames,
                 const rtdialogs::ReportIdentity &report) = 0;
    virtual rtdialogs::DialogResult<rtdialogs::DestinationChoice>
    promptDestination(const QString &outputFile, const rtdialogs::ReportIdentity &report) = 0;
    virtual void showError(const QString &title, const QString &message) = 0;
    virtual std::unique_ptr<RunProgress> openProgress(const QString &reportName,
                                                      const QString &reportTitle) = 0;
    // The report designer on library and report (see designerui.h).
    virtual rtdialogs::Outcome designReport(designer::Host &host, const QString &library,
                                            const QString &report,
                                            const designer::RenamedCallback &renamed) = 0;
};

// The module's one exported routine: its Module, or nullptr when it was built for another
// version of this interface. Both sides are built from the same tree; the number guards
// against a stale file beside a new runtime.
inline constexpr int kModuleVersion = 2;
inline constexpr char kModuleEntry[] = "orvantaGuiModule";
inline constexpr char kModuleFileName[] = "libttrpt-gui.so";
using ModuleEntry = Module *(*)(int version);

// The module, loaded on the first call (from the folder of the file that holds this code);
// nullptr with *error set when it cannot be. The answer is kept for the process.
Module *module(QString *error = nullptr);

// The engine's calls; see rtdialogs.h and painttarget.h for what each does.
std::unique_ptr<paint::PaintTarget> makePaintTarget(const paint::PaintRequest &request,
                                                    paint::PaintStatus *status);
rtdialogs::DialogResult<rtdialogs::ReportChoice> chooseReport(const QString &startLibrary,
                                                              const QString &startReport,
                                                              const rtdialogs::ReportLister &lister,
                                                              designer::Host *designer = nullptr);
rtdialogs::DialogResult<QString> chooseDataSource(const QString &current, const QString &baseDir);
rtdialogs::DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                             const QString &dataSourceLabel);
rtdialogs::DialogResult<QString> promptFilter(const QString &initial, const QStringList &fieldNames,
                                              const rtdialogs::ReportIdentity &report);
rtdialogs::DialogResult<rtdialogs::DestinationChoice>
promptDestination(const QString &outputFile, const rtdialogs::ReportIdentity &report);
// Does nothing without a widget application (the module is not loaded then).
void showError(const QString &title, const QString &message);
// nullptr without a widget application (the module is not loaded then) or without the module.
std::unique_ptr<RunProgress> openProgress(const QString &reportName, const QString &reportTitle);
// Unavailable without a widget application or without the module (*error says which).
rtdialogs::Outcome designReport(designer::Host &host, const QString &library, const QString &report,
                                const designer::RenamedCallback &renamed, QString *error);

} // namespace orv::engine::gui
