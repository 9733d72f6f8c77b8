#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace orv::test {

// Acts on the next modal dialog: a zero-time timer looks for the active modal widget and,
// once there is one, hands it to `act` (which must close it). Call before the code that
// opens the dialog.
inline void onNextModal(std::function<void(QWidget *)> act, int triesLeft = 500)
{
    QTimer::singleShot(0, qApp, [act = std::move(act), triesLeft]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        if (triesLeft > 0)
            onNextModal(std::move(act), triesLeft - 1);
    });
}

// Presses `button` in the next message box and records its text.
inline void answerNextMessage(QMessageBox::StandardButton button, QString *text = nullptr)
{
    onNextModal([button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        if (text)
            *text = box->text();
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    });
}

// Closes the next pop-up menu (the list's right-click menu).
inline void closeNextPopup(int triesLeft = 500)
{
    QTimer::singleShot(0, qApp, [triesLeft] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        else if (triesLeft > 0)
            closeNextPopup(triesLeft - 1);
    });
}

} // namespace orv::test
