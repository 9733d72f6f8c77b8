#pragma once

// The runtime's own dialogs, one function per question the runtime may ask while it serves
// the program. Each dialog has OK and Cancel. None opens without a widget application: the
// function then answers Unavailable at once, with a message saying why, and the caller fails
// the routine with code "C" and that message. Cancel is answered the same way (outcome
// Cancelled, code "C" for the caller).
//
// Every function is modal and returns when the dialog closes. parent may be null: the
// dialog then opens over hostWindow(), centred on it and kept above it. The progress window
// of setDisplayStatus is not modal: see ProgressWindow (progresswindow.h).

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace orv::rtdialogs {

// True when the process runs a QApplication (widgets can be shown). A QGuiApplication or a
// QCoreApplication is not enough.
bool widgetsAvailable();

enum class Outcome { Accepted, Cancelled, Unavailable };

template <typename T> struct DialogResult
{
    Outcome outcome = Outcome::Cancelled;
    T value{};
    QString message; // why nothing was chosen (Cancelled, Unavailable); empty when Accepted

    bool accepted() const { return outcome == Outcome::Accepted; }
};

// The message of a dialog that could not open; what names the dialog ("The report chooser").
QString unavailableMessage(const QString &what);

// The window the runtime's own windows open over when the caller names none: the
// application's active window, else a visible top-level window (a plain window before a
// dialog); nullptr without one or without a widget application. The runtime is called from
// the program's code, which never hands it a window, so this is how its windows find the
// program's.
QWidget *hostWindow();

// Widens a window, not yet shown, so that its title fits in the title bar (the window
// manager cuts a title longer than the window); never wider than the screen's free space.
void makeTitleFit(QWidget *window);

// chooseReport with an empty report name: a library file and one of its reports;
// startReport (when that library lists it) is selected at first, else its first report.
struct ReportChoice
{
    QString library; // the library file as chosen (absolute when picked with "...")
    QString report;  // as the lister spells it
};
// Lists the report names of a library file; on a failure an empty list with *error set (the
// dialog shows the text and keeps OK disabled).
using ReportLister = std::function<QStringList(const QString &libraryFile, QString *error)>;
// What the chooser's "New..." and "Edit..." do; a chooser without them offers neither. They
// come from the report designer, which these dialogs do not link.
struct ReportDesign
{
    // Makes a report in library (the user answers the "new report" steps and the library is
    // saved); its name, or empty: cancelled, or failed with *error saying why.
    std::function<QString(QWidget *parent, const QString &library, QString *error)> newReport;
    // Opens the designer on report of library; returns when it closes, with the name the
    // report then has (it may have been renamed).
    std::function<QString(QWidget *parent, const QString &library, const QString &report)>
        editReport;
};
DialogResult<ReportChoice> chooseReport(const QString &startLibrary, const QString &startReport,
                                        const ReportLister &lister, QWidget *parent = nullptr,
                                        const ReportDesign *design = nullptr);

// chooseDataSource: an ODBC data source name (from the driver manager's list) or a SQLite
// file. A file inside baseDir (the library's folder) comes back relative to it, so that it
// fits the data source field and moves with the library.
DialogResult<QString> chooseDataSource(const QString &current, const QString &baseDir,
                                       QWidget *parent = nullptr);

// The data source names the ODBC driver manager knows (user and system DSNs), sorted as
// it lists them; an empty list with *error set when the driver manager cannot be asked.
QStringList odbcDataSourceNames(QString *error = nullptr);

// chooseTable: one of the tables the caller read from the data source; current is selected
// when present. dataSourceLabel is shown above the list.
DialogResult<QString> chooseTable(const QStringList &tables, const QString &current,
                                  const QString &dataSourceLabel, QWidget *parent = nullptr);

// The report a run-time prompt asks about, named in its title and its text.
struct ReportIdentity
{
    QString name;    // as its library spells it
    QString library; // the library file
};

// Filter usage "?": the query typed when the report runs (may be empty: no query).
// fieldNames, when given, are offered for insertion (double-click).
DialogResult<QString> promptFilter(const QString &initial, const QStringList &fieldNames,
                                   const ReportIdentity &report, QWidget *parent = nullptr);

// Destination "?": one of the destination codes and, except for the printer, an output file.
struct DestinationChoice
{
    char destination = 'P';
    QString outputFile;
};
DialogResult<DestinationChoice> promptDestination(const QString &outputFile,
                                                  const ReportIdentity &report,
                                                  QWidget *parent = nullptr);

// setDisplayErrors(-1): the runtime shows its own error message (a critical message box with
// an OK button). Does nothing without a widget application.
void showError(const QString &title, const QString &message, QWidget *parent = nullptr);

} // namespace orv::rtdialogs
