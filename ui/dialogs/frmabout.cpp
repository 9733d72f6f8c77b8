/*
 * Builds the About window: a framed panel with a 48-pixel logo label spanning three rows beside
 * the name, version and platform labels, and an OK button below, all at a fixed size. The labels
 * are created here with object names and no text, and FillAboutLabels is called only after the
 * sizing. Any exception from either call is shown through the prompter rather than stopping the
 * constructor.
 */
#include "frmabout.h"

#include "failure.h"
#include "frmsplash.h"
#include "orvantaversion.h"
#include "prompter.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

namespace orv {

QString versionText(int major, int minor, int revision)
{
    // The field width 4 with a '0' fill pads only the revision; major and minor get no padding,
    // and a revision wider than four digits, such as 12345, prints in full.
    return u"Version %1.%2.%3"_s.arg(major).arg(minor).arg(revision, 4, 10, QChar(u'0'));
}

QString programVersionText()
{
    return versionText(ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_REVISION);
}

FrmAbout::FrmAbout(Prompter &prompter, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmAbout"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *frame = new QFrame(this);
    frame->setObjectName(u"Frame1"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    QFont font = this->font();
    font.setPointSizeF(9.75);
    // Every label gets the frame as parent and the 9.75-point copy of the dialog font, which is
    // captured by reference and lives until the constructor ends.
    auto label = [frame, &font](const char *name) {
        auto *l = new QLabel(frame);
        l->setObjectName(QLatin1String(name));
        l->setFont(font);
        return l;
    };
    auto *imgLogo = label("imgLogo");
    imgLogo->setFixedSize(48, 48);
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(16);
    grid->addWidget(imgLogo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label("lblApplication"), 0, 1);
    grid->addWidget(label("lblVersion"), 1, 1);
    grid->addWidget(label("lblPlatform"), 2, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cmdOK = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    outer->addWidget(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    frame->setMinimumWidth(300);

    try {
        adjustSize();
        FillAboutLabels(this);
    } catch (...) {
        // The window still opens with what was filled so far.
        prompter.inform(describeFailure(std::current_exception()).description);
    }
    // The title is set outside the try, so it appears even when filling the labels failed.
    setWindowTitle(u"About "_s + u"Orvanta"_s);
}

} // namespace orv
