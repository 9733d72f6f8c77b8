// --show and --convert: the set readers made scriptable.
#include "appsettings.h"
#include "commands.h"
#include "connectiontext.h"
#include "reportset.h"
#include "streamprompter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace orv::cli {

namespace {

// A one-character code as the set file writes it; null when it is absent.
QJsonValue codeValue(std::int16_t code)
{
    if (code < 0)
        return QJsonValue::Null;
    return QString(QChar(char16_t(code)));
}

QJsonObject itemJson(const ReportItem &it)
{
    QJsonArray joins;
    for (const JoinEntry &j : it.Join)
        joins.append(
            QJsonObject{{QStringLiteral("alias"), j.alias}, {QStringLiteral("table"), j.table}});
    QJsonArray parameters;
    for (const ParameterEntry &p : it.Parameter)
        parameters.append(
            QJsonObject{{QStringLiteral("name"), p.name}, {QStringLiteral("value"), p.value}});
    return QJsonObject{
        {QStringLiteral("RI_REPORT"), it.RI_REPORT},
        {QStringLiteral("RI_LIBRARY"), it.RI_LIBRARY},
        {QStringLiteral("DataSource"), dataSourceWithoutPassword(it.DataSource)},
        {QStringLiteral("UserName"), it.UserName},
        // The password never leaves the program.
        {QStringLiteral("Password"), it.Password.isEmpty() ? QString() : QStringLiteral("***")},
        {QStringLiteral("DataBaseName"), it.DataBaseName},
        {QStringLiteral("Description"), it.Description},
        {QStringLiteral("RI_MASTER"), it.RI_MASTER},
        {QStringLiteral("Printer"), it.Printer},
        {QStringLiteral("RI_OUTFILE"), it.RI_OUTFILE},
        {QStringLiteral("RI_PRINTER"), codeValue(it.RI_PRINTER)},
        {QStringLiteral("RI_BEGPAGE"), it.RI_BEGPAGE},
        {QStringLiteral("RI_ENDPAGE"), it.RI_ENDPAGE},
        {QStringLiteral("RI_COPIES"), it.RI_COPIES},
        {QStringLiteral("RI_FILTER"), it.RI_FILTER},
        {QStringLiteral("RI_QUERY"), codeValue(it.RI_QUERY)},
        {QStringLiteral("AdvancedFilter"), it.AdvancedFilter},
        {QStringLiteral("RI_DISPERR"), it.RI_DISPERR},
        {QStringLiteral("RI_STATUS"), it.RI_STATUS},
        {QStringLiteral("Join"), joins},
        {QStringLiteral("Parameter"), parameters},
        {QStringLiteral("RI_WPTR"), it.RI_WPTR},
        {QStringLiteral("RI_WPORT"), it.RI_WPORT},
        {QStringLiteral("RI_WTITLE"), it.RI_WTITLE},
    };
}

// The set without its items: "Items" is an empty array that showSetCommand fills.
QJsonObject setJson(const ReportSet &set)
{
    return QJsonObject{
        {QStringLiteral("FilePath"), set.FilePath},
        {QStringLiteral("ReadOnly"), set.ReadOnly},
        {QStringLiteral("TimerDate"), set.TimerDate},
        {QStringLiteral("TimerTime"), set.TimerTime},
        {QStringLiteral("Instructions"), set.Instructions},
        {QStringLiteral("DisplayInstructions"), QString(set.DisplayInstructions)},
        {QStringLiteral("ItemCount"), set.ItemCount},
        {QStringLiteral("Items"), QJsonArray()},
    };
}

void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Opens `path` into `set`; false when it did not become the set (the message is out).
bool openSet(ReportSet &set, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return set.OpenReportSet(absolute, QFileInfo(absolute).fileName()).outcome ==
           ReportSet::OpenOutcome::Opened;
}

} // namespace

int showSetCommand(const QString &path)
{
    AppSettings settings;
    StreamPrompter prompter;
    ReportSet set(settings, prompter);
    // The items stay in the file and are read again one at a time as they are written.
    set.keepItems = false;
    if (!openSet(set, path))
        return kExitCannotOpen;
    // Written item by item, so that a large set never exists in memory, nor as a JSON tree
    // and its text. The bytes are those of the whole document written by QJsonDocument: its
    // keys sorted, four spaces a level, each item indented two levels into "Items".
    const QByteArray outer = QJsonDocument(setJson(set)).toJson(QJsonDocument::Indented);
    const QByteArray emptyItems = "    \"Items\": [\n    ],\n";
    const qsizetype at = outer.indexOf(emptyItems);
    if (set.ItemCount == 0 || at < 0) {
        write(outer);
    } else {
        write(outer.left(at) + "    \"Items\": [\n");
        int i = 0;
        const bool read = set.forEachItem([&](const ReportItem &it) {
            QByteArray item = QJsonDocument(itemJson(it)).toJson(QJsonDocument::Indented);
            item.chop(1); // its final line break
            item.replace('\n', "\n        ");
            write("        " + item + (++i < set.ItemCount ? ",\n" : "\n"));
        });
        if (!read || i != set.ItemCount) {
            std::fflush(stdout);
            prompter.tell(SetFileEvent{SetFileEvent::Kind::ReadFailed, set.FilePath});
            return kExitCannotOpen;
        }
        write("    ],\n" + outer.mid(at + emptyItems.size()));
    }
    std::fflush(stdout);
    return kExitOk;
}

int convertSetCommand(const QString &in, const QString &out)
{
    AppSettings settings;
    StreamPrompter prompter;
    ReportSet set(settings, prompter);
    if (!openSet(set, in))
        return kExitCannotOpen;
    return set.SaveSet(QFileInfo(out).absoluteFilePath()) ? kExitOk : kExitCannotOpen;
}

} // namespace orv::cli
