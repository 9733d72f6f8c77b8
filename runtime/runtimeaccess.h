#pragma once

#include "blanks.h"
#include "runtimeapi.h"
#include "writtenfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace orv {

// A text made ready for a fixed-width library buffer, or why it could not be.
struct PaddedBuffer
{
    QByteArray bytes; // exactly `width` bytes; QByteArray keeps a zero byte after them
    QString error;    // non-empty when the text does not fit
    bool ok() const { return error.isEmpty(); }
};

// The text without leading and trailing blanks, as UTF-8, followed by zero bytes up to
// `width` bytes. A trimmed text longer than `width` bytes fails; the caller reports it.
PaddedBuffer PadBuffer(const QString &text, int width);

// The buffer up to its first zero byte (an empty text when that is the first byte); a
// buffer without a zero byte comes back with its leading and trailing blanks removed.
QString TrimAtNull(const QByteArray &buffer);

// The one access layer through which the program reaches the runtime library, and the
// program-wide state that goes with it (one object for the whole program).
class RuntimeAccess final
{
public:
    static constexpr int kErrorTextWidth = 80;

    explicit RuntimeAccess(RuntimeApi &api);
    Q_DISABLE_COPY_MOVE(RuntimeAccess)

    RuntimeApi &api() const { return m_api; }

    // A data source is a DSN or a database file's path; paths are longer than the
    // 50 bytes of a login field, so it has the width of the other paths.
    static constexpr int kDataSourceWidth = 255;
    // A table name, schema-qualified or not, as the master table and join choosers and the
    // run pass it: wider than the 50 bytes of a login field, since catalogs allow 63 bytes
    // and more (a qualified name twice that), and a name cut short names no table.
    static constexpr int kTableNameWidth = 256;
    // A query (saved, own or combined) is at most this many bytes of UTF-8.
    static constexpr int kFilterWidth = 2000;

    // The handle last returned by SelectRuntimeReport; 0 at start.
    std::int32_t CurrentReportHandle() const { return m_currentReportHandle; }
    // The report `handle` was ended by whoever selected it: when it is the current one,
    // the next selection must not end it a second time.
    void forgetReport(std::int32_t handle)
    {
        if (m_currentReportHandle == handle)
            m_currentReportHandle = 0;
    }
    // The report that RunReportItem is running, from its selection to its end; 0 when
    // none. The event loop turns while it runs and the list may show another item then:
    // selecting that item's report must not end the one that runs.
    std::int32_t runningReportHandle() const { return m_runningReportHandle; }
    void setRunningReportHandle(std::int32_t handle) { m_runningReportHandle = handle; }
    // The library's one-character error code as its character code; 0 = none.
    std::int32_t LastErrorCode() const { return m_lastErrorCode; }
    void setLastErrorCode(std::int32_t code) { m_lastErrorCode = code; }
    // The library's error message exactly as its 80-byte buffer came back.
    const QByteArray &LastErrorText() const { return m_lastErrorText; }
    // Result of the latest error fetch or join/parameter setting; non-zero = error.
    std::int32_t LastReportError() const { return m_lastReportError; }
    void setLastReportError(std::int32_t result) { m_lastReportError = result; }
    // Just before and just after the latest execution (whole seconds); null before the
    // first one. They keep their values between items and between runs.
    const QDateTime &RunStarted() const { return m_runStarted; }
    const QDateTime &RunEnded() const { return m_runEnded; }
    void setRunStarted(const QDateTime &when) { m_runStarted = when; }
    void setRunEnded(const QDateTime &when) { m_runEnded = when; }

    // LastErrorCode 0 and LastErrorText the digit 0 followed by 79 blanks.
    void ClearReportError();

    struct Selection
    {
        std::int32_t handle = 0;
        QString failure; // a text too long for its buffer; the library was not asked
    };
    // Ends the previous report (unless it is the running one), then opens library/report. library
    // and report come back with what the library left in their buffers (cut at the zero byte).
    Selection SelectRuntimeReport(QString &library, QString &report, const QString &dataSource,
                                  const QString &userName, const QString &password);

    // The library's error result for the handle (non-zero = pending; handle 0: the error of
    // a failed selection); leaves the code in LastErrorCode and the text in LastErrorText.
    std::int32_t GetCurrentReportError(std::int32_t handle);

    void EndRuntimeReport(std::int32_t handle);

    // The file the report's output goes to as the runtime tells it (getOutputPath): before
    // the run the file it will write, after it the file it wrote; empty when none. nullopt
    // when the runtime cannot tell (it lacks the routine).
    std::optional<QString> outputPath(std::int32_t handle);

    // After a run: every file it wrote (getWrittenFile), one per group when its output was
    // split by group. nullopt when the runtime cannot tell (it lacks the routine).
    std::optional<QList<WrittenFile>> writtenFiles(std::int32_t handle);

    // LastErrorText as messages show it.
    QString lastErrorMessage() const { return TrimAtNull(m_lastErrorText); }

private:
    RuntimeApi &m_api;
    std::int32_t m_currentReportHandle = 0;
    std::int32_t m_runningReportHandle = 0;
    std::int32_t m_lastErrorCode = 0;
    QByteArray m_lastErrorText;
    std::int32_t m_lastReportError = 0;
    QDateTime m_runStarted;
    QDateTime m_runEnded;
};

} // namespace orv
