/*
 * Edits one report definition in six tabs and routes every user change through DesignerLogic. Each
 * control's signal builds a change to the draft ReportDefinition and passes it to edit(). edit()
 * hands the change to the logic with the setting it touches, a row index and an optional typing
 * key, then shows the faults the logic reports and emits edited. load() fills every control from
 * the logic's draft with m_loading set, so the signals it fires become no edits. It then reads the
 * table and field lists from the data source. Row tables hold string lists, and helpers convert
 * them to and from definitions.
 */
#include "reporteditor.h"

#include "rowtable.h"
#include "rtdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace orv::engine::designer {

namespace {

// The order follows the numbering of Align and Total, since columnRows and columnsOf convert
// between them by position.
const QStringList kAligns{QStringLiteral("Auto"), QStringLiteral("Left"), QStringLiteral("Center"),
                          QStringLiteral("Right")};
const QStringList kTotals{QStringLiteral("None"), QStringLiteral("Sum"), QStringLiteral("Count"),
                          QStringLiteral("Avg"),  QStringLiteral("Min"), QStringLiteral("Max")};
// Index 1 means an inner join; both load and the joins handler rely on it.
const QStringList kJoinTypes{QStringLiteral("Left"), QStringLiteral("Inner")};
// Index 0 stands for an empty paper, which pageTab stores and load maps back.
const QStringList kPapers{QStringLiteral("(from the locale)"), QStringLiteral("A4"),
                          QStringLiteral("Letter"), QStringLiteral("Legal")};

// The controls that change the report key by key: their consecutive edits are one undo step.
enum Typed : int { kTitle = 1, kSubtitle, kFilter, kMargin, kLinesPerPage };

// Hidden until showFault gives it a message.
QLabel *faultLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: #b00020"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The label hides again when the setting has no fault.
void showFault(QLabel *label, const std::optional<Fault> &fault)
{
    label->setText(fault ? fault->message : QString());
    label->setVisible(fault.has_value());
}

// A form's label for a row that is a layout (the form gives buddies to widgets only).
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

QString flag(bool on)
{
    // Check cells in the row tables hold "1" for on and empty for off, and they are read back with
    // !isEmpty().
    return on ? QStringLiteral("1") : QString();
}

// A width typed as text: empty is 0 (from the heading), anything not a number -1, which
// the library refuses with its own words.
int widthOf(const QString &text)
{
    // " 12 " gives 12, "" gives 0 and "12mm" gives -1; a signed number such as "-5" passes through
    // unchanged.
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
    return ok ? width : -1;
}

// "AMT DESC" -> ("AMT", true).
std::pair<QString, bool> splitSortTerm(const QString &term)
{
    const QString t = term.trimmed();
    // blank > 0 needs some text before the space. "amt asc" gives ("amt", false), while "A B",
    // whose last word is neither order, is kept whole with false.
    const qsizetype blank = t.lastIndexOf(u' ');
    if (blank > 0) {
        const QString order = t.mid(blank + 1).toUpper();
        if (order == QStringLiteral("DESC") || order == QStringLiteral("ASC"))
            return {t.left(blank).trimmed(), order == QStringLiteral("DESC")};
    }
    return {t, false};
}

QList<QStringList> columnRows(const QList<ColumnDefinition> &columns)
{
    QList<QStringList> rows;
    for (const ColumnDefinition &c : columns)
        rows.append({c.field, c.name, c.heading, c.width ? QString::number(c.width) : QString(),
                     kAligns.value(int(c.align)), kTotals.value(int(c.total)), c.format,
                     c.emptyText});
    return rows;
}

QList<ColumnDefinition> columnsOf(const QList<QStringList> &rows)
{
    QList<ColumnDefinition> columns;
    for (const QStringList &r : rows) {
        ColumnDefinition c;
        c.field = r.value(0).trimmed();
        c.name = r.value(1).trimmed();
        c.heading = r.value(2);
        c.width = widthOf(r.value(3));
        // Text not in the list gives indexOf -1, clamped to 0: Auto for the alignment and None for
        // the total.
        c.align = Align(std::max(0, int(kAligns.indexOf(r.value(4)))));
        c.total = Total(std::max(0, int(kTotals.indexOf(r.value(5)))));
        c.format = r.value(6);
        c.emptyText = r.value(7);
        columns.append(c);
    }
    return columns;
}

} // namespace

ReportEditor::ReportEditor(DesignerLogic &logic, QWidget *parent)
    : QTabWidget(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("reportEditor"));
    addTab(reportTab(), tr("Report"));
    addTab(columnsTab(), tr("Columns"));
    addTab(joinsTab(), tr("Joins"));
    addTab(groupsTab(), tr("Groups && Sort"));
    addTab(filterTab(), tr("Filter && Parameters"));
    addTab(pageTab(), tr("Page"));
}

void ReportEditor::edit(Setting setting, int index,
                        const std::function<void(ReportDefinition &)> &change, int typedInto)
{
    // load sets the controls itself, and their signals would otherwise be recorded as edits.
    if (m_loading)
        return;
    m_logic.edit(setting, index, change, typedInto);
    // Faults are shown again after every edit, so the labels follow the draft just changed.
    showFaults();
    Q_EMIT edited();
}

QWidget *ReportEditor::reportTab()
{
    auto *tab = new QWidget;
    auto *form = new QFormLayout(tab);
    m_title = new QLineEdit(tab);
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle = new QLineEdit(tab);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setPlaceholderText(tr("@Name inserts a parameter"));
    m_reportFault = faultLabel(tab, QStringLiteral("reportFault"));
    form->addRow(tr("&Title:"), m_title);
    form->addRow(tr("&Subtitle:"), m_subtitle);
    form->addRow(QString(), m_reportFault);

    m_dataSource = new QLineEdit(tab);
    m_dataSource->setObjectName(QStringLiteral("dataSource"));
    m_dataSource->setPlaceholderText(tr("a SQLite file, an ODBC DSN or postgresql://host/db"));
    auto *choose = new QPushButton(tr("C&hoose..."), tab);
    choose->setObjectName(QStringLiteral("chooseDataSource"));
    choose->setToolTip(tr("An ODBC data source, a SQLite file or a database server"));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_dataSource, 1);
    sourceRow->addWidget(choose);
    m_dataSourceFault = faultLabel(tab, QStringLiteral("dataSourceFault"));
    form->addRow(buddyLabel(tr("&Data source:"), m_dataSource), sourceRow);
    form->addRow(QString(), m_dataSourceFault);

    m_userName = new QLineEdit(tab);
    m_userName->setObjectName(QStringLiteral("userName"));
    m_password = new QLineEdit(tab);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(tr("Used for the preview only; never saved"));
    auto *loginRow = new QHBoxLayout;
    loginRow->addWidget(m_userName);
    loginRow->addWidget(new QLabel(tr("Password:"), tab));
    loginRow->addWidget(m_password);
    form->addRow(buddyLabel(tr("Preview &login:"), m_userName), loginRow);

    m_master = new QComboBox(tab);
    m_master->setObjectName(QStringLiteral("master"));
    m_master->setEditable(true);
    m_master->setInsertPolicy(QComboBox::NoInsert);
    auto *refresh = new QPushButton(tr("Refresh"), tab);
    auto *masterRow = new QHBoxLayout;
    masterRow->addWidget(m_master, 1);
    masterRow->addWidget(refresh);
    m_masterFault = faultLabel(tab, QStringLiteral("masterFault"));
    form->addRow(buddyLabel(tr("&Master table:"), m_master), masterRow);
    form->addRow(QString(), m_masterFault);

    // textEdited fires only for the user's typing, not for setText in load. kTitle merges
    // consecutive keystrokes into one undo step.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit(
            Setting::None, -1, [&](ReportDefinition &r) { r.title = text; }, kTitle);
    });
    connect(m_subtitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit(
            Setting::None, -1, [&](ReportDefinition &r) { r.page.subtitle = text; }, kSubtitle);
    });
    connect(m_dataSource, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires on a plain loss of focus; the comparison keeps it from making
        // an edit and a reload of the tables.
        if (m_dataSource->text() == m_logic.draft().dataSource)
            return;
        edit(Setting::DataSource, -1,
             [&](ReportDefinition &r) { r.dataSource = m_dataSource->text().trimmed(); });
        // A new data source can hold other tables, so the master list is read again.
        refreshTables();
    });
    connect(choose, &QPushButton::clicked, this, &ReportEditor::chooseDataSource);
    const auto loginChanged = [this] {
        // The login goes to the logic through setLogin rather than edit(), so no fault labels are
        // refreshed; edited is still emitted.
        m_logic.setLogin(Login{m_userName->text(), m_password->text()});
        Q_EMIT edited();
    };
    connect(m_userName, &QLineEdit::editingFinished, this, loginChanged);
    connect(m_password, &QLineEdit::editingFinished, this, loginChanged);
    // Taken when a table is picked or the typed name is done: each change reads the
    // table's columns from the data source.
    const auto masterChosen = [this] {
        // Trimmed before comparing, so a name differing only in blanks is no change.
        const QString master = m_master->currentText().trimmed();
        if (master == m_logic.draft().master)
            return;
        edit(Setting::Master, -1, [&](ReportDefinition &r) { r.master = master; });
        refreshFields();
    };
    // One pick can fire both activated and editingFinished; the comparison with the draft turns
    // the second into a no-op.
    connect(m_master, &QComboBox::activated, this, masterChosen);
    connect(m_master->lineEdit(), &QLineEdit::editingFinished, this, masterChosen);
    connect(refresh, &QPushButton::clicked, this, &ReportEditor::refreshTables);
    return tab;
}

QWidget *ReportEditor::columnsTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);

    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(tr("Fields:"), left));
    m_fields = new QListWidget(left);
    m_fields->setObjectName(QStringLiteral("fields"));
    m_fieldsError = faultLabel(left, QStringLiteral("fieldsError"));
    auto *addField = new QPushButton(tr("Add Column"), left);
    addField->setObjectName(QStringLiteral("addField"));
    auto *addExpression = new QPushButton(tr("Add Expression..."), left);
    leftLayout->addWidget(m_fields, 1);
    leftLayout->addWidget(m_fieldsError);
    leftLayout->addWidget(addField);
    leftLayout->addWidget(addExpression);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_columns = new RowTable(QStringLiteral("columns"),
                             {{tr("Field or expression")},
                              {tr("Name")},
                              {tr("Heading")},
                              {tr("Width")},
                              {tr("Alignment"), RowTable::Kind::Choice, kAligns},
                              {tr("Total"), RowTable::Kind::Choice, kTotals},
                              {tr("Format")},
                              {tr("Empty text")}},
                             right);
    m_formatSample = new QLabel(right);
    m_formatSample->setObjectName(QStringLiteral("formatSample"));
    rightLayout->addWidget(m_columns, 1);
    rightLayout->addWidget(m_formatSample);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    split->setSizes({140, 560});
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(split);

    // Appends a row with only the field cell filled; empty text, such as a blank expression, adds
    // nothing.
    const auto add = [this](const QString &field) {
        if (field.isEmpty())
            return;
        m_columns->appendRow({field});
    };
    connect(addField, &QPushButton::clicked, this, [this, add] {
        if (const QListWidgetItem *item = m_fields->currentItem())
            add(item->text());
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [add](QListWidgetItem *item) { add(item->text()); });
    connect(addExpression, &QPushButton::clicked, this, [this, add] {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, tr("Add Expression"), tr("Expression (fields, @parameters, functions):"),
            QLineEdit::Normal, QString(), &ok);
        if (ok)
            add(text.trimmed());
    });
    connect(m_columns, &RowTable::changed, this, [this] {
        // The whole column list is rebuilt from the table on each change and replaces r.columns,
        // with the current row passed as the index.
        const QList<ColumnDefinition> columns = columnsOf(m_columns->rows());
        edit(Setting::Column, m_columns->currentRow(),
             [&](ReportDefinition &r) { r.columns = columns; });
        showFormatSample();
    });
    connect(m_columns, &RowTable::currentRowChanged, this, &ReportEditor::showFormatSample);
    return tab;
}

QWidget *ReportEditor::joinsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_joins = new RowTable(QStringLiteral("joins"),
                           {{tr("Alias")},
                            {tr("Table")},
                            {tr("Condition")},
                            {tr("Type"), RowTable::Kind::Choice, kJoinTypes}},
                           tab);
    m_joinField = new QComboBox(tab);
    m_joinField->setObjectName(QStringLiteral("joinField"));
    m_joinField->setMinimumContentsLength(16);
    auto *insert = new QPushButton(tr("Insert Field"), tab);
    m_joins->buttonRow()->addWidget(new QLabel(tr("Field:"), tab));
    m_joins->buttonRow()->addWidget(m_joinField);
    m_joins->buttonRow()->addWidget(insert);
    layout->addWidget(m_joins);

    connect(m_joins, &RowTable::changed, this, [this] {
        QList<JoinDefinition> joins;
        for (const QStringList &row : m_joins->rows())
            joins.append(JoinDefinition{row.value(0).trimmed(), row.value(1).trimmed(),
                                        row.value(2), row.value(3) == kJoinTypes[1]});
        edit(Setting::Join, m_joins->currentRow(), [&](ReportDefinition &r) { r.joins = joins; });
        // Joins can bring other tables' fields, so the field lists are read again.
        refreshFields();
    });
    // The field goes at the end of the condition of the join selected.
    connect(insert, &QPushButton::clicked, this, [this] {
        const int row = m_joins->currentRow();
        // Needs a selected join and a field name; otherwise nothing happens.
        if (row < 0 || m_joinField->currentText().isEmpty())
            return;
        QString on = m_joins->rows().value(row).value(2);
        // One blank separates the old condition from the field: "a.ID =" and "B.ID" give "a.ID =
        // B.ID".
        if (!on.isEmpty() && !on.endsWith(u' '))
            on += u' ';
        m_joins->setCell(row, 2, on + m_joinField->currentText());
    });
    return tab;
}

QWidget *ReportEditor::groupsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(tr("Groups (outermost first):"), tab));
    m_groups = new RowTable(QStringLiteral("groups"),
                            {{tr("Field or expression")},
                             {tr("Header ({value}, @Name)")},
                             {tr("New page"), RowTable::Kind::Check},
                             {tr("Subtotals"), RowTable::Kind::Check}},
                            tab);
    // New group rows start with Subtotals checked and New page off.
    m_groups->setNewRow({QString(), QString(), QString(), QStringLiteral("1")});
    layout->addWidget(m_groups, 3);
    layout->addWidget(new QLabel(tr("Sort (after the groups):"), tab));
    m_sort =
        new RowTable(QStringLiteral("sort"),
                     {{tr("Field or expression")}, {tr("Descending"), RowTable::Kind::Check}}, tab);
    layout->addWidget(m_sort, 2);

    connect(m_groups, &RowTable::changed, this, [this] {
        QList<GroupDefinition> groups;
        for (const QStringList &row : m_groups->rows())
            groups.append(GroupDefinition{row.value(0).trimmed(), row.value(1),
                                          !row.value(2).isEmpty(), !row.value(3).isEmpty()});
        edit(Setting::Group, m_groups->currentRow(),
             [&](ReportDefinition &r) { r.groups = groups; });
    });
    connect(m_sort, &RowTable::changed, this, [this] {
        QStringList sort;
        for (const QStringList &row : m_sort->rows()) {
            const QString term = row.value(0).trimmed();
            // Empty terms are dropped. A row ("AMT", checked) becomes "AMT DESC", which
            // splitSortTerm reads back in load.
            if (!term.isEmpty())
                sort.append(row.value(1).isEmpty() ? term : term + QStringLiteral(" DESC"));
        }
        edit(Setting::Sort, m_sort->currentRow(), [&](ReportDefinition &r) { r.sort = sort; });
    });
    return tab;
}

QWidget *ReportEditor::filterTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(tr("Saved filter (e.g. AMT > 0 .AND. STATE = 'CA'):"), tab));
    m_filter = new QPlainTextEdit(tab);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setMaximumHeight(90);
    m_filterFault = faultLabel(tab, QStringLiteral("filterFault"));
    layout->addWidget(m_filter);
    layout->addWidget(m_filterFault);
    layout->addWidget(new QLabel(tr("Parameters (@Name in texts and the filter):"), tab));
    m_parameters = new RowTable(QStringLiteral("parameters"), {{tr("Name")}, {tr("Default")}}, tab);
    layout->addWidget(m_parameters, 1);

    connect(m_filter, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_filter->toPlainText();
        // textChanged also fires when the text is set from outside, so an unchanged text makes no
        // edit.
        if (text == m_logic.draft().filter)
            return;
        edit(
            Setting::Filter, -1, [&](ReportDefinition &r) { r.filter = text; }, kFilter);
    });
    connect(m_parameters, &RowTable::changed, this, [this] {
        QList<ParameterDefinition> parameters;
        for (const QStringList &row : m_parameters->rows())
            parameters.append(ParameterDefinition{row.value(0).trimmed(), row.value(1)});
        edit(Setting::Parameter, m_parameters->currentRow(),
             [&](ReportDefinition &r) { r.parameters = parameters; });
    });
    return tab;
}

QWidget *ReportEditor::pageTab()
{
    auto *tab = new QWidget;
    auto *form = new QFormLayout(tab);
    m_paper = new QComboBox(tab);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->addItems(kPapers);
    m_orientation = new QComboBox(tab);
    m_orientation->addItems({tr("Portrait"), tr("Landscape")});
    m_margin = new QDoubleSpinBox(tab);
    m_margin->setRange(0, 50);
    m_margin->setSuffix(QStringLiteral(" mm"));
    m_linesPerPage = new QSpinBox(tab);
    m_linesPerPage->setObjectName(QStringLiteral("linesPerPage"));
    m_linesPerPage->setRange(10, 10000);
    m_banding = new QCheckBox(tr("Light background on every other row"), tab);
    m_locale = new QLineEdit(tab);
    m_locale->setPlaceholderText(tr("e.g. en_US, de_DE (empty: C)"));
    m_pageFault = faultLabel(tab, QStringLiteral("pageFault"));
    form->addRow(tr("&Paper:"), m_paper);
    form->addRow(tr("&Orientation:"), m_orientation);
    form->addRow(tr("&Margins:"), m_margin);
    form->addRow(tr("&Lines per page:"), m_linesPerPage);
    form->addRow(QString(), m_banding);
    form->addRow(tr("L&ocale:"), m_locale);
    form->addRow(QString(), m_pageFault);

    // currentIndexChanged also fires while load sets the index; edit() ignores it then through
    // m_loading.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The first entry stores an empty paper, left to the locale.
        edit(Setting::Page, -1,
             [&](ReportDefinition &r) { r.page.paper = index > 0 ? kPapers[index] : QString(); });
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        edit(Setting::Page, -1, [&](ReportDefinition &r) { r.page.landscape = index == 1; });
    });
    connect(m_margin, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        // kMargin merges consecutive steps of the spin box into one undo step; kLinesPerPage below
        // does the same.
        edit(
            Setting::Page, -1, [&](ReportDefinition &r) { r.page.marginMm = mm; }, kMargin);
    });
    connect(m_linesPerPage, &QSpinBox::valueChanged, this, [this](int lines) {
        edit(
            Setting::Page, -1, [&](ReportDefinition &r) { r.linesPerPage = lines; }, kLinesPerPage);
    });
    connect(m_banding, &QCheckBox::toggled, this, [this](bool on) {
        edit(Setting::Page, -1, [&](ReportDefinition &r) { r.page.banding = on; });
    });
    connect(m_locale, &QLineEdit::editingFinished, this, [this] {
        if (m_locale->text().trimmed() == m_logic.draft().locale)
            return;
        edit(Setting::Page, -1,
             [&](ReportDefinition &r) { r.locale = m_locale->text().trimmed(); });
        // The locale changes how a format renders, so the sample is redrawn.
        showFormatSample();
    });
    return tab;
}

void ReportEditor::load()
{
    m_loading = true;
    const ReportDefinition &r = m_logic.draft();
    // The whole editor is disabled while the logic's current() is negative.
    setEnabled(m_logic.current() >= 0);
    m_title->setText(r.title);
    m_subtitle->setText(r.page.subtitle);
    m_dataSource->setText(r.dataSource);
    {
        // Signals are blocked so that setting the text runs none of the master handling.
        const QSignalBlocker block(m_master);
        m_master->setCurrentText(r.master);
    }
    m_columns->setRows(columnRows(r.columns));
    QList<QStringList> joins;
    for (const JoinDefinition &j : r.joins)
        joins.append({j.alias, j.table, j.on, kJoinTypes[j.inner ? 1 : 0]});
    m_joins->setRows(joins);
    QList<QStringList> groups;
    for (const GroupDefinition &g : r.groups)
        groups.append({g.field, g.header, flag(g.newPage), flag(g.subtotals)});
    m_groups->setRows(groups);
    QList<QStringList> sort;
    for (const QString &term : r.sort) {
        const auto [field, descending] = splitSortTerm(term);
        sort.append({field, flag(descending)});
    }
    m_sort->setRows(sort);
    {
        const QSignalBlocker block(m_filter);
        m_filter->setPlainText(r.filter);
    }
    QList<QStringList> parameters;
    for (const ParameterDefinition &p : r.parameters)
        parameters.append({p.name, p.defaultValue});
    m_parameters->setRows(parameters);
    // A paper not in the list, including an empty one, selects index 0.
    m_paper->setCurrentIndex(std::max(0, int(kPapers.indexOf(r.page.paper))));
    m_orientation->setCurrentIndex(r.page.landscape ? 1 : 0);
    m_margin->setValue(r.page.marginMm);
    m_linesPerPage->setValue(r.linesPerPage);
    m_banding->setChecked(r.page.banding);
    m_locale->setText(r.locale);
    // Cleared before the refresh calls, which read tables and fields for the draft just loaded.
    m_loading = false;
    refreshTables();
    showFaults();
    showFormatSample();
}

void ReportEditor::showFaults()
{
    showFault(m_reportFault, m_logic.fault(Setting::None));
    showFault(m_dataSourceFault, m_logic.fault(Setting::DataSource));
    showFault(m_masterFault, m_logic.fault(Setting::Master));
    showFault(m_pageFault, m_logic.fault(Setting::Page));
    showFault(m_filterFault, m_logic.fault(Setting::Filter));
    // A table's fault points at one row by index; -1 with an empty message clears it.
    const std::pair<RowTable *, Setting> tables[] = {{m_columns, Setting::Column},
                                                     {m_joins, Setting::Join},
                                                     {m_groups, Setting::Group},
                                                     {m_sort, Setting::Sort},
                                                     {m_parameters, Setting::Parameter}};
    for (const auto &[table, setting] : tables) {
        const std::optional<Fault> f = m_logic.fault(setting);
        table->setFault(f ? f->index : -1, f ? f->message : QString());
    }
    markFilterFault();
}

void ReportEditor::markFilterFault()
{
    QList<QTextEdit::ExtraSelection> marks;
    const std::optional<Fault> f = m_logic.fault(Setting::Filter);
    if (f && f->position >= 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_filter->document());
        const int length = int(m_filter->toPlainText().size());
        // The mark covers one character and is clamped to the text. For a length of 10 and
        // position 15, characters 9 to 10 are marked; an empty text gives an empty selection at 0.
        const int at = std::min(f->position, std::max(0, length - 1));
        mark.cursor.setPosition(at);
        mark.cursor.setPosition(std::min(at + 1, length), QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(255, 190, 190));
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        marks.append(mark);
    }
    m_filter->setExtraSelections(marks);
}

void ReportEditor::chooseDataSource()
{
    // The runtime's own chooser: a file inside the library's folder comes back relative to it.
    const QString library = m_logic.host().path();
    // The base folder is empty while the library has no path.
    const QString baseDir = library.isEmpty() ? QString() : QFileInfo(library).absolutePath();
    const auto chosen = rtdialogs::chooseDataSource(m_logic.draft().dataSource, baseDir, this);
    // A cancel or the same value as before changes nothing.
    if (!chosen.accepted() || chosen.value == m_logic.draft().dataSource)
        return;
    m_dataSource->setText(chosen.value);
    edit(Setting::DataSource, -1, [&](ReportDefinition &r) { r.dataSource = chosen.value; });
    refreshTables();
}

void ReportEditor::refreshTables()
{
    const QString master = m_logic.draft().master;
    QString error;
    // When no table list comes back, the combo is left empty but keeps the draft's master text.
    const auto tables = m_logic.host().tables(m_logic.draft().dataSource, m_logic.login(), &error);
    {
        const QSignalBlocker block(m_master);
        m_master->clear();
        if (tables)
            m_master->addItems(*tables);
        // clear() wiped the text, so the draft's master is put back with signals still blocked,
        // and masterChosen does not run.
        m_master->setCurrentText(master);
    }
    refreshFields();
}

void ReportEditor::refreshFields()
{
    QString error;
    // Any error from reading the fields is shown under the list; the list is cleared either way.
    const QStringList fields = m_logic.fields(&error);
    m_fields->clear();
    m_fields->addItems(fields);
    m_fieldsError->setText(error);
    m_fieldsError->setVisible(!error.isEmpty());
    // The field picked for joins is picked again if the new list still holds it.
    const QString picked = m_joinField->currentText();
    m_joinField->clear();
    m_joinField->addItems(fields);
    m_joinField->setCurrentText(picked);
}

void ReportEditor::showFormatSample()
{
    const int row = m_columns->currentRow();
    // With no current row, rows().value(-1) is an empty list, so the format reads as empty and the
    // "none" text is shown.
    const QString format = m_columns->rows().value(row).value(6);
    if (format.isEmpty()) {
        m_formatSample->setText(tr("Format: none (values as the data source gives them)"));
        return;
    }
    QString error;
    const QString sample = m_logic.formatSample(format, &error);
    // Shows either the sample or the logic's reason the format cannot be rendered.
    m_formatSample->setText(error.isEmpty() ? tr("Format sample: %1").arg(sample)
                                            : tr("Format: %1").arg(error));
}

} // namespace orv::engine::designer
