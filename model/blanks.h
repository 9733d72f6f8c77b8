#pragma once

#include <QString>
#include <QStringView>

namespace orv {

// Leading and trailing blanks (spaces) removed; tabs and line ends stay. The set file,
// the runtime's buffers and the query grammar all trim this way.
inline QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

inline QString TrimBlanks(const QString &text)
{
    return trimBlanks(text).toString();
}

} // namespace orv
