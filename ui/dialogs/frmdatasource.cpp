/*
 * Shows and edits one report item's data source, user name and password next to a read-only copy
 * of the data source saved in the report. The item passed in is only read. OK checks the three
 * texts with DataSourceLogic::checkOk and, only when no problem text comes back, hands the commit
 * callback a change that calls storeLogin on the item it is applied to; Cancel stores nothing. The
 * "..." button asks the logic for a data source, starting from the box's current text, and
 * replaces the box only when something was chosen.
 */
#include "frmdatasource.h"

#include "datasourcelogic.h"
#include "okcancel.h"
#include "prompter.h"
#include "reportitem.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

FrmDataSource::FrmDataSource(const ReportItem &item, ItemCommit commit,
                             const QString &savedDataSource, DataSourceLogic &logic,
                             Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit)), m_logic(logic), m_prompter(prompter)
{
    setObjectName(u"frmDataSource"_s);
    setWindowTitle(u"Data Source"_s);

    // The saved data source is there for comparison only: read-only, and kept out of the tab chain
    // by NoFocus.
    auto *txtSaved = new QLineEdit(savedDataSource, this);
    txtSaved->setObjectName(u"txtSavedDataSource"_s);
    txtSaved->setReadOnly(true);
    txtSaved->setFocusPolicy(Qt::NoFocus);
    txtSaved->setMinimumWidth(320);
    m_txtDataSource = new QLineEdit(item.DataSource, this);
    m_txtDataSource->setObjectName(u"txtDataSource"_s);
    auto *cmdDataSource = new QPushButton(u"..."_s, this);
    cmdDataSource->setObjectName(u"cmdDataSource"_s);
    cmdDataSource->setAutoDefault(false);
    // Four dots' width plus 16 pixels keeps the button narrow beside its box.
    cmdDataSource->setMaximumWidth(cmdDataSource->fontMetrics().horizontalAdvance(u"...."_s) + 16);
    m_txtUserName = new QLineEdit(item.UserName, this);
    m_txtUserName->setObjectName(u"txtUserName"_s);
    m_txtPassword = new QLineEdit(item.Password, this);
    m_txtPassword->setObjectName(u"txtPassword"_s);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    // One "*" per character, as the box promises.
    m_txtPassword->setStyleSheet(u"lineedit-password-character: 42;"_s);

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    QPushButton *cmdCancel = okCancel.cancel;

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"Report DS"_s, this), 0, 0);
    grid->addWidget(txtSaved, 0, 1, 1, 2);
    grid->addWidget(label(u"Data Source"_s, m_txtDataSource), 1, 0);
    grid->addWidget(m_txtDataSource, 1, 1);
    grid->addWidget(cmdDataSource, 1, 2);
    grid->addWidget(label(u"User Name"_s, m_txtUserName), 2, 0);
    grid->addWidget(m_txtUserName, 2, 1, 1, 2);
    grid->addWidget(label(u"Password"_s, m_txtPassword), 3, 0);
    grid->addWidget(m_txtPassword, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // The tab chain runs through the editable boxes, the "..." button and then OK and Cancel; the
    // saved box is left out.
    setTabOrder(m_txtDataSource, cmdDataSource);
    setTabOrder(cmdDataSource, m_txtUserName);
    setTabOrder(m_txtUserName, m_txtPassword);
    setTabOrder(m_txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdDataSource, &QPushButton::clicked, this, [this] {
        if (const auto chosen = m_logic.chooseDataSource(m_txtDataSource->text()))
            m_txtDataSource->setText(*chosen);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmDataSource::confirm()
{
    const QString problem = DataSourceLogic::checkOk(m_txtDataSource->text(), m_txtUserName->text(),
                                                     m_txtPassword->text());
    // A non-empty problem text refuses OK: it is shown with an exclamation icon and the dialog
    // stays open with the user's entries.
    if (!problem.isEmpty()) {
        m_prompter.inform(problem, PromptIcon::Exclamation);
        return;
    }
    // The three texts are captured by value at OK time, so the change does not depend on the
    // dialog's boxes when the commit applies it.
    m_commit([dataSource = m_txtDataSource->text(), user = m_txtUserName->text(),
              password = m_txtPassword->text()](ReportItem &item) {
        DataSourceLogic::storeLogin(item, dataSource, user, password);
    });
    // accept follows the commit, so the dialog ends as accepted only after the change was handed
    // over.
    accept();
}

} // namespace orv
