#pragma once

// A small dBASE III reader for the tests, written from the format's description and
// sharing nothing with the writer: it checks the structure as it reads and keeps the raw
// field bytes so the tests compare exactly what a reader of the format would see.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace orv::test {

struct DbfField
{
    QByteArray name;
    char type = 0;
    int length = 0;
    int decimals = 0;
};

struct DbfTable
{
    QString error; // empty when the file is well formed
    int version = 0;
    int year = 0, month = 0, day = 0; // last update, year as stored + 1900
    quint32 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    QList<DbfField> fields;
    QList<char> deletionFlags;
    QList<QList<QByteArray>> records; // raw bytes of each field, padding included

    int field(const QByteArray &name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).name == name)
                return i;
        return -1;
    }
};

inline quint32 dbfLe(const QByteArray &b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

inline DbfTable readDbf(const QString &path)
{
    DbfTable t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        t.error = QStringLiteral("cannot open");
        return t;
    }
    const QByteArray b = file.readAll();
    if (b.size() < 33) {
        t.error = QStringLiteral("shorter than a header");
        return t;
    }
    t.version = static_cast<unsigned char>(b.at(0));
    t.year = 1900 + static_cast<unsigned char>(b.at(1));
    t.month = b.at(2);
    t.day = b.at(3);
    t.recordCount = dbfLe(b, 4, 4);
    t.headerLength = int(dbfLe(b, 8, 2));
    t.recordLength = int(dbfLe(b, 10, 2));

    int at = 32;
    int sum = 1;
    while (at < b.size() && b.at(at) != '\x0D') {
        if (at + 32 > b.size()) {
            t.error = QStringLiteral("descriptor cut short");
            return t;
        }
        DbfField f;
        const QByteArray rawName = b.mid(at, 11);
        f.name = rawName.left(rawName.indexOf('\0') < 0 ? 11 : rawName.indexOf('\0'));
        f.type = b.at(at + 11);
        f.length = static_cast<unsigned char>(b.at(at + 16));
        f.decimals = static_cast<unsigned char>(b.at(at + 17));
        sum += f.length;
        t.fields << f;
        at += 32;
    }
    if (at >= b.size()) {
        t.error = QStringLiteral("no header terminator");
        return t;
    }
    if (at + 1 != t.headerLength) {
        t.error = QStringLiteral("header length %1, terminator at %2").arg(t.headerLength).arg(at);
        return t;
    }
    if (sum != t.recordLength) {
        t.error = QStringLiteral("record length %1, fields sum to %2").arg(t.recordLength).arg(sum);
        return t;
    }
    const qint64 expectedSize = qint64(t.headerLength) + qint64(t.recordCount) * t.recordLength + 1;
    if (b.size() != expectedSize || b.at(b.size() - 1) != '\x1A') {
        t.error =
            QStringLiteral("size %1, expected %2 ending in 0x1A").arg(b.size()).arg(expectedSize);
        return t;
    }
    int pos = t.headerLength;
    for (quint32 r = 0; r < t.recordCount; ++r) {
        t.deletionFlags << b.at(pos);
        int p = pos + 1;
        QList<QByteArray> rec;
        for (const DbfField &f : std::as_const(t.fields)) {
            rec << b.mid(p, f.length);
            p += f.length;
        }
        t.records << rec;
        pos += t.recordLength;
    }
    return t;
}

} // namespace orv::test
