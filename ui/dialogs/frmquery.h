#pragma once

#include "itemedit.h"
#include "queryfilter.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTimer;

namespace orv {

class Prompter;
class RuntimeAccess;
struct ReportItem;

// frmQuery, "Query Settings": the usage of the current item's query, its free text or its
// rows (field, Not, operator, value), and the report's own saved query. The rules live in
// querydialoglogic; this class builds the controls and lays out the rows. OK hands the
// item's new query to the commit; OK and Cancel end with `updateIndicators`.
class FrmQuery final : public QDialog
{
    Q_OBJECT
public:
    FrmQuery(const ReportItem &item, ItemCommit commit, RuntimeAccess &access, Prompter &prompter,
             const QString &savedFilter, std::function<void()> updateIndicators,
             QWidget *parent = nullptr);

    int rowCount() const { return int(m_rows.size()) - 1; }
    // The rows as BuildQueryFilter reads them (row 1 first).
    QList<QueryRow> queryRows() const;
    int selectedRow() const { return m_selected; }

    // The routines of the dialog under their own names.
    void ShowControls();
    void AddQueryLine(bool fromAddButton = false);
    void RemoveQueryLine();
    void PositionQueryLines();
    void SelectQueryRow(int row);
    void ClearCurrentRowNumber();
    void DisplaySelectedRow();
    void DisplayValueField(int row);
    void FillFieldList(int row);
    void ClearFilterSelection();

    // Cancel: the item stays as it was.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct RowControls
    {
        QComboBox *field = nullptr;
        QComboBox *notBox = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *value = nullptr;
        std::array<QWidget *, 4> widgets() const;
    };

    void buildControls();
    int buildRowEditor(int y, int inner, int rowHeight);
    void wireControls();
    RowControls makeRow(int top);
    void loadQuery();
    int rowOf(QObject *control) const;
    int usageCode() const;
    void okClicked();
    // Runs a handler; an unexpected failure shows its description and ends the handler.
    void guarded(const std::function<void()> &handler, const QString &suffix = {},
                 const QString &title = QStringLiteral("Orvanta"));

    const ReportItem &m_item;
    ItemCommit m_commit;
    RuntimeAccess &m_access;
    Prompter &m_prompter;
    QString m_savedFilter;
    std::function<void()> m_updateIndicators;

    QComboBox *m_cboFilterUsage = nullptr;
    QPlainTextEdit *m_txtSavedFilter = nullptr;
    QLabel *m_lblUserQuery = nullptr;
    QFrame *m_picUserQuery = nullptr;
    QScrollBar *m_vscQueryLines = nullptr;
    QLabel *m_lblSelectedRow = nullptr;
    QPushButton *m_cmdAddQuery = nullptr;
    QPushButton *m_cmdRemoveQuery = nullptr;
    QCheckBox *m_chkAdvanced = nullptr;
    QPlainTextEdit *m_txtAdvancedFilter = nullptr;
    QLabel *m_lblNote = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;

    QList<RowControls> m_rows; // element 0 is the hidden template row
    int m_selected = 0;        // 0: no row selected
    int m_rowHeight = 0;
    // The Not box whose list opens unless the click becomes a double click.
    QTimer *m_notPopup = nullptr;
    QPointer<QComboBox> m_notPopupFor;
};

} // namespace orv
