#pragma once

#include "reportitem.h"
#include "setfilehandle.h"

#include <QChar>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace orv {

struct AppSettings;
class Prompter;
class SetView;
struct SetText;

// The one report set of the program: its items, the set-level fields and the set file
// held open while the set is current. Field and operation names follow the set file's keys
// and the program's routine names. The window effects of the operations go to a SetView;
// every message goes through the Prompter.
//
// Items live in a storage that starts with 6 places and grows by 5; places past ItemCount
// hold empty items. item(i) is valid for 0 <= i < capacity().
class ReportSet final
{
public:
    // Item counts and indexes are 16-bit; a set never holds more.
    static constexpr int kMaxItems = 32767;
    static constexpr int kInitialCapacity = 6;
    static constexpr int kCapacityStep = 5;

    ReportSet(AppSettings &settings, Prompter &prompter, SetView *view = nullptr);
    ~ReportSet();
    Q_DISABLE_COPY_MOVE(ReportSet)

    void setView(SetView *view);

    // --- the set (public as in the routines that use them) ---
    QString FilePath = QStringLiteral("Untitled.ovs");
    std::int16_t ItemCount = 0;
    std::int16_t CurrentItem = -1;
    bool Changed = false;
    bool ReadOnly = false;
    bool OpenReadOnly = false;
    QString TimerDate;
    QString TimerTime;
    QString Instructions;             // one line, line breaks held as "||"
    QChar DisplayInstructions = u'N'; // 'Y' opens the instructions window on opening

    // The set file, held from opening or saving until the set is cleared or saved again.
    SetFileHandle SetFile;

    ReportItem &item(int index);
    const ReportItem &item(int index) const;
    int capacity() const { return int(m_items.size()); }
    // A number that names the item in place `index` for as long as it is in this set: it
    // moves with the item when items are moved or removed, and a copy made by Duplicate or
    // an item read from a file gets a new one. 0 for an empty place. Not saved. A run uses
    // it to find its items again after the user has changed the list.
    quint64 itemSerial(int index) const;
    // The place of the item with that serial among the ItemCount items, or -1 when it is
    // no longer in the set. `hint` is tried first.
    int indexOfSerial(quint64 serial, int hint = -1) const;
    // Changes whenever items are added, removed, moved or replaced (not when an item's
    // fields change), so that a run can tell that what it knows of the order still holds.
    quint64 layoutVersion() const { return m_layoutVersion; }
    // The item at CurrentItem, or nullptr when there is none.
    ReportItem *currentItem();

    // --- the model's own operations ---
    void NewSet();
    // false (after telling TooManyItems) when the set already holds kMaxItems items.
    bool NewItem();
    void BlankRecord();
    void EnsureItemCapacity(int index);

    // List commands: items are copied whole. removeItem shifts the later items up and
    // leaves an empty place at the old end; moveItem takes the item out and puts it at `to`.
    void removeItem(int index);
    void moveItem(int from, int to);

    // --- files ---
    // How an OpenReportSet ended. The routine's own yes/no answer cannot tell: a missing
    // file and an unrecognised one answer yes as well.
    enum class OpenOutcome { Opened, NotFound, Unrecognized, ReadFailed, OpenFailed, TooManyItems };
    struct OpenResult
    {
        OpenOutcome outcome = OpenOutcome::OpenFailed;
        // ReadFailed and TooManyItems: the file's line that failed (from 1, the version line
        // being line 1); 0 when the file failed as a whole.
        int failedLine = 0;
        // The routine's answer: no only when the opening itself failed (the file is let go).
        bool answer = false;
        explicit operator bool() const { return answer; }
    };

    bool SaveSet(const QString &sFileName);
    // Every message on the way goes to the prompter's tell() as it happens, as a
    // SetFileEvent.
    OpenResult OpenReportSet(const QString &path, const QString &title);
    bool OpenAndLockFile(const QString &sFilePath);

    // Called by OpenReportSet after NewSet and before the file is taken (the log purge).
    std::function<void(const QString &setPath)> beforeOpen;

    // For callers that only pass the items on (orvanta-run --show): when false,
    // OpenReportSet reads a current-format file through once to check it, take its set
    // fields and count its items (ItemCount), but keeps none of them: forEachItem reads
    // them again from the held file, one at a time, so memory stays flat however many
    // items the set holds. item() must not be asked for them. Older formats are read whole.
    bool keepItems = true;
    // Hands each item, in order, to `each`: from memory, or read again from the file when
    // they were not kept. False when the file can no longer be read; the items handed out
    // so far stand.
    bool forEachItem(const std::function<void(const ReportItem &)> &each);

    AppSettings &settings() { return m_settings; }
    Prompter &prompter() { return m_prompter; }

private:
    // The readers of the two formats; both tell their own failures and return how the
    // reading ended (Opened, ReadFailed or TooManyItems, with the failed line).
    OpenResult OpenReportSet1_1(const QString &path);
    OpenResult OpenReportSet10(const QString &sFileWithPath);
    // OpenReportSet1_1 without keeping the items (keepItems false).
    OpenResult openReportSet1_1Unkept(const QString &path);
    void takeSetFields(const SetText &read);
    // The common end of a successful read: list, current item, title, recent files.
    void afterRead(const QString &path, bool showInstructions);
    void replaceItems(QList<ReportItem> &&items);
    // m_serials sized like m_items: new places get 0, then `from`..ItemCount-1 fresh ones.
    void renumber(int from);

    AppSettings &m_settings;
    Prompter &m_prompter;
    SetView *m_view;
    QList<ReportItem> m_items;
    QList<quint64> m_serials; // parallel to m_items
    quint64 m_lastSerial = 0;
    quint64 m_layoutVersion = 0;
    // The items of the open set are in the held file, not in m_items (keepItems false),
    // and how its text is encoded.
    bool m_itemsInFile = false;
    bool m_fileIsUtf8 = true;
};

} // namespace orv
