#pragma once

#include <QDialog>

namespace orv {

class Prompter;

// "Version 1.1.0005": major, minor and the revision with at least four digits.
QString versionText(int major, int minor, int revision);
// The program's own version text, from the project's version.
QString programVersionText();

// frmAbout, "About Orvanta": the program's symbol, name, version and the report writer it
// serves, and an OK button that Enter and Esc press.
class FrmAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAbout(Prompter &prompter, QWidget *parent = nullptr);
};

} // namespace orv
