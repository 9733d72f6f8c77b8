#pragma once

// A set file of items over the demo library, for tests that run orvanta-run on it.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace orv::test {

struct DemoItem
{
    const char *report;
    char destination; // RI_PRINTER
    QString outputFile;
};

// Writes the set to path; false when it cannot be written.
inline bool writeDemoSet(const QString &path, const QString &library, const QList<DemoItem> &items)
{
    QByteArray set = "FileVersion::Version 1.1 SQL\r\n";
    for (const DemoItem &item : items)
        set += QByteArray("RI_REPORT::") + item.report + "\r\nRI_LIBRARY::" + library.toUtf8() +
               "\r\nRI_PRINTER::" + item.destination +
               "\r\nRI_OUTFILE::" + item.outputFile.toUtf8() + "\r\nRI_QUERY::S\r\n";
    set += "SetEnd";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(set) == set.size();
}

} // namespace orv::test
