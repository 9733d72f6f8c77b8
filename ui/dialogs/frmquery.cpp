/*
 * Edits an item's query usage and its runtime query, either as rows of field, Not, operator and
 * value, or as one free-text line when Advanced is on. All controls are placed at fixed pixel
 * positions. m_rows[0] is a hidden template row whose field list is read first; visible rows start
 * at index 1, inside a panel with its own scroll bar and a marker for the selected row. The
 * querydialog functions decide visibility, scroll state, row positions, hit testing, loading and
 * storing; this class applies their answers to widgets. Every handler runs through guarded(),
 * which turns any exception into a message. OK builds the query on a copy and commits only three
 * fields.
 */
#include "frmquery.h"

#include "failure.h"
#include "frmorvanta.h"
#include "prompter.h"
#include "querydialoglogic.h"
#include "reportitem.h"
#include "reportset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace orv {

namespace {

// These fixed pixel sizes drive setFixedSize and every hand-placed geometry below.
constexpr int kDialogWidth = 620;
constexpr int kDialogHeight = 470;
constexpr int kMargin = 12;
constexpr int kMarkerWidth = 18; // the marker's column at the panel's left
// A row runs marker 18, field 190, gap 4, Not 64, gap 4, operator 96 and gap 4, so the value box
// starts at x = 380 and runs to the scroll bar.
constexpr int kFieldWidth = 190;
constexpr int kNotWidth = 64;
constexpr int kOperatorWidth = 96;
constexpr int kGap = 4;

// The selected-row marker: a blue arrow pointing at the row.
QPixmap markerArrow(int size)
{
    // Draws a filled, right-pointing triangle on a transparent square of the given size.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(size * 0.2, size * 0.15);
    arrow.lineTo(size * 0.85, size * 0.5);
    arrow.lineTo(size * 0.2, size * 0.85);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(0, 0, 255));
    return pixmap;
}

} // namespace

FrmQuery::FrmQuery(const ReportItem &item, ItemCommit commit, RuntimeAccess &access,
                   Prompter &prompter, const QString &savedFilter,
                   std::function<void()> updateIndicators, QWidget *parent)
    : QDialog(parent), m_item(item), m_commit(std::move(commit)), m_access(access),
      m_prompter(prompter), m_savedFilter(savedFilter),
      m_updateIndicators(std::move(updateIndicators))
{
    // The order matters: loadQuery needs the controls that buildControls creates.
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QStringLiteral("Query Settings"));
    setModal(true);
    buildControls();
    FrmOrvanta::CenterForm(this);
    loadQuery();
}

void FrmQuery::buildControls()
{
    // Inner width = 620 - 2 * 12 = 596 pixels, which every full-width control uses.
    setFixedSize(kDialogWidth, kDialogHeight);
    const int inner = kDialogWidth - 2 * kMargin;

    auto *usageLabel = new QLabel(QStringLiteral("Query &Usage"), this);
    usageLabel->setObjectName(QStringLiteral("lblFilterUsage"));
    m_cboFilterUsage = new QComboBox(this);
    m_cboFilterUsage->setObjectName(QStringLiteral("cboFilterUsage"));
    for (const FilterUsageEntry &usage : filterUsages())
        m_cboFilterUsage->addItem(usage.text, int(usage.code));
    usageLabel->setBuddy(m_cboFilterUsage);
    // The usage combo's height becomes the height of every query row and of the panel.
    const int rowHeight = m_cboFilterUsage->sizeHint().height();
    usageLabel->setGeometry(kMargin, kMargin, 100, rowHeight);
    m_cboFilterUsage->setGeometry(kMargin + 104, kMargin, 240, rowHeight);

    // y is the running top of the next control, advanced past each one placed.
    int y = kMargin + rowHeight + 8;
    auto *savedLabel = new QLabel(QStringLiteral("Saved Query"), this);
    savedLabel->setObjectName(QStringLiteral("lblSavedFilter"));
    savedLabel->setGeometry(kMargin, y, inner, 18);
    y += 20;
    m_txtSavedFilter = new QPlainTextEdit(this);
    m_txtSavedFilter->setObjectName(QStringLiteral("txtSavedFilter"));
    m_txtSavedFilter->setReadOnly(true);
    m_txtSavedFilter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtSavedFilter->setGeometry(kMargin, y, inner, 56);
    y += 56 + 8;

    m_lblUserQuery = new QLabel(QStringLiteral("Runtime Query"), this);
    m_lblUserQuery->setObjectName(QStringLiteral("lblUserQuery"));
    m_lblUserQuery->setGeometry(kMargin, y, inner, 18);
    y += 20;

    // The row editor's height comes back from buildRowEditor, plus 8 pixels of spacing.
    y += buildRowEditor(y, inner, rowHeight) + 8;

    m_cmdAddQuery = new QPushButton(QStringLiteral("&Add"), this);
    m_cmdAddQuery->setObjectName(QStringLiteral("cmdAddQuery"));
    m_cmdAddQuery->setAutoDefault(false);
    m_cmdAddQuery->setGeometry(kMargin, y, 88, 28);
    m_cmdRemoveQuery = new QPushButton(QStringLiteral("&Remove"), this);
    m_cmdRemoveQuery->setObjectName(QStringLiteral("cmdRemoveQuery"));
    m_cmdRemoveQuery->setAutoDefault(false);
    m_cmdRemoveQuery->setGeometry(kMargin + 96, y, 88, 28);
    m_chkAdvanced = new QCheckBox(QStringLiteral("Ad&vanced"), this);
    m_chkAdvanced->setObjectName(QStringLiteral("chkAdvanced"));
    m_chkAdvanced->setGeometry(kMargin + 200, y, 140, 28);
    y += 36;

    m_lblNote = new QLabel(this);
    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    m_lblNote->setWordWrap(true);
    m_lblNote->setGeometry(kMargin, y, inner, 36);

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    // OK's x = 620 - 12 - 184 - 8 = 416 and Cancel's is 516. Both sit at y = 470 - 12 - 30 = 428.
    m_cmdOK->setGeometry(kDialogWidth - kMargin - 2 * 92 - 8, kDialogHeight - kMargin - 30, 92, 30);
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    m_cmdCancel->setGeometry(kDialogWidth - kMargin - 92, kDialogHeight - kMargin - 30, 92, 30);

    setTabOrder(m_cboFilterUsage, m_txtSavedFilter);
    setTabOrder(m_txtSavedFilter, m_txtAdvancedFilter);
    setTabOrder(m_txtAdvancedFilter, m_cmdAddQuery);
    setTabOrder(m_cmdAddQuery, m_cmdRemoveQuery);
    setTabOrder(m_cmdRemoveQuery, m_chkAdvanced);
    setTabOrder(m_chkAdvanced, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);
    // Rows added later are linked into this chain by AddQueryLine.
    setTabOrder(m_cmdCancel, m_vscQueryLines);

    wireControls();
}

// The row editor at height y: the panel with its scroll bar and selection marker, the hidden
// template row, and the free-text box that takes the panel's place. Returns its height.
int FrmQuery::buildRowEditor(int y, int inner, int rowHeight)
{
    // The row editor: a borderless panel whose rows are laid out by PositionQueryLines.
    const int panelHeight = 6 * rowHeight + 2;
    // Six rows plus 2 pixels: with a row height of 24 the panel is 146 pixels tall and its page
    // step is 146 / 24 = 6.
    m_picUserQuery = new QFrame(this);
    m_picUserQuery->setObjectName(QStringLiteral("picUserQuery"));
    m_picUserQuery->setFrameShape(QFrame::NoFrame);
    m_picUserQuery->setGeometry(kMargin, y, inner, panelHeight);
    m_picUserQuery->installEventFilter(this);
    // The bar and the rows are children of the panel, so rows moved above or below it by
    // PositionQueryLines are clipped out of view.
    m_vscQueryLines = new QScrollBar(Qt::Vertical, m_picUserQuery);
    m_vscQueryLines->setObjectName(QStringLiteral("vscQueryLines"));
    const int scrollWidth = m_vscQueryLines->sizeHint().width();
    m_vscQueryLines->setGeometry(inner - scrollWidth, 0, scrollWidth, panelHeight);
    // A range of 1 to 1 with the bar disabled until scrollAfterAdd sets a real maximum.
    m_vscQueryLines->setRange(1, 1);
    // A page is the rows the panel shows. With the default page of 10 rows the handle of a
    // panel that hides a row or two filled nine tenths of the bar, and the sliver of groove
    // left above it read as the handle: the bar seemed to stand at the top when it stood at
    // the end.
    m_vscQueryLines->setSingleStep(1);
    m_vscQueryLines->setPageStep(std::max(1, panelHeight / rowHeight));
    m_vscQueryLines->setEnabled(false);
    m_lblSelectedRow = new QLabel(m_picUserQuery);
    m_lblSelectedRow->setObjectName(QStringLiteral("lblSelectedRow"));
    // A 14-pixel arrow centred in an 18-pixel column, moved to the selected row by
    // DisplaySelectedRow.
    m_lblSelectedRow->setPixmap(markerArrow(kMarkerWidth - 4));
    m_lblSelectedRow->setAlignment(Qt::AlignCenter);
    m_lblSelectedRow->resize(kMarkerWidth, rowHeight);
    m_lblSelectedRow->hide();

    // Delays opening a Not list until the double-click time has passed. m_notPopupFor names the
    // box to open, and on timeout it is opened only if still visible, then forgotten.
    m_notPopup = new QTimer(this);
    m_notPopup->setSingleShot(true);
    connect(m_notPopup, &QTimer::timeout, this, [this] {
        if (m_notPopupFor && m_notPopupFor->isVisible())
            m_notPopupFor->showPopup();
        m_notPopupFor = nullptr;
    });
    m_rowHeight = rowHeight;
    // The template row sits at y = 0, hidden. The first real row is placed from its y, and its
    // field list feeds loadQuery.
    m_rows.append(makeRow(0)); // the template row
    for (QWidget *w : m_rows[0].widgets())
        w->hide();

    m_txtAdvancedFilter = new QPlainTextEdit(this);
    m_txtAdvancedFilter->setObjectName(QStringLiteral("txtAdvancedFilter"));
    m_txtAdvancedFilter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The set file keeps a query on one line: Enter inserts nothing here.
    m_txtAdvancedFilter->installEventFilter(this);
    // Covers exactly the row panel, so the two can swap places.
    m_txtAdvancedFilter->setGeometry(m_picUserQuery->geometry());
    m_txtAdvancedFilter->hide();
    return panelHeight;
}

void FrmQuery::wireControls()
{
    // activated fires only for the user's choice, not for setCurrentIndex, which is why loadQuery
    // calls ShowControls itself.
    connect(m_cboFilterUsage, &QComboBox::activated, this,
            [this] { guarded([this] { ShowControls(); }); });
    connect(m_chkAdvanced, &QCheckBox::clicked, this,
            [this] { guarded([this] { ShowControls(); }); });
    connect(m_vscQueryLines, &QScrollBar::valueChanged, this,
            [this] { guarded([this] { PositionQueryLines(); }); });
    // Failures while adding a row are shown under their own title.
    connect(m_cmdAddQuery, &QPushButton::clicked, this,
            [this] { guarded([this] { AddQueryLine(true); }, {}, QStringLiteral("OrvantaS32")); });
    connect(m_cmdRemoveQuery, &QPushButton::clicked, this,
            [this] { guarded([this] { RemoveQueryLine(); }); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { guarded([this] { okClicked(); }); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { guarded([this] { reject(); }); });
}

std::array<QWidget *, 4> FrmQuery::RowControls::widgets() const
{
    return {field, notBox, op, value};
}

FrmQuery::RowControls FrmQuery::makeRow(int top)
{
    RowControls row;
    // The scroll bar's x bounds the value box, so it fills the rest of the row.
    const int scrollLeft = m_vscQueryLines->x();
    int x = kMarkerWidth;
    row.field = new QComboBox(m_picUserQuery);
    row.field->setObjectName(QStringLiteral("cboFieldList"));
    row.field->setGeometry(x, top, kFieldWidth, m_rowHeight);
    x += kFieldWidth + kGap;
    row.notBox = new QComboBox(m_picUserQuery);
    row.notBox->setObjectName(QStringLiteral("cboNot"));
    row.notBox->setGeometry(x, top, kNotWidth, m_rowHeight);
    x += kNotWidth + kGap;
    row.op = new QComboBox(m_picUserQuery);
    row.op->setObjectName(QStringLiteral("cboOperators"));
    row.op->setGeometry(x, top, kOperatorWidth, m_rowHeight);
    x += kOperatorWidth + kGap;
    row.value = new QLineEdit(m_picUserQuery);
    row.value->setObjectName(QStringLiteral("txtQueryValue"));
    // The value box reaches the scroll bar.
    row.value->setGeometry(x, top, scrollLeft - kGap - x, m_rowHeight);
    for (QWidget *w : row.widgets())
        w->installEventFilter(this);
    // Both lists start with no entry chosen (-1). In the Not list, index 1 means negated and index
    // 0 is an empty choice.
    row.notBox->addItems({QString(), QStringLiteral("Not")}); // FillNotList
    row.notBox->setCurrentIndex(-1);
    row.op->addItems(queryOperators()); // FillOperatorList
    row.op->setCurrentIndex(-1);
    QComboBox *op = row.op;
    // rowOf runs when the signal fires. It gives 0 for the template row, and for a row not yet
    // appended to m_rows, so those never call DisplayValueField.
    connect(op, &QComboBox::currentIndexChanged, this, [this, op] {
        const int n = rowOf(op);
        if (n > 0)
            guarded([this, n] { DisplayValueField(n); });
    });
    return row;
}

void FrmQuery::loadQuery()
{
    m_lblNote->setText(QStringLiteral(
        "Make sure text values are surrounded by 'quotes' and date values by {braces}."));
    // Run at once to produce the load result. FillFieldList(0) may show a message before any row
    // exists.
    const querydialog::Load load = [this] {
        // The template row's field list is read before any row exists; reading the stored
        // rows selects their fields among its entries.
        FillFieldList(0);
        QStringList fields;
        for (int i = 0; i < m_rows[0].field->count(); ++i)
            fields.append(m_rows[0].field->itemText(i));
        return querydialog::loadQuery(m_item, m_savedFilter, fields);
    }();
    // Setting the index does not emit activated, so ShowControls is called explicitly.
    m_cboFilterUsage->setCurrentIndex(load.usageIndex);
    ShowControls();
    ClearCurrentRowNumber();
    m_txtSavedFilter->setPlainText(load.savedFilter);
    // Checking the box in code emits no clicked signal, hence the second ShowControls. The text is
    // set after it, so a clear made there cannot wipe it.
    if (load.advanced) {
        m_chkAdvanced->setChecked(true);
        ShowControls();
        m_txtAdvancedFilter->setPlainText(load.freeText);
        return;
    }
    // Each stored row is added without taking focus. A field or operator name not in its list gets
    // index -1 from findText and stays blank.
    for (const QueryRow &read : load.rows) {
        AddQueryLine();
        const RowControls &row = m_rows.last();
        if (read.negated)
            row.notBox->setCurrentIndex(1);
        row.field->setCurrentIndex(row.field->findText(read.field));
        row.op->setCurrentIndex(row.op->findText(read.op));
        row.value->setText(read.value);
        DisplayValueField(rowCount());
    }
    if (load.failure)
        m_prompter.ask(*load.failure);
    // Scrolls back to the top, since each AddQueryLine may have moved the bar.
    m_vscQueryLines->setValue(m_vscQueryLines->minimum());
}

QList<QueryRow> FrmQuery::queryRows() const
{
    QList<QueryRow> rows;
    // Reads rows 1 onward. A field or operator with nothing chosen keeps QueryRow's default
    // instead of the combo's text.
    for (int n = 1; n < m_rows.size(); ++n) {
        const RowControls &c = m_rows[n];
        QueryRow row;
        if (c.field->currentIndex() >= 0)
            row.field = c.field->currentText();
        row.negated = c.notBox->currentIndex() == 1;
        if (c.op->currentIndex() >= 0)
            row.op = c.op->currentText();
        row.value = c.value->text();
        rows.append(row);
    }
    return rows;
}

int FrmQuery::usageCode() const
{
    // Each entry carries its usage code as data, added in buildControls.
    return m_cboFilterUsage->currentData().toInt();
}

void FrmQuery::ShowControls()
{
    // All the decisions come from querydialog::ShowControls. An unset freeText leaves the
    // free-text box's visibility as it is.
    const querydialog::Controls c =
        querydialog::ShowControls(usageCode(), m_chkAdvanced->isChecked());
    m_cmdAddQuery->setVisible(c.addRemove);
    m_cmdRemoveQuery->setVisible(c.addRemove);
    m_chkAdvanced->setVisible(c.advancedBox);
    m_lblUserQuery->setVisible(c.runtimeLabel);
    m_lblNote->setVisible(c.hint);
    if (c.clearFreeText)
        m_txtAdvancedFilter->clear();
    if (c.freeTextOverPanel)
        m_txtAdvancedFilter->setGeometry(m_picUserQuery->geometry());
    if (c.freeText)
        m_txtAdvancedFilter->setVisible(*c.freeText);
    m_picUserQuery->setVisible(c.rowPanel);
    if (c.clearRows)
        ClearFilterSelection();
}

void FrmQuery::ClearFilterSelection()
{
    guarded(
        [this] {
            // Rows from 1 only: the template row keeps its field list and state.
            for (int n = 1; n < m_rows.size(); ++n) {
                m_rows[n].field->setCurrentIndex(-1);
                m_rows[n].notBox->setCurrentIndex(-1);
                m_rows[n].op->setCurrentIndex(-1);
                m_rows[n].value->clear();
            }
        },
        QStringLiteral(" in ClearFilterSelection"), QStringLiteral("OrvantaS32"));
}

void FrmQuery::AddQueryLine(bool fromAddButton)
{
    // n is the index the new row takes. A first row starts at the template row's y; later rows
    // start just below the previous field box.
    const int n = rowCount() + 1;
    const int top =
        n == 1 ? m_rows[0].field->y() : m_rows[n - 1].field->y() + m_rows[n - 1].field->height();
    m_rows.append(makeRow(top));
    RowControls &row = m_rows.last();
    // In the tab order the new row follows the row above it.
    QWidget *before = n == 1 ? static_cast<QWidget *>(m_txtSavedFilter)
                             : static_cast<QWidget *>(m_rows[n - 1].value);
    setTabOrder(before, row.field);
    setTabOrder(row.field, row.notBox);
    setTabOrder(row.notBox, row.op);
    setTabOrder(row.op, row.value);
    // Field names are read from the runtime again for each new row, so any message about them may
    // appear on every Add.
    FillFieldList(n);
    row.field->setCurrentIndex(-1);
    for (QWidget *w : row.widgets())
        w->show();
    // With no operator chosen the text is not "IsNull", so the value box shows.
    DisplayValueField(n);

    // The bar's state before the add goes in, and scrollAfterAdd returns its maximum, enabled
    // state and value afterwards.
    const querydialog::Scroll before_{m_vscQueryLines->maximum(), m_vscQueryLines->isEnabled(),
                                      m_vscQueryLines->value()};
    const querydialog::Scroll after =
        querydialog::scrollAfterAdd(n, m_rowHeight, m_picUserQuery->height(), before_);
    m_vscQueryLines->setMaximum(after.maximum);
    m_vscQueryLines->setEnabled(after.enabled);
    m_vscQueryLines->setValue(after.value);
    // Called explicitly because setValue emits nothing when the value stays the same.
    PositionQueryLines();
    if (fromAddButton)
        row.field->setFocus();
}

void FrmQuery::RemoveQueryLine()
{
    // Acts only on a valid selected row from 1 to rowCount().
    if (m_selected < 1 || m_selected > rowCount())
        return;
    // Each row from the selected one takes the choices of the row below it; the last row
    // goes.
    for (int n = m_selected; n < rowCount(); ++n) {
        const RowControls &below = m_rows[n + 1];
        RowControls &row = m_rows[n];
        row.field->setCurrentIndex(below.field->currentIndex());
        row.op->setCurrentIndex(below.op->currentIndex());
        row.notBox->setCurrentIndex(below.notBox->currentIndex());
        row.value->setText(below.value->text());
    }
    const RowControls last = m_rows.takeLast();
    for (QWidget *w : last.widgets()) {
        // The widgets are hidden at once and deleted when control returns to the event loop.
        w->removeEventFilter(this);
        w->hide();
        w->deleteLater();
    }
    // The selection is cleared, so the marker hides and Remove is disabled.
    ClearCurrentRowNumber();
}

void FrmQuery::PositionQueryLines()
{
    const int value = m_vscQueryLines->value();
    for (int n = 1; n < m_rows.size(); ++n) {
        // Only the vertical position changes; each widget keeps its own x.
        const int top = querydialog::rowTop(n, value, m_rowHeight);
        const RowControls &row = m_rows[n];
        for (QWidget *w : row.widgets())
            w->move(w->x(), top);
    }
    DisplaySelectedRow();
}

void FrmQuery::SelectQueryRow(int row)
{
    m_selected = row;
    DisplaySelectedRow();
}

void FrmQuery::ClearCurrentRowNumber()
{
    m_selected = 0;
    DisplaySelectedRow();
}

void FrmQuery::DisplaySelectedRow()
{
    guarded(
        [this] {
            if (m_selected < 1 || m_selected > rowCount()) {
                m_lblSelectedRow->hide();
                m_cmdRemoveQuery->setEnabled(false);
                return;
            }
            // The marker follows the field box's y, so after scrolling it may lie outside the
            // panel and be clipped.
            m_lblSelectedRow->move(0, m_rows[m_selected].field->y());
            m_lblSelectedRow->show();
            // Raised so the marker draws above the row widgets in the panel.
            m_lblSelectedRow->raise();
            m_cmdRemoveQuery->setEnabled(true);
        },
        QStringLiteral(" in DisplaySelectedRow"));
}

void FrmQuery::DisplayValueField(int row)
{
    if (row < 1 || row >= m_rows.size())
        return;
    // The "IsNull" operator hides the value box, but its text stays and queryRows still reads it.
    m_rows[row].value->setVisible(m_rows[row].op->currentText() != QStringLiteral("IsNull"));
}

void FrmQuery::FillFieldList(int row)
{
    const querydialog::FieldNames read = querydialog::readFieldNames(m_access, m_item);
    // The message is shown, but whatever names came back are still added, possibly none.
    if (read.message)
        m_prompter.ask(*read.message);
    m_rows[row].field->addItems(read.names);
}

int FrmQuery::rowOf(QObject *control) const
{
    for (int n = 1; n < m_rows.size(); ++n) {
        const RowControls &row = m_rows[n];
        if (control == row.field || control == row.notBox || control == row.op ||
            control == row.value)
            return n;
    }
    // 0 stands for no row: the control is the template row's or belongs to no row.
    return 0;
}

bool FrmQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtAdvancedFilter) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return and Enter are swallowed; every other key reaches the box.
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_picUserQuery) {
        if (event->type() == QEvent::MouseButtonPress) {
            const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
            // The click height and scroll value give a row number, and 0 means no row there.
            const int n =
                querydialog::rowAtHeight(y, rowCount(), m_vscQueryLines->value(), m_rowHeight);
            if (n > 0)
                SelectQueryRow(n);
        }
        return QDialog::eventFilter(watched, event);
    }
    const int n = rowOf(watched);
    if (n == 0)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        SelectQueryRow(n);
        // Focus in any control of a row selects that row, and the event still reaches the control.
        return false;
    }
    QComboBox *notBox = m_rows[n].notBox;
    if (watched != notBox)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space) {
            // Space toggles Not through toggleNot without opening the list.
            notBox->setCurrentIndex(querydialog::toggleNot(notBox->currentIndex()));
            return true;
        }
        // Typed characters choose nothing here; navigation keys keep working.
        const QString text = key->text();
        // Printable text is swallowed so typing cannot choose an entry. Keys with empty or
        // non-printable text pass through.
        return !text.isEmpty() && text.at(0).isPrint();
    }
    // A press would open the list at once and the second click of a double click would land
    // in it: the list opens only when no second click follows in the double-click time.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The press is consumed, so the box is focused here by hand.
        notBox->setFocus(Qt::MouseFocusReason);
        m_notPopupFor = notBox;
        m_notPopup->start(QApplication::doubleClickInterval());
        return true;
    }
    // The matching release is consumed as well, so the box sees neither half of the click.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_notPopup->stop();
        m_notPopupFor = nullptr;
        // A double click cancels the pending popup and toggles Not instead.
        notBox->setCurrentIndex(querydialog::toggleNot(notBox->currentIndex()));
        return true;
    }
    return false;
}

void FrmQuery::okClicked()
{
    const bool freeTextMode = m_chkAdvanced->isChecked();
    // Checked and built on a copy: the item itself changes only through the commit.
    ReportItem edited = m_item;
    // A present prompt means the query was refused, and the dialog stays open with the user's
    // input.
    if (const std::optional<Prompt> refusal = querydialog::storeQuery(
            edited, usageCode(), freeTextMode, m_txtAdvancedFilter->toPlainText(), queryRows(),
            m_savedFilter)) {
        m_prompter.ask(*refusal);
        return;
    }
    // Only these three fields of the edited copy reach the item.
    m_commit([usage = edited.RI_QUERY, filter = edited.RI_FILTER,
              mode = edited.AdvancedFilter](ReportItem &item) {
        item.RI_QUERY = usage;
        item.RI_FILTER = filter;
        item.AdvancedFilter = mode;
    });
    // The indicators are refreshed after the commit and before the dialog closes.
    if (m_updateIndicators)
        m_updateIndicators();
    accept();
}

void FrmQuery::reject()
{
    // Cancel, Escape and the window's close button alike.
    if (m_updateIndicators)
        m_updateIndicators();
    // Skipped only if the indicator callback throws, which guarded then reports.
    QDialog::reject();
}

void FrmQuery::guarded(const std::function<void()> &handler, const QString &suffix,
                       const QString &title)
{
    try {
        // Nested calls are fine: an inner guarded catches first, and the outer handler carries on.
        handler();
    } catch (...) {
        const Failure failure = describeFailure(std::current_exception());
        // Any exception, of whatever type, becomes a message with the suffix appended, and the
        // dialog stays open.
        m_prompter.inform(failure.description + suffix, PromptIcon::None, title);
    }
}

} // namespace orv
