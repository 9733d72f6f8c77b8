#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace orv {

// What the file commands pass to a file dialog. `filter` is the "desc|pattern|desc|pattern"
// text of the set files' dialogs.
struct FileDialogSpec
{
    QString title;
    QString folder;
    QString fileName;
    QString filter;
    QString defaultExtension;
    bool showReadOnly = false; // the Open dialog's read-only check box
    bool mustExist = true;     // the Open dialog accepts only an existing file
    QString helpPage;          // the manual's page that a Help button opens; none when empty
};

struct FileDialogChoice
{
    QString path;
    bool readOnly = false; // the read-only check box was ticked
};

// The file dialogs, replaceable by a script in tests. Nothing comes back when the user
// cancels.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<FileDialogChoice> open(const FileDialogSpec &spec) = 0;
    virtual std::optional<FileDialogChoice> save(const FileDialogSpec &spec) = 0;
};

// Turns "desc|pattern|desc|pattern" into Qt's name filters. Each entry carries its pattern
// in a last pair of parentheses, which the dialog hides; "*.*" becomes "*" so that "All
// files" also lists names without a dot.
QStringList QtNameFilters(const QString &pipeFilter);

// QFileDialog, not the desktop's own dialog, so that the read-only check box can be added.
class QtFileDialogs final : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget *parent = nullptr);
    std::optional<FileDialogChoice> open(const FileDialogSpec &spec) override;
    std::optional<FileDialogChoice> save(const FileDialogSpec &spec) override;

    // Opens a page of the manual; without it the dialogs show no Help button.
    std::function<void(const QString &page)> showHelp;

private:
    std::optional<FileDialogChoice> run(const FileDialogSpec &spec, bool saving);
    QWidget *m_parent;
};

} // namespace orv
