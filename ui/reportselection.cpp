#include "reportselection.h"

#include "mainview.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "reportset.h"
#include "runtimeaccess.h"
#include "windowlogic.h"

namespace orv {

namespace {

constexpr int kNameWidth = 50; // a database name, as the login fields
constexpr int kTableWidth = RuntimeAccess::kTableNameWidth;
constexpr int kAliasWidth = 10;
constexpr int kFilterWidth = 2000;

// A zero-filled library buffer of `size` bytes starting with `text` (cut to fit, keeping a
// zero byte at the end).
QByteArray bufferWith(const QByteArray &text, int size)
{
    QByteArray buffer(size, '\0');
    const qsizetype n = std::min<qsizetype>(text.size(), size - 1);
    std::copy_n(text.constData(), n, buffer.data());
    return buffer;
}

QString cutText(const QString &text, qsizetype width)
{
    return text.size() > width ? text.left(width) : text;
}

} // namespace

ReportSelection::ReportSelection(WindowLogic &window, RuntimeAccess &access)
    : m_window(window), m_access(access)
{
}

void ReportSelection::selectReportClicked()
{
    ReportSet &set = m_window.set();
    if (m_window.view().selectedRow() == -1 && !set.NewItem())
        return;
    SelectReportForItem();
    set.Changed = true;
}

void ReportSelection::SelectReportForItem()
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    ReportItem *item = set.currentItem();
    if (!item)
        return;
    QString library = item->RI_LIBRARY;
    QString report;
    m_access.ClearReportError();
    const RuntimeAccess::Selection selection =
        m_access.SelectRuntimeReport(library, report, QString(), QString(), QString());
    // After this item took the chosen report, so that it is not asked about as well.
    const auto closed = [this] {
        if (chooserClosed)
            chooserClosed();
    };
    if (!selection.failure.isEmpty()) {
        m_window.prompter().inform(selection.failure);
        closed();
        return;
    }
    item->RI_LIBRARY = library;
    if (selection.handle != 0) {
        view.setDescriptionText(SplitPath(report).baseName);
        view.setRowText(set.CurrentItem, TrimAtNull(view.descriptionText().toUtf8()));
        // The description box may have run the list commands' handler; the item is the same.
        item = set.currentItem();
        item->RI_REPORT = report;
        FillBoxes(set.CurrentItem);
        m_window.EnableControls();
        set.Changed = true;
    } else {
        m_access.setLastReportError(m_access.GetCurrentReportError(0));
        if (m_access.LastErrorCode() == u'C') {
            if (item->RI_REPORT.trimmed().isEmpty() && deleteItem)
                deleteItem();
        } else {
            m_window.prompter().ask(Prompt{QStringLiteral("Error ") +
                                               QString::number(m_access.LastErrorCode()) +
                                               QStringLiteral(" reading ") + library,
                                           QStringLiteral("Orvanta"), PromptIcon::Critical,
                                           PromptButtons::OkCancel, PromptAnswer::Ok});
        }
    }
    set.Changed = true;
    closed();
}

void ReportSelection::FillBoxes(int index)
{
    ReportSet &set = m_window.set();
    MainView &view = m_window.view();
    view.setBusy(true);
    std::int32_t handle = 0;
    if (index >= 0 && index < set.ItemCount) {
        ReportItem &item = set.item(index);
        // What was read from the previous item's report no longer applies.
        Saved = SavedReportSettings{};
        m_access.ClearReportError();
        const RuntimeAccess::Selection selection = m_access.SelectRuntimeReport(
            item.RI_LIBRARY, item.RI_REPORT, item.DataSource, item.UserName, item.Password);
        handle = selection.handle;
        if (!selection.failure.isEmpty()) {
            m_window.prompter().inform(selection.failure, PromptIcon::Exclamation,
                                       QStringLiteral("Program Error"));
        } else if (handle != 0) {
            GetReportSettings(handle);
        } else {
            m_access.setLastReportError(m_access.GetCurrentReportError(0));
            if (m_access.LastReportError() != 0)
                m_window.prompter().inform(m_access.lastErrorMessage().trimmed());
        }
        // The item is shown whether or not its report could be opened: the boxes always
        // belong to the current item, so that typing a description changes that item.
        // (The storage may have moved while a message was up.)
        if (index < set.ItemCount) {
            const ReportItem &shown = set.item(index);
            view.setLibraryText(ShortenPath(shown.RI_LIBRARY, 50));
            view.setReportText(ShortenPath(shown.RI_REPORT, 50));
            view.setDescriptionText(shown.Description.trimmed());
        }
        m_window.UpdateIndicators();
        m_window.EnableControls();
    }
    if (handle != 0)
        m_access.EndRuntimeReport(handle);
    view.setBusy(false);
}

void ReportSelection::GetReportSettings(std::int32_t handle)
{
    RuntimeApi &api = m_access.api();
    QString notes;
    auto note = [&](const QString &label) { notes += u'\r' + m_access.lastErrorMessage() + label; };

    m_access.ClearReportError();
    QByteArray master(kTableWidth, '\0');
    if (api.getMasterTableName(handle, master.data(), kTableWidth) != 0) {
        m_access.GetCurrentReportError(handle);
        if (m_access.LastErrorCode() != 0)
            note(QStringLiteral(" getMasterTableName"));
    }
    Saved.RI_MASTER = TrimAtNull(master);

    m_access.ClearReportError();
    // The report was opened with the item's own data source, which the runtime would echo
    // back; an empty one leaves the data source saved in the report to be read. The handle
    // ends after these reads, so the item's choice is not lost.
    api.setDataSource(handle, "");
    QByteArray dataSource(RuntimeAccess::kDataSourceWidth, '\0');
    api.getDataSource(handle, dataSource.data(), RuntimeAccess::kDataSourceWidth);
    if (m_access.GetCurrentReportError(handle) != 0)
        note(QString());
    Saved.DataSource = TrimAtNull(dataSource);

    m_access.ClearReportError();
    QByteArray filter(kFilterWidth, '\0');
    api.getFilter(handle, filter.data(), kFilterWidth);
    if (m_access.GetCurrentReportError(handle) != 0)
        note(QStringLiteral(" getFilter"));
    Saved.RI_FILTER = cutText(TrimAtNull(filter), kFilterWidth);

    Saved.JoinAlias.fill(QString());
    Saved.JoinTable.fill(QString());
    auto endOrOk = [this] {
        return m_access.LastErrorCode() == 0 || m_access.LastErrorCode() == u'I';
    };
    m_access.ClearReportError();
    QByteArray table(kTableWidth, '\0');
    QByteArray alias(kAliasWidth, '\0');
    api.getFirstJoinInfo(handle, table.data(), kTableWidth, alias.data(), kAliasWidth);
    m_access.GetCurrentReportError(handle);
    if (!endOrOk()) {
        note(QStringLiteral(" GetFirstJoinInfo"));
    } else {
        // Stored before the end test: a list that ends at once leaves position 0 with
        // what the buffers held (normally empty), which ends the list for its readers.
        int p = 0;
        do {
            Saved.JoinTable[p] = TrimAtNull(table);
            Saved.JoinAlias[p] = TrimAtNull(alias);
            m_access.ClearReportError();
            table.fill('\0');
            alias.fill('\0');
            api.getNextJoinInfo(handle, table.data(), kTableWidth, alias.data(), kAliasWidth);
            m_access.GetCurrentReportError(handle);
            if (!endOrOk())
                note(QStringLiteral(" getNextJoinInfo"));
            ++p;
        } while (m_access.LastErrorCode() != u'I' && p < SavedReportSettings::kJoinCount);
    }

    if (!notes.isEmpty())
        m_window.prompter().inform(QStringLiteral("Errors encountered in GetReportSettings") +
                                       u'\r' + notes,
                                   PromptIcon::Exclamation);
}

std::int32_t ReportSelection::SelectDataSource(std::int32_t handle, QByteArray &dataSource)
{
    constexpr int width = RuntimeAccess::kDataSourceWidth;
    QByteArray buffer = bufferWith(dataSource, width);
    const std::int32_t result = m_access.api().chooseDataSource(handle, buffer.data(), width);
    dataSource = buffer;
    return result;
}

std::int32_t ReportSelection::SelectTable(std::int32_t handle, QByteArray &table,
                                          QByteArray &dataSource, const QString &databaseName)
{
    constexpr int sourceWidth = RuntimeAccess::kDataSourceWidth;
    const PaddedBuffer source = PadBuffer(TrimAtNull(dataSource), sourceWidth);
    const PaddedBuffer database = PadBuffer(databaseName, kNameWidth);
    QByteArray tableBuffer = bufferWith(table, kTableWidth);
    QByteArray sourceBuffer = source.ok() ? source.bytes : bufferWith(dataSource, sourceWidth);
    QByteArray databaseBuffer = database.ok() ? database.bytes : QByteArray(kNameWidth, '\0');
    const std::int32_t result =
        m_access.api().chooseTable(handle, tableBuffer.data(), kTableWidth, sourceBuffer.data(),
                                   sourceWidth, databaseBuffer.data(), kNameWidth);
    table = tableBuffer;
    dataSource = sourceBuffer;
    return result;
}

} // namespace orv
