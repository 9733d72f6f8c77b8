#include "runtimeaccess.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace orv {

namespace {
// The application title that chooseReport shows in its dialogs.
constexpr char kAppTitle[] = "OrvantaS32";
constexpr int kReportWidth = 255;
constexpr int kLoginWidth = 50;
} // namespace

PaddedBuffer PadBuffer(const QString &text, int width)
{
    PaddedBuffer result;
    QByteArray bytes = TrimBlanks(text).toUtf8();
    if (bytes.size() > width) {
        result.error =
            u"The text \"%1\" is longer than its buffer of %2 bytes."_s
                .arg(TrimBlanks(text).left(40) + (bytes.size() > 40 ? u"..."_s : QString()))
                .arg(width);
        return result;
    }
    bytes.append(width - bytes.size(), '\0');
    result.bytes = std::move(bytes);
    return result;
}

QString TrimAtNull(const QByteArray &buffer)
{
    const qsizetype zero = buffer.indexOf('\0');
    if (zero >= 0)
        return QString::fromUtf8(buffer.constData(), zero);
    return TrimBlanks(QString::fromUtf8(buffer));
}

RuntimeAccess::RuntimeAccess(RuntimeApi &api) : m_api(api)
{
    ClearReportError();
}

void RuntimeAccess::ClearReportError()
{
    m_lastErrorCode = 0;
    m_lastErrorText = QByteArray("0") + QByteArray(kErrorTextWidth - 1, ' ');
}

RuntimeAccess::Selection RuntimeAccess::SelectRuntimeReport(QString &library, QString &report,
                                                            const QString &dataSource,
                                                            const QString &userName,
                                                            const QString &password)
{
    Selection result;
    if (m_currentReportHandle != 0) {
        if (m_currentReportHandle != m_runningReportHandle)
            m_api.endReport(m_currentReportHandle);
        m_currentReportHandle = 0;
    }
    PaddedBuffer reportBuffer = PadBuffer(report, kReportWidth);
    PaddedBuffer libraryBuffer = PadBuffer(library, kReportWidth);
    PaddedBuffer dataSourceBuffer = PadBuffer(dataSource, kDataSourceWidth);
    const PaddedBuffer userBuffer = PadBuffer(userName, kLoginWidth);
    const PaddedBuffer passwordBuffer = PadBuffer(password, kLoginWidth);
    for (const PaddedBuffer *buffer : std::initializer_list<const PaddedBuffer *>{
             &reportBuffer, &libraryBuffer, &dataSourceBuffer, &userBuffer, &passwordBuffer}) {
        if (!buffer->ok()) {
            result.failure = buffer->error;
            return result;
        }
    }
    result.handle = m_api.chooseReport(
        kAppTitle, libraryBuffer.bytes.data(), kReportWidth, reportBuffer.bytes.data(),
        kReportWidth, userBuffer.bytes.constData(), passwordBuffer.bytes.constData(),
        dataSourceBuffer.bytes.data(), kDataSourceWidth);
    m_currentReportHandle = result.handle;
    library = TrimAtNull(libraryBuffer.bytes);
    report = TrimAtNull(reportBuffer.bytes);
    return result;
}

std::int32_t RuntimeAccess::GetCurrentReportError(std::int32_t handle)
{
    QByteArray message = m_lastErrorText.leftJustified(kErrorTextWidth, ' ', true);
    // The code buffer holds the character and a zero, preset with the code in hand.
    char code[2] = {char(m_lastErrorCode & 0xFF), '\0'};
    const std::int32_t result = m_api.getErrorInfo(handle, message.data(), kErrorTextWidth, code);
    m_lastErrorCode = static_cast<unsigned char>(code[0]);
    m_lastErrorText = message;
    return result;
}

std::optional<QString> RuntimeAccess::outputPath(std::int32_t handle)
{
    // A path rarely needs more; a longer one is asked for again with room for it.
    QByteArray path(4096, '\0');
    std::int32_t length = m_api.getOutputPath(handle, path.data(), std::int32_t(path.size()));
    if (length >= path.size() && length < (1 << 20)) {
        path = QByteArray(length + 1, '\0');
        length = m_api.getOutputPath(handle, path.data(), std::int32_t(path.size()));
    }
    if (length < 0)
        return std::nullopt;
    if (length >= path.size())
        return QString(); // it changed under us: no name is better than a cut one
    return QString::fromUtf8(path.constData(), length);
}

std::optional<QList<WrittenFile>> RuntimeAccess::writtenFiles(std::int32_t handle)
{
    // A split run writes a file per group: the list ends where the runtime says so, or at a
    // bound no set of groups reaches in practice.
    constexpr std::int32_t kMaxFiles = 1 << 20;
    QList<WrittenFile> files;
    for (std::int32_t i = 0; i < kMaxFiles; ++i) {
        QByteArray path(4096, '\0');
        QByteArray group(4096, '\0');
        QByteArray mailTo(1024, '\0');
        std::int32_t split = 0;
        std::int32_t hasMail = 0;
        const std::int32_t length = m_api.getWrittenFile(
            handle, i, path.data(), std::int32_t(path.size()), &split, group.data(),
            std::int32_t(group.size()), &hasMail, mailTo.data(), std::int32_t(mailTo.size()));
        if (length == -2)
            return std::nullopt;
        if (length < 0)
            break;
        // A path too long for the buffer is not named at all: no name is better than a cut
        // one.
        if (length >= path.size())
            continue;
        files.append({QString::fromUtf8(path.constData(), length), split != 0, TrimAtNull(group),
                      hasMail != 0, TrimAtNull(mailTo)});
    }
    return files;
}

void RuntimeAccess::EndRuntimeReport(std::int32_t handle)
{
    m_api.endReport(handle);
}

} // namespace orv
