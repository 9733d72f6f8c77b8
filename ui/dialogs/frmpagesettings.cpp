/*
 * Edits the copies, start page and end page of the current item as three free-text boxes, each
 * filled through PageSettingsLogic::showNumber. OK runs confirm(): PageSettingsLogic::checkOk
 * judges the three texts, and any problem is shown while the dialog stays open. When there is
 * none, a function that calls PageSettingsLogic::store is handed to the commit callback and the
 * dialog accepts.
 */
#include "frmpagesettings.h"

#include "okcancel.h"
#include "pagesettingslogic.h"
#include "prompter.h"
#include "reportitem.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orv {

FrmPageSettings::FrmPageSettings(const ReportItem &item, ItemCommit commit, Prompter &prompter,
                                 QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit)), m_prompter(prompter)
{
    setObjectName(u"frmPageSettings"_s);
    setWindowTitle(u"Page Settings"_s);

    // Builds one numeric box, about ten digits wide plus 12 pixels, named from name and filled
    // with value as showNumber formats it.
    auto box = [this](const char *name, double value) {
        auto *edit = new QLineEdit(PageSettingsLogic::showNumber(value), this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(u"0000000000"_s) + 12);
        return edit;
    };
    m_txtCopies = box("txtRI_COPIES", item.RI_COPIES);
    m_txtBegPage = box("txtRI_BEGPAGE", item.RI_BEGPAGE);
    m_txtEndPage = box("txtRI_ENDPAGE", item.RI_ENDPAGE);

    const OkCancel okCancel = makeOkCancel(this);
    QDialogButtonBox *buttons = okCancel.box;
    QPushButton *cmdOK = okCancel.ok;
    QPushButton *cmdCancel = okCancel.cancel;

    auto *form = new QFormLayout(this);
    form->addRow(u"&Copies"_s, m_txtCopies);
    form->addRow(u"&Start Page"_s, m_txtBegPage);
    form->addRow(u"&End Page"_s, m_txtEndPage);
    form->addRow(buttons);

    connect(cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmPageSettings::confirm()
{
    const QString problem =
        PageSettingsLogic::checkOk(m_txtCopies->text(), m_txtBegPage->text(), m_txtEndPage->text());
    // An empty problem text means all three boxes passed the check.
    if (!problem.isEmpty()) {
        m_prompter.inform(problem, PromptIcon::Exclamation);
        return;
    }
    // The texts are captured by value at the moment of OK and passed unparsed, so store does the
    // conversion itself.
    m_commit([copies = m_txtCopies->text(), begin = m_txtBegPage->text(),
              end = m_txtEndPage->text()](ReportItem &item) {
        PageSettingsLogic::store(item, copies, begin, end);
    });
    accept();
}

} // namespace orv
