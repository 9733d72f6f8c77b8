/*
 * Attaches the set-level dialogs to the main window: the Parameters indicator and Copy ->
 * Parameters, the instructions dialog, a validator on the description box, and the set timer with
 * its label and cmdTimer button. The handlers capture the window, set and prompter by reference,
 * so all three must outlive the window's handlers. Instructions asked for while the window is
 * hidden are held by a ShowWhenWindowShown filter until the window's next Show event.
 */
#include "setdialogs.h"

#include "failure.h"
#include "frminstructions.h"
#include "frmorvanta.h"
#include "frmparameters.h"
#include "frmtimer.h"
#include "itemedit.h"
#include "prompter.h"
#include "reportset.h"
#include "settextrules.h"
#include "settimer.h"
#include "windowlogic.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <exception>

namespace orv {

namespace {

// Sizes the dialog to its contents before centring it, so CenterForm works from the final size;
// returns exec()'s result code.
int execCentred(QDialog &dialog)
{
    dialog.adjustSize();
    FrmOrvanta::CenterForm(&dialog);
    return dialog.exec();
}

// The instructions of a set named on the command line are read before the main window is
// shown; they open once it is.
class ShowWhenWindowShown final : public QObject
{
public:
    // The filter is parented to the window, so it is deleted with the window, and it watches only
    // the window's own events.
    ShowWhenWindowShown(QWidget *window, std::function<void()> open)
        : QObject(window), m_open(std::move(open))
    {
        window->installEventFilter(this);
    }
    bool pending = false;

protected:
    // Only a Show that arrives while a request is pending opens the dialog. Pending is cleared
    // first, so a later Show opens nothing more.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && pending) {
            pending = false;
            // After the show has been painted, not inside it.
            QTimer::singleShot(0, this, [this] { m_open(); });
        }
        // The event is never swallowed: the base filter's result passes it on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

// txtDescription has no OK to refuse at: a "::" typed or pasted into it is refused as it
// comes, and the status line says why.
class DescriptionValidator final : public QValidator
{
public:
    explicit DescriptionValidator(FrmOrvanta &window) : QValidator(&window), m_window(window) {}
    // Runs on every edit, so a paste holding "::" is rejected whole and the box keeps its previous
    // text. The status message is written on each rejection.
    State validate(QString &input, int &) const override
    {
        if (!holdsFieldMarker(input))
            return Acceptable;
        m_window.writeStatus(QStringLiteral("A description cannot contain \"::\" (two colons "
                                            "in a row): the report set file could not keep it."));
        return Invalid;
    }

private:
    FrmOrvanta &m_window;
};

} // namespace

void registerSetDialogs(FrmOrvanta &window, ReportSet &set, Prompter &prompter)
{
    WindowLogic &logic = window.logic();

    window.setIndicatorDialog(Indicator::Parameters, [&window, &set, &prompter] {
        if (!set.currentItem())
            return;
        // The rows are a snapshot of the item when the dialog opens; nothing is written unless the
        // dialog is accepted.
        FrmParameters dialog(ParametersDialogLogic::rowsFor(*set.currentItem()), prompter, &window);
        // Read again: Timer1 may have run the set while the dialog was open.
        if (execCentred(dialog) != QDialog::Accepted || !set.currentItem())
            return;
        // The edited rows are captured by value, so the callback holds its own copy of them.
        commitTo(set, *set.currentItem())(
            [rows = dialog.rows()](ReportItem &item) { ParametersDialogLogic::store(item, rows); });
    });

    window.actions().setHandler(ActionId::CopyParameters, [&window, &set, &prompter] {
        runGuarded(prompter, [&] {
            if (!set.currentItem())
                return;
            FrmCopyParameters dialog(&window);
            if (execCentred(dialog) != QDialog::Accepted)
                return;
            // Gets the current item's index and the mode chosen in FrmCopyParameters, and returns
            // the text shown to the user afterwards.
            const QString result = copyParameters(set, set.CurrentItem, dialog.mode());
            prompter.inform(result, PromptIcon::Information, QStringLiteral("Parameters"));
        });
    });

    // Shared by the direct path and the deferred one; the fields are stored only when the dialog
    // is accepted.
    auto openInstructions = [&window, &set, &prompter] {
        runGuarded(prompter, [&] {
            FrmInstructions dialog(InstructionsDialogLogic::load(set), prompter, &window);
            if (execCentred(dialog) == QDialog::Accepted)
                InstructionsDialogLogic::store(set, dialog.fields());
        });
    };
    // Owned by the window through its QObject parent, so the raw pointer captured below stays
    // valid while the window can call the handler.
    auto *deferred = new ShowWhenWindowShown(&window, openInstructions);
    // With a visible window the dialog opens at once. Otherwise the request is marked pending, and
    // several requests before the next Show open the dialog only once.
    window.setInstructionsDialog([&window, deferred, openInstructions] {
        if (window.isVisible())
            openInstructions();
        else
            deferred->pending = true;
    });

    // Applied only when the form holds a line edit named txtDescription; the validator is parented
    // to the window.
    if (auto *description = window.findChild<QLineEdit *>(QStringLiteral("txtDescription")))
        description->setValidator(new DescriptionValidator(window));

    auto *timer = new SetTimer(set, logic, &window);
    // QPointer becomes null if the label is destroyed, so the callback checks it instead of
    // dangling. The designed minimum width is read once and kept as the floor.
    QPointer<QLabel> label = window.findChild<QLabel *>(QStringLiteral("lblTimerTime"));
    const int labelWidth = label ? label->minimumWidth() : 0;
    timer->setLabelBold = [label, labelWidth](bool bold) {
        if (!label)
            return;
        QFont f = label->font();
        f.setBold(bold);
        label->setFont(f);
        // As wide as the bold text in both states, so that the blinking moves nothing else
        // on the toolbar.
        QFont boldFont = f;
        boldFont.setBold(true);
        // Example: bold text 52 pixels wide plus the 8-pixel margin gives 60, and the minimum
        // becomes the larger of 60 and the designed width.
        const int wide = QFontMetrics(boldFont).horizontalAdvance(label->text()) + 8;
        label->setMinimumWidth(qMax(labelWidth, wide));
    };
    // The timer's run callback goes to the window's RunReportSet.
    timer->runSet = [&window] { window.RunReportSet(); };
    if (auto *cmdTimer = window.findChild<QToolButton *>(QStringLiteral("cmdTimer"))) {
        QObject::connect(cmdTimer, &QToolButton::clicked, &window,
                         [&window, &set, &prompter, timer] {
                             runGuarded(prompter, [&] {
                                 // Each click builds a new TimerDialogLogic, bound to the same set
                                 // and the SetTimer created above.
                                 TimerDialogLogic logic(set, *timer);
                                 FrmTimer dialog(logic, prompter, &window);
                                 execCentred(dialog);
                             });
                         });
    }
}

} // namespace orv
