#pragma once

#include "rtdialogs.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace orv::rtdialogs {

// A library file (typed, or picked with "...") and the list of its reports. OK needs a
// report selected; a double-click on a report accepts it. The list starts at startReport
// while the start library is shown, at the first report otherwise.
class ReportChooserDialog final : public QDialog
{
    Q_OBJECT

public:
    ReportChooserDialog(const QString &startLibrary, const QString &startReport,
                        ReportLister lister, QWidget *parent = nullptr);

    QString library() const;
    QString report() const;

    // Lists the reports of the library in the file box (also after it is edited).
    void reload();

private:
    void browse();
    void updateButtons();

    ReportLister m_lister;
    QString m_startLibrary;
    QString m_startReport;
    QLineEdit *m_library = nullptr;
    QListWidget *m_reports = nullptr;
    QLabel *m_error = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace orv::rtdialogs
