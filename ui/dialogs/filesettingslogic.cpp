/*
 * Backs the File Settings dialog. load() turns the stored settings into box texts. confirm()
 * checks the boxes in a fixed order and returns the box to focus on the first problem. It writes
 * every field into the settings only after all checks pass, so a refusal leaves the settings as
 * they were. chooseDataSource() asks the runtime's picker for a default data source, starting from
 * an empty buffer. It only returns the choice; confirm() stores it later with the other fields.
 */
#include "filesettingslogic.h"

#include "appsettings.h"
#include "blanks.h"
#include "failure.h"
#include "itemreport.h"
#include "pathhelpers.h"
#include "prompter.h"
#include "reportselection.h"
#include "reportset.h"
#include "runtimeaccess.h"

#include <QLocale>
#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

const QString kTitle = u"File Settings"_s;

// The numeric test: signs, a decimal point, an exponent and blanks around the number pass,
// as in the settings store; an empty box does not.
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    // The C locale fixes '.' as the decimal point whatever the user's locale. Results such as
    // "inf" or "nan" are refused by the finiteness test.
    const double d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The nearest 32-bit integer, halves to even as the settings store reads them; nothing
// when the number lies outside the range.
std::optional<std::int32_t> toInt32(double d)
{
    // In the default rounding mode halves go to even: 2.5 gives 2 and 3.5 gives 4. The range test
    // uses the rounded value, so 2147483647.4 passes but 2147483648 does not.
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(r);
}

} // namespace

FileSettingsLogic::FileSettingsLogic(AppSettings &settings, ReportSet &set, RuntimeAccess &access,
                                     ReportSelection &selection, Prompter &prompter)
    : m_settings(settings), m_set(set), m_access(access), m_selection(selection),
      m_prompter(prompter)
{
}

FileSettingsFields FileSettingsLogic::load(const AppSettings &settings)
{
    // Paths and texts are trimmed for the boxes, and the numbers shown as decimal strings.
    FileSettingsFields f;
    f.ReportSetPath = TrimBlanks(settings.ReportSetPath);
    f.LibraryPath = TrimBlanks(settings.LibraryPath);
    f.ExportPath = TrimBlanks(settings.ExportPath);
    f.DefaultDataSource = TrimBlanks(settings.DefaultDataSource);
    f.LogViewer = TrimBlanks(settings.LogViewer);
    f.AutoPurgeLog = settings.AutoPurgeLog != 0;
    f.AutoPurgeLimit = QString::number(settings.AutoPurgeLimit);
    f.AutoPurgeDownTo = QString::number(settings.AutoPurgeDownTo);
    return f;
}

std::optional<FileSettingsBox> FileSettingsLogic::confirm(FileSettingsFields &fields)
{
    // Trimmed in place, so the caller's fields show what will be stored. The data source and
    // viewer texts are kept as typed.
    fields.ReportSetPath = TrimBlanks(fields.ReportSetPath);
    fields.LibraryPath = TrimBlanks(fields.LibraryPath);
    fields.ExportPath = TrimBlanks(fields.ExportPath);

    const std::optional<double> limit = readNumber(fields.AutoPurgeLimit);
    if (!limit) {
        m_prompter.inform(u"Numeric value required."_s, PromptIcon::None, kTitle);
        return FileSettingsBox::AutoPurgeLimit;
    }
    const std::optional<double> downTo = readNumber(fields.AutoPurgeDownTo);
    if (!downTo) {
        m_prompter.inform(u"Numeric value required."_s, PromptIcon::None, kTitle);
        return FileSettingsBox::AutoPurgeDownTo;
    }
    const std::optional<std::int32_t> limit32 = toInt32(*limit);
    const std::optional<std::int32_t> downTo32 = toInt32(*downTo);
    if (!limit32 || !downTo32) {
        m_prompter.inform(u"Overflow"_s, PromptIcon::Exclamation, u"Program Error"_s);
        // Focus goes to the limit when it overflowed, whether or not the lower size did too;
        // otherwise to the lower size.
        return limit32 ? FileSettingsBox::AutoPurgeDownTo : FileSettingsBox::AutoPurgeLimit;
    }
    // Equal sizes are refused as well: limit 100 with down-to 100 stops here.
    if (*downTo32 >= *limit32) {
        m_prompter.inform(u"Purge size must be less than log file size."_s, PromptIcon::Information,
                          kTitle);
        return FileSettingsBox::AutoPurgeLimit;
    }
    // A purge down to a negative size would empty the whole log.
    if (*downTo32 < 0) {
        m_prompter.inform(u"Purge size must not be negative."_s, PromptIcon::Information, kTitle);
        return FileSettingsBox::AutoPurgeDownTo;
    }

    // Only the first missing folder is asked about; Yes stores without looking further.
    const struct
    {
        const QString &path;
        const char16_t *message;
        FileSettingsBox box;
    } folders[] = {
        {fields.ReportSetPath, u"Report set direcory does not exist.",
         FileSettingsBox::ReportSetPath},
        {fields.LibraryPath, u"Library direcory does not exist.", FileSettingsBox::LibraryPath},
        {fields.ExportPath, u"Export direcory does not exist.", FileSettingsBox::ExportPath},
    };
    // Empty paths are skipped. No returns that folder's box without storing anything; Yes stops
    // the loop, so later folders go unchecked.
    for (const auto &folder : folders) {
        if (folder.path.isEmpty() || PathExists(folder.path))
            continue;
        const PromptAnswer answer = m_prompter.ask(
            Prompt{QString::fromUtf16(folder.message) + u"\r\n\r\nClose file settings anyway?"_s,
                   kTitle, PromptIcon::Information, PromptButtons::YesNo, PromptAnswer::Yes});
        if (answer != PromptAnswer::Yes)
            return folder.box;
        break;
    }

    // Reached only after every check passed; the rounded 32-bit sizes are what get stored.
    m_settings.ReportSetPath = fields.ReportSetPath;
    m_settings.LibraryPath = fields.LibraryPath;
    m_settings.ExportPath = fields.ExportPath;
    m_settings.DefaultDataSource = fields.DefaultDataSource;
    m_settings.LogViewer = fields.LogViewer;
    m_settings.AutoPurgeLog = fields.AutoPurgeLog ? 1 : 0;
    m_settings.AutoPurgeLimit = *limit32;
    m_settings.AutoPurgeDownTo = *downTo32;
    return std::nullopt;
}

std::optional<QString> FileSettingsLogic::chooseDataSource()
{
    ReportItem *item = m_set.currentItem();
    if (!item) {
        m_prompter.inform(u"You must have a report selected before using this tool to select a "
                          u"default data source."_s,
                          PromptIcon::Information);
        return std::nullopt;
    }
    // With no callback set, no run is assumed to be in progress.
    if (runInProgress && runInProgress()) {
        m_prompter.inform(u"A report is running. Choose the default data source when the run "
                          u"has ended."_s,
                          PromptIcon::Information);
        return std::nullopt;
    }
    try {
        ItemReport report(m_access, *item);
        const QString problem = report.failure().isEmpty() ? report.openError() : report.failure();
        if (!problem.isEmpty())
            m_prompter.inform(problem + u"\rcmdDataSource"_s);
        // The runtime's dialog is asked also when the report did not open; it starts empty.
        QByteArray chosen;
        // Returns 0 when nothing was chosen, and then nothing is returned for the box.
        if (m_selection.SelectDataSource(report.handle(), chosen) == 0)
            return std::nullopt;
        return TrimAtNull(chosen);
    } catch (...) {
        m_prompter.inform(
            failureMessage(describeFailure(std::current_exception()), FailureForm::Plain),
            PromptIcon::Exclamation, u"Program Error"_s);
        return std::nullopt;
    }
}

} // namespace orv
