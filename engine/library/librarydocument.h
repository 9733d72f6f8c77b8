#pragma once

#include "library/reportdefinition.h"
#include "library/reportlibrary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace orv::engine {

// A report library open for editing: its reports as values, the file they came from, and
// what that file looked like when it was read, so that a save never overwrites a change
// made meanwhile by someone else, and never drops a hand-written comment unnoticed. Every
// edit is a call that checks the result and then emits reportsChanged(); an editor's undo
// commands swap whole reports in with replaceReport() or setReports(). A report is kept as
// the reader would give it back (its parameters in the order of their names). Qt Core only.
class LibraryDocument final : public QObject
{
    Q_OBJECT

public:
    // How the file on disk compares with what a save writes.
    enum class FileShape {
        Canonical,   // a save writes the same layout (or there is no file yet)
        Reformatted, // a save keeps every report but not the file's layout
        Comments,    // a save drops the file's comments
    };

    struct OpenResult
    {
        ReportLibrary::LoadResult load; // the reader's result, with line and column
        FileShape shape = FileShape::Canonical;
    };

    struct EditResult
    {
        bool ok = false;
        QString error;
    };

    enum class SaveStatus {
        Saved,
        ChangedOnDisk, // the file changed since it was read; nothing written
        Failed,        // nothing written; error says why
    };

    struct SaveResult
    {
        SaveStatus status = SaveStatus::Failed;
        QString error;
        QString backupPath; // the old file kept as NAME.toml~, when one was kept
    };

    struct SaveOptions
    {
        // Write even when the file changed since it was read (the user said so); the
        // changed file is kept as NAME.toml~.
        bool overwriteChanged = false;
    };

    explicit LibraryDocument(QObject *parent = nullptr);

    // An empty library to be saved at path (which may name a file that does not exist).
    void newLibrary(const QString &path);
    OpenResult open(const QString &path);

    QString path() const { return m_path; }
    FileShape fileShape() const { return m_shape; }
    bool isModified() const { return m_modified; }

    const QList<ReportDefinition> &reports() const { return m_reports; }
    // The report of that name (letter case ignored), -1 when none.
    int indexOf(const QString &name) const;

    // Why the report cannot stand in the library at index (-1: as a new one): what the
    // reader would say of it, or a name another report has. Nothing when it can.
    QString check(const ReportDefinition &report, int index = -1) const;

    EditResult addReport(const ReportDefinition &report);
    EditResult replaceReport(int index, const ReportDefinition &report);
    void removeReport(int index);
    void moveReport(int from, int to);
    // Every report at once (undo of a larger change); not checked.
    void setReports(const QList<ReportDefinition> &reports);

    // The text a save writes.
    QByteArray text() const;
    SaveResult save() { return save(SaveOptions()); }
    SaveResult save(const SaveOptions &options);
    // Saves to another file, which then is the document's file; whatever was there is
    // replaced (the caller asked), and no copy of it is kept.
    SaveResult saveAs(const QString &path);

Q_SIGNALS:
    void reportsChanged();
    void modifiedChanged(bool modified);

private:
    // What a file looked like: changed when any of these differ.
    struct DiskStamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QByteArray hash;
        bool operator==(const DiskStamp &) const = default;
    };
    static DiskStamp stampOf(const QString &path, QByteArray *bytes = nullptr);

    void changed();
    void setModified(bool modified);
    SaveResult write(const QString &path, const QByteArray *keep);

    QString m_path;
    QList<ReportDefinition> m_reports;
    DiskStamp m_stamp;
    FileShape m_shape = FileShape::Canonical;
    bool m_modified = false;
};

} // namespace orv::engine
