/*
 * FrmParameters lays out one row of name and value boxes per parameter in a grid under a heading
 * row, with OK, Cancel and New Param. at the side. m_names and m_values are parallel: index i of
 * each is row i, and addRow is the only place that appends, to both at once. New rows are allowed
 * only when addRowRefusal gives no message. OK accepts only when ParametersDialogLogic::refusal
 * finds nothing wrong with rows(). FrmCopyParameters offers two radio choices, read back through
 * mode() after Copy accepts.
 */
#include "frmparameters.h"

#include "prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv {

namespace {

// A fixed dialog border without minimise and maximise buttons, off the task bar.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

FrmParameters::FrmParameters(const QList<ParametersDialogLogic::Row> &rows, Prompter &prompter,
                             QWidget *parent)
    : QDialog(parent, kDialogFlags), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmParameters"));
    setWindowTitle(QStringLiteral("Parameters"));

    auto *outer = new QHBoxLayout(this);
    auto *rowsBox = new QVBoxLayout;
    m_grid = new QGridLayout;
    // Zero vertical spacing stacks the rows tightly, which the fixed-height sum below counts on.
    m_grid->setVerticalSpacing(0);
    m_grid->setHorizontalSpacing(4);
    auto *label1 = new QLabel(QStringLiteral("Parameter Name"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("Parameter Value"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_grid->addWidget(label1, 0, 0);
    m_grid->addWidget(label2, 0, 1);
    // The value column takes all spare width.
    m_grid->setColumnStretch(1, 1);
    rowsBox->addLayout(m_grid);
    // The stretch under the grid keeps the rows at the top as they are added.
    rowsBox->addStretch(1);
    outer->addLayout(rowsBox, 1);

    auto *buttons = new QVBoxLayout;
    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The default button, so Enter in any box means OK. The other buttons turn off auto-default so
    // focus never makes them the default.
    cmdOK->setDefault(true);
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *cmdAdd = new QPushButton(QStringLiteral("&New Param."), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addSpacing(12);
    buttons->addWidget(cmdAdd);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &FrmParameters::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdAdd, &QPushButton::clicked, this, &FrmParameters::newParamClicked);

    // Each given row becomes one grid row, in the given order.
    for (const ParametersDialogLogic::Row &row : rows)
        addRow(row);

    // Tall enough for every row from the start, so that new rows never move the buttons.
    const int rowHeight = m_names.constFirst()->sizeHint().height();
    const QFontMetrics fm(font());
    // The width is sixty letters n plus 120 pixels. The height is the heading plus kMaxRows rows
    // plus 40 pixels, so every row the logic allows fits without a resize.
    setFixedSize(fm.horizontalAdvance(QString(60, u'n')) + 120,
                 label1->sizeHint().height() + rowHeight * ParametersDialogLogic::kMaxRows + 40);
}

void FrmParameters::addRow(const ParametersDialogLogic::Row &row)
{
    // The index is the row count before appending, so the object names are 0-based while the grid
    // row is index + 1, below the heading in row 0.
    const int index = int(m_names.size());
    auto *name = new QLineEdit(row.name, this);
    name->setObjectName(QStringLiteral("txtParName%1").arg(index));
    // The length limits come from the logic, so the boxes cannot hold more than it accepts.
    name->setMaxLength(ParametersDialogLogic::kNameLength);
    auto *value = new QLineEdit(row.value, this);
    value->setObjectName(QStringLiteral("txtParValue%1").arg(index));
    value->setMaxLength(ParametersDialogLogic::kValueLength);
    // Puts the cursor at the start so a long text shows its beginning.
    name->setCursorPosition(0);
    value->setCursorPosition(0);
    m_grid->addWidget(name, index + 1, 0);
    m_grid->addWidget(value, index + 1, 1);
    // A widget added to a shown dialog would show only at the next turn of the event loop,
    // too late for the focus.
    name->show();
    value->show();
    // Each row's boxes follow the previous row's in the tab order.
    if (index > 0)
        setTabOrder(m_values.constLast(), name);
    setTabOrder(name, value);
    m_names.append(name);
    m_values.append(value);
}

void FrmParameters::newParamClicked()
{
    // A present message means no further row may be added, given the current count.
    if (const auto refusal = ParametersDialogLogic::addRowRefusal(rowCount())) {
        m_prompter.inform(*refusal, PromptIcon::Information);
        return;
    }
    // An empty Row gives blank name and value boxes, and the new name box takes the focus.
    addRow({});
    m_names.constLast()->setFocus();
}

QList<ParametersDialogLogic::Row> FrmParameters::rows() const
{
    QList<ParametersDialogLogic::Row> out;
    // Pairs the boxes by index, relying on both lists always having the same length.
    for (int i = 0; i < m_names.size(); ++i)
        out.append({m_names.at(i)->text(), m_values.at(i)->text()});
    return out;
}

void FrmParameters::okClicked()
{
    // Any refusal keeps the dialog open with the boxes as typed.
    if (const auto refusal = ParametersDialogLogic::refusal(rows())) {
        m_prompter.inform(*refusal, PromptIcon::Exclamation, QStringLiteral("Parameters"));
        return;
    }
    accept();
}

FrmCopyParameters::FrmCopyParameters(QWidget *parent) : QDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("frmCopyParameters"));
    setWindowTitle(QStringLiteral("Copy Parameters"));
    auto *outer = new QVBoxLayout(this);
    auto *frame1 =
        new QGroupBox(QStringLiteral("Copy the current report item's parameters to..."), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto *options = new QVBoxLayout(frame1);
    auto *defined = new QRadioButton(
        QStringLiteral("...report items with the same parameters already defined"), frame1);
    defined->setObjectName(QStringLiteral("optCopyDefined"));
    // The first choice starts checked, so mode() returns Defined unless "all" is picked.
    defined->setChecked(true);
    m_all = new QRadioButton(QStringLiteral("...all reports items in set"), frame1);
    m_all->setObjectName(QStringLiteral("optCopyAll"));
    options->addWidget(defined);
    options->addWidget(m_all);
    outer->addWidget(frame1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(cmdCopy, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed at the size the finished layout asks for, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

ParameterCopyMode FrmCopyParameters::mode() const
{
    // Only two buttons exist, so anything but "all" is Defined.
    return m_all->isChecked() ? ParameterCopyMode::All : ParameterCopyMode::Defined;
}

} // namespace orv
