#pragma once

#include "blanks.h"
#include "reportitem.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace orv {

class ReportSet;

// The current set file format ("FileVersion::Version 1.1 SQL"): a pure writer and the
// helpers the reader shares with it.

inline constexpr char kVersion11Line[] = "FileVersion::Version 1.1 SQL";

// The file's bytes for the set: UTF-8, CR LF line ends, no line end after "SetEnd".
QByteArray writeSetText(const ReportSet &set);
// The same bytes handed to `sink` in consecutive chunks; stops and answers false as soon
// as the sink answers false.
bool writeSetText(const ReportSet &set, const std::function<bool(QByteArrayView)> &sink);

// TimerDate/TimerTime in their written forms ("mm/dd/yy", "hh:nn am/pm"); a text that
// reads as no date or time is written as it stands, an empty one as empty.
QString formatTimerDate(const QString &text, QDate today = QDate::currentDate());
QString formatTimerTime(const QString &text);

// Shortest plain decimal: 0, 3, 2.5, 1e+20 is written 100000000000000000000.
QString formatNumber(double value);

// Returns the text before the first `FieldMarker` and leaves the rest in `NextLine`; when
// the marker is absent returns the whole line and empties `NextLine`.
QString GetFieldName(QString &NextLine, QStringView FieldMarker);

enum class ScrambleDirection { Scramble, Unscramble };
// A position-keyed shift within the printable range "!" to "~" for characters in that
// range; other characters stay as they are. See the .cpp for why the result can hold
// neither "::" nor leading or trailing blanks. Only the "Password" key of older files is
// read this way: it leaves blanks, colons and non-ASCII letters readable and cannot keep a
// password with outer blanks or "::".
QString ScrambleText(const QString &text, ScrambleDirection direction);

// The key under which this program writes the password, in the form of scramblePassword.
// Readers that do not know it pass the line over, as they pass over any unknown key.
inline constexpr char16_t kPasswordKey[] = u"Password2";

// The stored form of a password: its UTF-8 bytes, each shifted by a key of its position
// that is never 0, written in Base64. Every character is scrambled, and the value holds no
// blank, colon or line end, whatever the password holds. This hides the password from a
// glance at the file; it is not encryption (the key is built in).
QString scramblePassword(const QString &password);
// The password back from its stored form; nothing when `stored` is not one.
std::optional<QString> unscramblePassword(QStringView stored);

// The date and time forms a user or an older file may hold: m/d/yy, m/d/yyyy, yyyy-mm-dd;
// h:nn am/pm, h:nn:ss am/pm, h:nn, h:nn:ss (C locale). Invalid when none fits. A two-digit
// year is the one from 50 years before `today`'s year to 49 years after it.
int expandTwoDigitYear(int yy, QDate today);
QDate parseTimerDate(QStringView text, QDate today = QDate::currentDate());
QTime parseTimerTime(QStringView text);

// What the reader found after the first line of a current-format file. Set-level fields
// are present only when the file has their line; items are the items read, in order.
enum class ReadFailure { None, Error, TooManyItems };
struct SetText
{
    std::optional<QString> TimerDate;
    std::optional<QString> TimerTime;
    std::optional<QString> Instructions;
    std::optional<QChar> DisplayInstructions;
    QList<ReportItem> items;
    ReadFailure failure = ReadFailure::None;
    // The line of the file that failed, counted from 1 with the version line as line 1;
    // 0 when no line failed (the failure, if any, was the file's).
    int failedLine = 0;
};
// The item-reading loop of the current format, fed one line at a time, so that a caller
// may keep every item (readSetText) or pass each one on as it is complete and keep none (a
// set of any size in constant memory). `maxItems` bounds the item count.
class SetTextReader final
{
public:
    // itemDone receives each item once it is complete: when the next one starts, at
    // "SetEnd", or at finish(). Items already handed out stand when a later line fails:
    // a caller that must not act on a file that fails reads it once without acting first.
    SetTextReader(int maxItems, std::function<void(ReportItem &&)> itemDone);
    Q_DISABLE_COPY_MOVE(SetTextReader)

    // One line, without its line end (a CR before it is dropped here). False once reading
    // has ended: "SetEnd" was read or the line failed (finish() says how).
    bool readLine(QStringView line);
    // Ends the reading (the last item is handed out) and gives the set-level fields and the
    // failure; its items list stays empty.
    SetText finish();
    int itemCount() const { return m_count; }

private:
    bool fail(ReadFailure why);
    void handOut();

    int m_maxItems;
    std::function<void(ReportItem &&)> m_itemDone;
    SetText m_fields;
    std::optional<ReportItem> m_current;
    int m_count = 0;
    int m_joins = 0;
    int m_parameters = 0;
    int m_lineNumber = 1; // of the line read last; the version line, read by the caller, is 1
    bool m_ended = false;
};

// Reads the lines of `text` until its end or "SetEnd". `maxItems` bounds the item count.
SetText readSetText(QStringView text, int maxItems);

// Text of a set or log file: UTF-8 when the bytes are valid UTF-8, else code page 1252.
QString decodeFileText(QByteArrayView bytes);
// The bytes as code page 1252 (what decodeFileText does when they are not UTF-8).
QString decodeCp1252(QByteArrayView bytes);

} // namespace orv
