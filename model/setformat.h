#pragma once

#include "reportitem.h"

#include <QByteArray>
#include <QString>

namespace orv {

class ReportSet;

// The current set file format ("FileVersion::Version 1.1 SQL"): a pure writer and the
// helpers the reader shares with it.

inline constexpr char kVersion11Line[] = "FileVersion::Version 1.1 SQL";

// The file's bytes for the set: UTF-8, CR LF line ends, no line end after "SetEnd".
QByteArray writeSetText(const ReportSet &set);

// TimerDate/TimerTime in their written forms ("mm/dd/yy", "hh:nn am/pm"); a text that
// reads as no date or time is written as it stands, an empty one as empty.
QString formatTimerDate(const QString &text);
QString formatTimerTime(const QString &text);

// Shortest plain decimal: 0, 3, 2.5, 1e+20 is written 100000000000000000000.
QString formatNumber(double value);

// Returns the text before the first `FieldMarker` and leaves the rest in `NextLine`; when
// the marker is absent returns the whole line and empties `NextLine`.
QString GetFieldName(QString &NextLine, QStringView FieldMarker);

enum class ScrambleDirection { Scramble, Unscramble };
// A position-keyed shift within the printable range "!" to "~" for characters in that
// range; other characters stay as they are. See the .cpp for why the result can hold
// neither "::" nor leading or trailing blanks.
QString ScrambleText(const QString &text, ScrambleDirection direction);

// Text of a set or log file: UTF-8 when the bytes are valid UTF-8, else code page 1252.
QString decodeFileText(QByteArrayView bytes);

} // namespace orv
