/*
 * Keeps the report set's items in memory, together with a serial per place and a layout version,
 * and carries out the clearing, adding, removing and moving of items. m_items and m_serials stay
 * the same length. renumber gives fresh serials and bumps the version, while removeItem and
 * moveItem carry each serial along with its item. A null view is replaced by one shared default
 * SetView, so the operations can call m_view without checking it.
 */
#include "reportset.h"

#include "appsettings.h"
#include "prompter.h"
#include "setfileevent.h"
#include "setview.h"

namespace orv {

namespace {
SetView &noView()
{
    // A function-local static, so every set without a view shares this one instance.
    static SetView none;
    return none;
}
} // namespace

ReportSet::ReportSet(AppSettings &settings, Prompter &prompter, SetView *view)
    : m_settings(settings), m_prompter(prompter), m_view(view ? view : &noView())
{
    m_items.resize(kInitialCapacity);
    m_serials.resize(kInitialCapacity);
}

ReportSet::~ReportSet() = default;

quint64 ReportSet::itemSerial(int index) const
{
    return index >= 0 && index < m_serials.size() ? m_serials.at(index) : 0;
}

int ReportSet::indexOfSerial(quint64 serial, int hint) const
{
    if (serial == 0)
        return -1;
    // Only the first ItemCount places are searched, so the empty places at the end are never
    // matched.
    const int count = qMin(int(ItemCount), int(m_serials.size()));
    if (hint >= 0 && hint < count && m_serials.at(hint) == serial)
        return hint;
    for (int i = 0; i < count; ++i) {
        if (m_serials.at(i) == serial)
            return i;
    }
    return -1;
}

void ReportSet::renumber(int from)
{
    ++m_layoutVersion;
    m_serials.resize(m_items.size());
    // For example, NewItem with ItemCount 3 calls renumber(2): place 2 gets the next serial, and
    // places 0 and 1 keep theirs.
    for (int i = qMax(from, 0); i < ItemCount && i < m_serials.size(); ++i)
        m_serials[i] = ++m_lastSerial;
}

void ReportSet::setView(SetView *view)
{
    m_view = view ? view : &noView();
}

ReportItem &ReportSet::item(int index)
{
    Q_ASSERT(index >= 0 && index < m_items.size());
    return m_items[index];
}

const ReportItem &ReportSet::item(int index) const
{
    Q_ASSERT(index >= 0 && index < m_items.size());
    return m_items[index];
}

ReportItem *ReportSet::currentItem()
{
    if (CurrentItem < 0 || CurrentItem >= ItemCount || CurrentItem >= m_items.size())
        return nullptr;
    return &m_items[CurrentItem];
}

void ReportSet::NewSet()
{
    m_view->clearReportList();
    m_view->disableTimer();
    m_items.clear();
    m_items.resize(kInitialCapacity);
    m_itemsInFile = false;
    m_serials.clear();
    m_serials.resize(kInitialCapacity);
    ++m_layoutVersion;
    // With the items gone there is no current item: BlankRecord only clears the window.
    ItemCount = 0;
    CurrentItem = -1;
    BlankRecord();
    ReadOnly = false;
    FilePath = QStringLiteral("Untitled.ovs");
    SetFile.close();
    m_view->setFormCaption();
    m_view->EnableControls();
    m_view->updateIndicators();
    Changed = false;
}

bool ReportSet::NewItem()
{
    if (ItemCount >= kMaxItems) {
        m_prompter.tell(SetFileEvent{SetFileEvent::Kind::TooManyItems});
        return false;
    }
    m_view->appendReportRow();
    ++ItemCount;
    // The kMaxItems check above keeps ItemCount within the 16-bit range, so the new index fits.
    CurrentItem = std::int16_t(ItemCount - 1);
    EnsureItemCapacity(CurrentItem);
    // The place gets a fresh item. BlankRecord then finds it through currentItem() and fills in
    // its defaults.
    m_items[CurrentItem] = ReportItem{};
    renumber(CurrentItem);
    BlankRecord();
    Changed = true;
    return true;
}

void ReportSet::BlankRecord()
{
    if (ReportItem *current = currentItem()) {
        current->RI_PRINTER = 'P';
        current->RI_QUERY = 'S';
        if (!m_settings.DefaultDataSource.isEmpty())
            current->DataSource = m_settings.DefaultDataSource;
    }
    m_view->clearItemFields();
}

void ReportSet::EnsureItemCapacity(int index)
{
    if (index <= 0) {
        if (m_items.size() < kInitialCapacity) {
            m_items.resize(kInitialCapacity);
            m_serials.resize(kInitialCapacity);
        }
        return;
    }
    if (m_items.size() - 1 >= index)
        return;
    // Places are added in steps of 5, straight to the step that holds index; the memory
    // behind them grows geometrically, so adding items one by one stays linear.
    const qsizetype missing = index - (m_items.size() - 1);
    // The needed places are rounded up to whole steps. For example, with 6 places and index 8:
    // missing is 3, steps is 1 and places becomes 11.
    const qsizetype steps = (missing + kCapacityStep - 1) / kCapacityStep;
    const qsizetype places = m_items.size() + steps * kCapacityStep;
    if (places > m_items.capacity()) {
        m_items.reserve(qMax(places, 2 * m_items.capacity()));
        m_serials.reserve(m_items.capacity());
    }
    m_items.resize(places);
    m_serials.resize(places);
}

void ReportSet::removeItem(int index)
{
    if (index < 0 || index >= ItemCount)
        return;
    m_items.removeAt(index);
    // An empty item is appended so the storage keeps its size and capacity() does not shrink.
    // Serial 0 marks the new place at the end as empty.
    m_items.append(ReportItem{});
    m_serials.removeAt(index);
    m_serials.append(0);
    ++m_layoutVersion;
    --ItemCount;
}

void ReportSet::moveItem(int from, int to)
{
    if (from < 0 || from >= ItemCount || to < 0 || to >= ItemCount || from == to)
        return;
    m_items.move(from, to);
    // m_serials is moved the same way as m_items, so the item's serial follows it to its new
    // place.
    m_serials.move(from, to);
    ++m_layoutVersion;
}

} // namespace orv
