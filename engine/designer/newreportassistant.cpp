// The "new report" assistant: one page per step of NewReportSteps, which holds the answers
// and the rules; the pages only show them and pass on what the user picks.
#include "designerui.h"
#include "newreportsteps.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::engine::designer {
namespace {

using Step = NewReportSteps::Step;

struct TotalName
{
    Total total;
    const char *text;
};
// Each box keeps the enum as int item data: take() reads it back with currentData().toInt(), and
// showStep() picks the entry whose data matches totalOf(field), so a field without a total shows
// "(none)".
constexpr TotalName kTotals[] = {{Total::None, "(none)"}, {Total::Sum, "Sum"},
                                 {Total::Count, "Count"}, {Total::Avg, "Average"},
                                 {Total::Min, "Minimum"}, {Total::Max, "Maximum"}};

// Indexed by int(Step) for the heading, so its order has to follow the Step enum and the order in
// which the constructor adds the pages.
const char *const kStepTitles[NewReportSteps::kStepCount] = {
    "Where are the data?",
    "Which table does the report list?",
    "Which fields, in what order?",
    "Group the rows by a field?",
    "Totals at the end of each group and of the report?",
    "Title and name"};

// The window of NewReportSteps. On every move it first copies the open page into m_steps with
// take(), then lets m_steps decide, then rebuilds the page of the resulting step with showStep().
// m_report is set only by a successful finish.
class NewReportAssistant final : public QDialog
{
public:
    NewReportAssistant(Host &host, QWidget *parent);

    // Empty until finish() gets a report; runNewReportAssistant reads it only after the dialog was
    // accepted.
    std::optional<ReportDefinition> report() const { return m_report; }

private:
    QWidget *dataSourcePage();
    QWidget *tablePage();
    QWidget *fieldsPage();
    QWidget *groupPage();
    QWidget *totalsPage();
    QWidget *titlePage();

    void browse();
    void moveField(int by);
    // The widgets' answers into the steps, and the steps' state into the widgets.
    void take();
    void showStep(Step step);
    void next();
    void back();
    void finish();

    Host &m_host;
    NewReportSteps m_steps;
    std::optional<ReportDefinition> m_report;
    QLabel *m_heading = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QLineEdit *m_dataSource = nullptr;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_password = nullptr;
    QListWidget *m_tables = nullptr;
    QListWidget *m_fields = nullptr;
    QComboBox *m_group = nullptr;
    QTableWidget *m_totals = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_name = nullptr;
};

// The pages are added in Step order because showStep() selects a page by int(step).
NewReportAssistant::NewReportAssistant(Host &host, QWidget *parent)
    : QDialog(parent), m_host(host), m_steps(host)
{
    setObjectName(QStringLiteral("frmNewReport"));
    setWindowTitle(QStringLiteral("New Report"));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblStep"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(dataSourcePage());
    m_pages->addWidget(tablePage());
    m_pages->addWidget(fieldsPage());
    m_pages->addWidget(groupPage());
    m_pages->addWidget(totalsPage());
    m_pages->addWidget(titlePage());
    // Shows m_steps.error(): cleared by each successful move, set by a refused next() or a failed
    // finish().
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00020"));

    m_back = new QPushButton(QStringLiteral("< &Back"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_next = new QPushButton(QStringLiteral("&Next >"), this);
    m_next->setObjectName(QStringLiteral("cmdNext"));
    m_finish = new QPushButton(QStringLiteral("&Finish"), this);
    m_finish->setObjectName(QStringLiteral("cmdFinish"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    // Cancel calls no take(), so the answers on the open page never reach m_steps, and the caller
    // gets no report.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
    // Besides choosing the page, showStep() sets the heading, the buttons and the default button,
    // so the dialog's first look comes from it too.
    showStep(Step::DataSource);
}

QWidget *NewReportAssistant::dataSourcePage()
{
    auto *page = new QWidget(this);
    m_dataSource = new QLineEdit(page);
    m_dataSource->setObjectName(QStringLiteral("txtDataSource"));
    m_dataSource->setPlaceholderText(
        QStringLiteral("demo.sqlite, an ODBC name or postgresql://..."));
    auto *file = new QPushButton(QStringLiteral("&File..."), page);
    file->setObjectName(QStringLiteral("cmdFile"));
    m_userName = new QLineEdit(page);
    m_userName->setObjectName(QStringLiteral("txtUserName"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    // The password is only masked here; take() passes it to the steps as part of the login.
    m_password->setEchoMode(QLineEdit::Password);
    auto *source = new QHBoxLayout;
    source->addWidget(m_dataSource, 1);
    source->addWidget(file);
    auto *form = new QFormLayout(page);
    auto *sourceLabel = new QLabel(QStringLiteral("&Data source"), page);
    sourceLabel->setBuddy(m_dataSource);
    form->addRow(sourceLabel, source);
    auto *hint = new QLabel(QStringLiteral("A SQLite file, an ODBC data source name, or a server "
                                           "address. The login is used only while you work "
                                           "here; it is not stored in the library."),
                            page);
    hint->setWordWrap(true);
    form->addRow(hint);
    form->addRow(QStringLiteral("&User name"), m_userName);
    form->addRow(QStringLiteral("&Password"), m_password);
    connect(file, &QPushButton::clicked, this, [this] { browse(); });
    // Return in the data source box acts as Next.
    connect(m_dataSource, &QLineEdit::returnPressed, this, [this] { next(); });
    return page;
}

QWidget *NewReportAssistant::tablePage()
{
    auto *page = new QWidget(this);
    m_tables = new QListWidget(page);
    m_tables->setObjectName(QStringLiteral("lstTables"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tables);
    // A double-click acts as Next, which takes the list's current item as the table.
    connect(m_tables, &QListWidget::itemDoubleClicked, this, [this] { next(); });
    return page;
}

// The list's top-to-bottom order is the field order, since take() collects the checked items in
// that order.
QWidget *NewReportAssistant::fieldsPage()
{
    auto *page = new QWidget(this);
    m_fields = new QListWidget(page);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    auto *up = new QPushButton(QStringLiteral("&Up"), page);
    up->setObjectName(QStringLiteral("cmdUp"));
    auto *down = new QPushButton(QStringLiteral("&Down"), page);
    down->setObjectName(QStringLiteral("cmdDown"));
    auto *side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fields, 1);
    layout->addLayout(side);
    connect(up, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveField(1); });
    return page;
}

QWidget *NewReportAssistant::groupPage()
{
    auto *page = new QWidget(this);
    m_group = new QComboBox(page);
    m_group->setObjectName(QStringLiteral("cboGroup"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("&Group by"), m_group);
    return page;
}

// The table widget is the page itself: showStep() adds one row per chosen field with a combo box
// in column 1, and cells cannot be edited, so totals change only through the boxes.
QWidget *NewReportAssistant::totalsPage()
{
    m_totals = new QTableWidget(0, 2, this);
    m_totals->setObjectName(QStringLiteral("tblTotals"));
    m_totals->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Total")});
    m_totals->horizontalHeader()->setStretchLastSection(true);
    m_totals->verticalHeader()->hide();
    m_totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return m_totals;
}

QWidget *NewReportAssistant::titlePage()
{
    auto *page = new QWidget(this);
    m_title = new QLineEdit(page);
    m_title->setObjectName(QStringLiteral("txtTitle"));
    m_title->setPlaceholderText(QStringLiteral("the report's name"));
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("txtName"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("&Title"), m_title);
    form->addRow(QStringLiteral("Report &name"), m_name);
    return page;
}

void NewReportAssistant::browse()
{
    // The file dialog opens in the folder of the library's file.
    const QString folder = QFileInfo(m_host.path()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("SQLite Database"), folder,
        QStringLiteral("SQLite databases (*.sqlite *.sqlite3 *.db);;All files (*)"));
    if (chosen.isEmpty())
        return;
    // A file beside the library is named relative to it, so that it moves with the library.
    const QString relative = QDir(folder).relativeFilePath(chosen);
    // With the library at /data/lib.toml, /data/sales.sqlite becomes "sales.sqlite", while
    // /other/x.db gives "../other/x.db", which starts with "..", so the full path is kept; a
    // library with no path always gets the full path.
    m_dataSource->setText(m_host.path().isEmpty() || relative.startsWith(u"..") ? chosen
                                                                                : relative);
}

// Moves only the widget's row, by -1 (up) or +1 (down); the steps learn the new order at the next
// take(). At the ends nothing moves: with three rows, moving the last one down gives to == count
// and returns.
void NewReportAssistant::moveField(int by)
{
    const int row = m_fields->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_fields->count())
        return;
    // The item is moved as an object, so its check state goes with it.
    m_fields->insertItem(to, m_fields->takeItem(row));
    m_fields->setCurrentRow(to);
}

// Only the open step's page is read; called before every move, so the answers on the page being
// left reach m_steps.
void NewReportAssistant::take()
{
    switch (m_steps.step()) {
    case Step::DataSource:
        m_steps.setDataSource(m_dataSource->text());
        m_steps.setLogin({m_userName->text(), m_password->text()});
        break;
    case Step::Table:
        // With no current item, the earlier table answer stays.
        if (const QListWidgetItem *item = m_tables->currentItem())
            m_steps.setTable(item->text());
        break;
    case Step::Fields: {
        // Unchecked items are left out; setFields() then drops names that are not columns, and
        // repeats.
        QStringList fields;
        for (int i = 0; i < m_fields->count(); ++i) {
            if (m_fields->item(i)->checkState() == Qt::Checked)
                fields << m_fields->item(i)->text();
        }
        m_steps.setFields(fields);
        break;
    }
    case Step::Groups:
        // Index 0 is the "(no groups)" entry that showStep() puts first; it is stored as an empty
        // group.
        m_steps.setGroup(m_group->currentIndex() > 0 ? m_group->currentText() : QString());
        break;
    case Step::Totals:
        for (int row = 0; row < m_totals->rowCount(); ++row) {
            // Column 1 of each row always holds the QComboBox that showStep() placed there, and
            // column 0 holds the field's name.
            const auto *box = static_cast<QComboBox *>(m_totals->cellWidget(row, 1));
            m_steps.setTotal(m_totals->item(row, 0)->text(), Total(box->currentData().toInt()));
        }
        break;
    case Step::Title:
        m_steps.setTitle(m_title->text());
        m_steps.setName(m_name->text());
        break;
    }
}

void NewReportAssistant::showStep(Step step)
{
    switch (step) {
    case Step::DataSource:
        m_dataSource->setFocus();
        break;
    case Step::Table: {
        // The list is rebuilt from the steps' tables, and the earlier choice is found in any case
        // (MatchFixedString); otherwise the first table is selected. next() refuses a source with
        // no tables, so row 0 exists.
        m_tables->clear();
        m_tables->addItems(m_steps.tables());
        const auto found = m_tables->findItems(m_steps.table(), Qt::MatchFixedString);
        m_tables->setCurrentRow(found.isEmpty() ? 0 : m_tables->row(found.first()));
        m_tables->setFocus();
        break;
    }
    case Step::Fields: {
        // The chosen fields in their order, then the rest of the table's columns.
        m_fields->clear();
        // The chosen fields in their order, then the rest of the columns: with columns A,B,C and
        // fields C,A the list is C (checked), A (checked), B (unchecked).
        QStringList order = m_steps.fields();
        for (const QString &column : m_steps.columns()) {
            if (!order.contains(column, Qt::CaseInsensitive))
                order << column;
        }
        for (const QString &field : order) {
            auto *item = new QListWidgetItem(field, m_fields);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_steps.fields().contains(field, Qt::CaseInsensitive)
                                    ? Qt::Checked
                                    : Qt::Unchecked);
        }
        m_fields->setCurrentRow(0);
        m_fields->setFocus();
        break;
    }
    // "(no groups)" comes first, so the columns start at index 1, and a group that is not found
    // falls back to index 0.
    case Step::Groups: {
        m_group->clear();
        m_group->addItem(QStringLiteral("(no groups)"));
        m_group->addItems(m_steps.columns());
        const int at = m_group->findText(m_steps.group(), Qt::MatchFixedString);
        m_group->setCurrentIndex(m_steps.group().isEmpty() || at < 0 ? 0 : at);
        m_group->setFocus();
        break;
    }
    case Step::Totals:
        // Rows are rebuilt for the chosen fields only; the totals of fields no longer chosen were
        // already dropped by setFields().
        m_totals->setRowCount(0);
        for (const QString &field : m_steps.fields()) {
            const int row = m_totals->rowCount();
            m_totals->insertRow(row);
            m_totals->setItem(row, 0, new QTableWidgetItem(field));
            auto *box = new QComboBox(m_totals);
            for (const TotalName &t : kTotals)
                box->addItem(QLatin1String(t.text), int(t.total));
            // findData matches the stored int, so Total::None selects "(none)" at index 0.
            box->setCurrentIndex(box->findData(int(m_steps.totalOf(field))));
            m_totals->setCellWidget(row, 1, box);
        }
        m_totals->resizeColumnToContents(0);
        break;
    case Step::Title:
        m_title->setText(m_steps.title());
        m_name->setText(m_steps.name());
        m_title->setFocus();
        break;
    }
    m_pages->setCurrentIndex(int(step));
    // Example: Step::Groups has index 3, so the heading reads "Step 4 of 6: Group the rows by a
    // field?".
    m_heading->setText(QStringLiteral("Step %1 of %2: %3")
                           .arg(int(step) + 1)
                           .arg(NewReportSteps::kStepCount)
                           .arg(QLatin1String(kStepTitles[int(step)])));
    m_error->setText(m_steps.error());
    m_back->setEnabled(step != Step::DataSource);
    // Next and Finish take each other's place on the last step, and the visible one becomes the
    // default button for Return.
    m_next->setVisible(step != Step::Title);
    m_finish->setVisible(step == Step::Title);
    (step == Step::Title ? m_finish : m_next)->setDefault(true);
}

// The wait cursor covers m_steps.next(), which may ask the host for tables or columns. On a
// refusal the page stays and only the error text changes.
void NewReportAssistant::next()
{
    take();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool moved = m_steps.next();
    QApplication::restoreOverrideCursor();
    if (moved)
        showStep(m_steps.step());
    else
        m_error->setText(m_steps.error());
}

// take() first, so what was typed on this page is there again when the user comes forward.
void NewReportAssistant::back()
{
    take();
    m_steps.back();
    showStep(m_steps.step());
}

// On a failure the steps have moved step() to the step the fault belongs to; showStep() switches
// to that page and shows the error.
void NewReportAssistant::finish()
{
    take();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_report = m_steps.finish();
    QApplication::restoreOverrideCursor();
    if (m_report) {
        accept();
        return;
    }
    // The fault's step, with its message.
    showStep(m_steps.step());
}

} // namespace

// No report when widgets are not available or the dialog is cancelled; without a parent, the host
// window is used as the dialog's parent.
std::optional<ReportDefinition> runNewReportAssistant(QWidget *parent, Host &host)
{
    if (!rtdialogs::widgetsAvailable())
        return std::nullopt;
    NewReportAssistant assistant(host, parent ? parent : rtdialogs::hostWindow());
    if (assistant.exec() != QDialog::Accepted)
        return std::nullopt;
    return assistant.report();
}

} // namespace orv::engine::designer
