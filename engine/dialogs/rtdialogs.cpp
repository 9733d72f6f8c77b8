#include "rtdialogs.h"

#include "datasourcedialog.h"
#include "destinationpromptdialog.h"
#include "filterpromptdialog.h"
#include "reportchooserdialog.h"
#include "tablechooserdialog.h"

#include <QApplication>
#include <QMessageBox>
#include <sql.h>
#include <sqlext.h>

namespace orv::rtdialogs {

namespace {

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

template <typename T> DialogResult<T> accepted(T value)
{
    DialogResult<T> r;
    r.outcome = Outcome::Accepted;
    r.value = std::move(value);
    return r;
}

} // namespace

bool widgetsAvailable()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QString unavailableMessage(const QString &what)
{
    return what + QStringLiteral(" needs a window, and this program runs without one (no widget "
                                 "application); nothing was asked.");
}

DialogResult<ReportChoice> chooseReport(const QString &startLibrary, const ReportLister &lister,
                                        QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<ReportChoice>(QStringLiteral("Choosing a report"));
    ReportChooserDialog dialog(startLibrary, lister, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.report().isEmpty())
        return cancelled<ReportChoice>();
    return accepted(ReportChoice{dialog.library(), dialog.report()});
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
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // SQL_MAX_DSN_LENGTH is 32; the buffers are larger so a long name is never cut.
    SQLCHAR name[256];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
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
    DataSourceDialog dialog(odbcDataSourceNames(), current, baseDir, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.dataSource().isEmpty())
        return cancelled<QString>();
    return accepted(dialog.dataSource());
}

DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                  const QString &dataSourceLabel, QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<QString>(QStringLiteral("Choosing a table"));
    TableChooserDialog dialog(tables, current, dataSourceLabel, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.table().isEmpty())
        return cancelled<QString>();
    return accepted(dialog.table());
}

DialogResult<QString> promptFilter(const QString &initial, const QStringList &fieldNames,
                                   QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<QString>(QStringLiteral("The query built at run time"));
    FilterPromptDialog dialog(initial, fieldNames, parent);
    if (dialog.exec() != QDialog::Accepted)
        return cancelled<QString>();
    return accepted(dialog.filter());
}

DialogResult<DestinationChoice> promptDestination(const QString &outputFile, QWidget *parent)
{
    if (!widgetsAvailable())
        return unavailable<DestinationChoice>(QStringLiteral("The destination asked at run time"));
    DestinationPromptDialog dialog(outputFile, parent);
    if (dialog.exec() != QDialog::Accepted)
        return cancelled<DestinationChoice>();
    return accepted(DestinationChoice{dialog.destination(), dialog.outputFile()});
}

void showError(const QString &title, const QString &message, QWidget *parent)
{
    if (!widgetsAvailable())
        return;
    QMessageBox::critical(parent, title, message, QMessageBox::Ok);
}

} // namespace orv::rtdialogs
