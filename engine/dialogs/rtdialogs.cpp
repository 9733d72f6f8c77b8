/*
 * Implements the runtime's modal prompts as thin wrappers. Each one checks for a widget
 * application, builds its dialog on the heap over the caller's parent or hostWindow(), runs it
 * through runModal and turns the answer into a DialogResult. The three result helpers fill outcome
 * and message the same way for every prompt, so callers can treat each prompt's Cancelled and
 * Unavailable alike. hostWindow picks the window the prompts open over, makeTitleFit widens a
 * dialog to fit its title, and odbcDataSourceNames reads the driver manager's list for the data
 * source chooser.
 */
#include "rtdialogs.h"

#include "datasourcedialog.h"
#include "destinationpromptdialog.h"
#include "filterpromptdialog.h"
#include "reportchooserdialog.h"
#include "tablechooserdialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <optional>
#include <sql.h>
#include <sqlext.h>

namespace orv::rtdialogs {

namespace {

// what names the prompt and opens the message that unavailableMessage builds.
template <typename T> DialogResult<T> unavailable(const QString &what)
{
    DialogResult<T> r;
    r.outcome = Outcome::Unavailable;
    r.message = unavailableMessage(what);
    return r;
}

template <typename T> DialogResult<T> cancelled()
{
    DialogResult<T> r;
    r.outcome = Outcome::Cancelled;
    r.message = QStringLiteral("Cancelled by the user.");
    return r;
}

// Only this helper sets a value; the other two leave it default-constructed.
template <typename T> DialogResult<T> accepted(T value)
{
    DialogResult<T> r;
    r.outcome = Outcome::Accepted;
    r.value = std::move(value);
    return r;
}

// Runs a dialog made on the heap over its parent and reads the answer from it; nullopt when
// it was not accepted. A parent window destroyed while the dialog is open takes the dialog
// with it (a dialog on the stack would then be deleted twice); that answers Cancel.
template <typename Dialog, typename Read>
auto runModal(Dialog *dialog, Read read) -> std::optional<decltype(read(*dialog))>
{
    // Taken before exec: if the parent is deleted inside the event loop, the dialog goes with it
    // and alive turns null, so the pointer is never used again.
    const QPointer<Dialog> alive(dialog);
    const int code = dialog->exec();
    if (!alive)
        return std::nullopt;
    // Owned only once exec returns with the dialog alive, so it is deleted exactly once on each
    // remaining path, accepted or not.
    const std::unique_ptr<Dialog> owner(dialog);
    if (code != QDialog::Accepted)
        return std::nullopt;
    // read runs while the dialog still exists; its value is copied into the result before owner
    // deletes the dialog.
    return read(*dialog);
}

QWidget *parentOrHost(QWidget *parent)
{
    return parent ? parent : hostWindow();
}

} // namespace

QWidget *hostWindow()
{
    if (!widgetsAvailable())
        return nullptr;
    // The active window wins even when it is a dialog, so a prompt raised from a dialog opens over
    // that dialog.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *dialog = nullptr;
    // Hidden and minimized windows are skipped; a plain window returns at once, and the first
    // dialog seen is only kept as a fallback for when no plain window is visible.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        if (w->windowType() == Qt::Window)
            return w;
        if (w->windowType() == Qt::Dialog && !dialog)
            dialog = w;
    }
    return dialog;
}

void makeTitleFit(QWidget *window)
{
    // The window manager draws the title in a font of its own, often bold, beside an icon and
    // three buttons: the application's bold font and a fixed allowance stand in for them.
    constexpr int kTitleBarAllowance = 140;
    QFont font = window->font();
    font.setBold(true);
    // Example: a title 300 pixels wide in bold asks for 440; with 1920 free pixels the cap is
    // 1728, so 440 stands.
    int wanted = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarAllowance;
    const QWidget *over = window->parentWidget();
    // The parent's screen is used when there is a parent, otherwise the primary screen; with
    // neither, the width is not capped.
    if (const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    const QSize hint = window->sizeHint();
    // Only widens: a window whose hint already reaches wanted keeps its size, and the new height
    // is at least the minimum hint's.
    if (hint.width() < wanted)
        window->resize(wanted, std::max(hint.height(), window->minimumSizeHint().height()));
}

DialogResult<ReportChoice> chooseReport(const QString &startLibrary, const QString &startReport,
                                        const ReportLister &lister, QWidget *parent,
                                        const ReportDesign *design)
{
    if (!widgetsAvailable())
        return unavailable<ReportChoice>(QStringLiteral("Choosing a report"));
    // The dialog gets its own copy of the design, or an empty one, which shows no New and Edit
    // buttons.
    const auto choice =
        runModal(new ReportChooserDialog(startLibrary, startReport, lister, parentOrHost(parent),
                                         design ? *design : ReportDesign()),
                 [](const ReportChooserDialog &d) {
                     return ReportChoice{d.library(), d.report()};
                 });
    // Any close other than OK, and OK with an empty report name, are answered as Cancelled.
    if (!choice || choice->report.isEmpty())
        return cancelled<ReportChoice>();
    return accepted(*choice);
}

QStringList odbcDataSourceNames(QString *error)
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        if (error)
            *error = QStringLiteral("The ODBC driver manager cannot be reached.");
        return names;
    }
    // ODBC 3 behaviour is declared on the environment before it is used to list data sources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // SQL_MAX_DSN_LENGTH is 32; the buffers are larger so a long name is never cut.
    SQLCHAR name[256];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST starts the list; the loop ends at the first call that does not succeed
    // (SQL_NO_DATA after the last name), keeping the names read so far.
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                        description, SQLSMALLINT(sizeof description),
                                        &descriptionLength))) {
        const QString dsn = QString::fromUtf8(reinterpret_cast<const char *>(name));
        if (!names.contains(dsn, Qt::CaseInsensitive)) // a user DSN hides a system one
            names << dsn;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

DialogResult<QString> chooseDataSource(const QString &current, const QString &baseDir,
                                       QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<QString>(QStringLiteral("Choosing a data source"));
    // The names are read each time the chooser opens; the error text is not asked for, so an
    // unreachable driver manager just gives an empty list.
    const auto choice = runModal(
        new DataSourceDialog(odbcDataSourceNames(), current, baseDir, parentOrHost(parent)),
        [](const DataSourceDialog &d) { return d.dataSource(); });
    if (!choice || choice->isEmpty())
        return cancelled<QString>();
    return accepted(*choice);
}

DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                  const QString &dataSourceLabel, QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<QString>(QStringLiteral("Choosing a table"));
    const auto choice =
        runModal(new TableChooserDialog(tables, current, dataSourceLabel, parentOrHost(parent)),
                 [](const TableChooserDialog &d) { return d.table(); });
    // An empty table name counts as Cancelled, like an empty data source above.
    if (!choice || choice->isEmpty())
        return cancelled<QString>();
    return accepted(*choice);
}

DialogResult<QString> promptFilter(const QString &initial, const QStringList &fieldNames,
                                   const ReportIdentity &report, QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<QString>(QStringLiteral("The query built at run time"));
    const auto typed =
        runModal(new FilterPromptDialog(initial, fieldNames, report, parentOrHost(parent)),
                 [](const FilterPromptDialog &d) { return d.filter(); });
    // Unlike the choosers, an accepted empty filter stays Accepted, because an empty query means
    // no query.
    if (!typed)
        return cancelled<QString>();
    return accepted(*typed);
}

DialogResult<DestinationChoice> promptDestination(const QString &outputFile,
                                                  const ReportIdentity &report, QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<DestinationChoice>(QStringLiteral("The destination asked at run time"));
    const auto choice =
        runModal(new DestinationPromptDialog(outputFile, report, parentOrHost(parent)),
                 [](const DestinationPromptDialog &d) {
                     return DestinationChoice{d.destination(), d.outputFile()};
                 });
    // The destination code and file are passed on as the dialog gives them, with no further check
    // here.
    if (!choice)
        return cancelled<DestinationChoice>();
    return accepted(*choice);
}

void showError(const QString &title, const QString &message, QWidget *parent)
{
    if (!widgetsAvailable())
        return;
    // On the heap for the reason runModal gives.
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, message,
                                                      QMessageBox::Ok, parentOrHost(parent));
    box->exec();
    // If the parent destroyed the box during exec, the QPointer is null and the delete does
    // nothing.
    delete box.data();
}

} // namespace orv::rtdialogs
