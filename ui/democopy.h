#pragma once

#include <QString>

namespace orv {

// Help -> Open the Demo: the installed demo (its set, report library and database) copied
// into a folder of the user's own, so that the set opens writable, its outputs land beside
// it and its log can be written. The installed folder is read-only and its set names its
// outputs by plain names, which would otherwise resolve against wherever the program was
// started. No widgets: the main window asks the questions, through FileCommands.
class DemoCopy final
{
public:
    DemoCopy(const QString &sourceFolder, const QString &targetFolder);

    // The demo the program ships: ../share/orvanta/examples from the program's folder, or,
    // in a build tree, ../examples.
    static QString installedFolder();
    // "Orvanta demo" in the user's documents folder ($XDG_DOCUMENTS_DIR), or in the
    // program's data folder when there is no documents folder.
    static QString defaultTarget();

    QString sourceFolder() const { return m_source; }
    QString targetFolder() const { return m_target; }
    // The copy's set file.
    QString setPath() const;
    bool hasDemo() const;        // the source holds a demo set
    bool hasEarlierCopy() const; // the target holds a set from an earlier copy

    // Writes (or replaces) the copy: the library and the database byte for byte, the set with
    // its library, and outputs named relative to the demo, re-pointed into the copy. Each file
    // is written beside its target and renamed into place. The error says what failed;
    // empty when the copy is complete.
    QString make() const;

    // The set text of the copy, made from the demo's set text (CR LF lines; UTF-8).
    QString rewriteSet(const QString &text) const;

private:
    QString m_source;
    QString m_target;
};

} // namespace orv
