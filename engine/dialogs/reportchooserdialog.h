#pragma once

#include "rtdialogs.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv::rtdialogs {

// A library file (typed, or picked with "...") and the list of its reports. OK needs a
// report selected; a double-click on a report accepts it. The list starts at startReport
// while the start library is shown, at the first report otherwise. Given a design, it also
// offers "New..." (a report made in the library, then selected) and "Edit..." (the
// designer on the selected report, then the list read again).
class ReportChooserDialog final : public QDialog
{
    Q_OBJECT

public:
    ReportChooserDialog(const QString &startLibrary, const QString &startReport,
                        ReportLister lister, QWidget *parent = nullptr, ReportDesign design = {});

    QString library() const;
    QString report() const;

    // Lists the reports of the library in the file box (also after it is edited).
    void reload();

private:
    void browse();
    void updateButtons();
    void newReport();
    void editReport();
    // Reads the list again and selects name (letter case ignored) when it is there.
    void reloadAt(const QString &name);

    ReportLister m_lister;
    ReportDesign m_design;
    QString m_startLibrary;
    QString m_startReport;
    QLineEdit *m_library = nullptr;
    QListWidget *m_reports = nullptr;
    QLabel *m_error = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_edit = nullptr;
};

} // namespace orv::rtdialogs
