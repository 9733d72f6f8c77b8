#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace orv::rtdialogs {

// An ODBC data source from the driver manager's list, a SQLite file, or a database server's
// connection URI made by "Server..." (serverdialog.h). Choosing one clears the others, so
// exactly one of the three is the answer.
class DataSourceDialog final : public QDialog
{
    Q_OBJECT

public:
    DataSourceDialog(const QStringList &dsns, const QString &current, const QString &baseDir,
                     QWidget *parent = nullptr);

    // The chosen data source text; empty when nothing is chosen.
    QString dataSource() const;

    // Whether `file` (relative to `baseDir` unless absolute) names no file: a SQLite data
    // source that does not exist opens nothing, so the dialog says so at once.
    static bool fileIsMissing(const QString &file, const QString &baseDir);

private:
    void browse();
    void chooseServer();
    void updateButtons();

    QString m_baseDir;
    QListWidget *m_dsns = nullptr;
    QLineEdit *m_file = nullptr;
    QLabel *m_missing = nullptr;
    QLineEdit *m_server = nullptr; // read-only: written by "Server...", never with a password
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace orv::rtdialogs
