/*
 * Reads a worksheet file into a WksSheet one record at a time: each record is a 16-bit type, a
 * 16-bit length and that many body bytes. readWks fills the version, the range, the column widths
 * and the cells until it reaches the end-of-file record. At the first problem it stops and leaves
 * a message in error, keeping whatever it read before. Tests then look up single cells with
 * cell().
 */
#pragma once

// A small worksheet reader for the tests, written from the format's record description
// (type, length, body; little-endian) and sharing nothing with the writer.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstring>

namespace orv::test {

struct WksCell
{
    enum Kind { Integer, Number, Label } kind = Label;
    int column = 0;
    int row = 0;
    int format = 0;
    double number = 0; // Integer and Number
    char prefix = 0;   // Label
    QByteArray text;   // Label, without prefix and terminating zero
};

struct WksSheet
{
    QString error;
    int version = -1;
    // These stay -1 when the file has no range record (type 0x0006).
    int rangeFirstColumn = -1, rangeFirstRow = -1, rangeLastColumn = -1, rangeLastRow = -1;
    QList<QPair<int, int>> columnWidths; // column, width
    QList<WksCell> cells;

    // Searches the cells in file order and returns the first one at that column and row, or
    // nullptr when there is none; the pointer is into cells.
    const WksCell *cell(int column, int row) const
    {
        for (const WksCell &c : cells)
            if (c.column == column && c.row == row)
                return &c;
        return nullptr;
    }
};

// Reads the low byte first: the bytes 0x34 0x12 give 0x1234. There must be two bytes at `at`.
inline int wksU16(const QByteArray &b, qsizetype at)
{
    return static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8);
}

inline WksSheet readWks(const QString &path)
{
    WksSheet s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = QStringLiteral("cannot open");
        return s;
    }
    const QByteArray b = file.readAll();
    qsizetype at = 0;
    bool first = true;
    for (;;) {
        // Fewer than four bytes left for a record header means the data ended before any type
        // 0x0001 record.
        if (at + 4 > b.size()) {
            s.error = QStringLiteral("no end-of-file record");
            return s;
        }
        const int type = wksU16(b, at);
        const int length = wksU16(b, at + 2);
        // mid returns fewer bytes when the file ends inside the body, and the size check below
        // catches that.
        const QByteArray body = b.mid(at + 4, length);
        if (body.size() != length) {
            s.error = QStringLiteral("record cut short");
            return s;
        }
        at += 4 + length;
        // Only the first record is checked here, and it must have type 0.
        if (first && type != 0x0000) {
            s.error = QStringLiteral("does not start with BOF");
            return s;
        }
        first = false;
        switch (type) {
        case 0x0000:
            s.version = wksU16(body, 0);
            break;
        case 0x0001:
            // The end-of-file record ends reading either way; error is set only if it has a body
            // or bytes follow it.
            if (length != 0 || at != b.size())
                s.error = QStringLiteral("bytes after the end-of-file record");
            return s;
        case 0x0006:
            s.rangeFirstColumn = wksU16(body, 0);
            s.rangeFirstRow = wksU16(body, 2);
            s.rangeLastColumn = wksU16(body, 4);
            s.rangeLastRow = wksU16(body, 6);
            break;
        case 0x0008:
            // The body holds a 16-bit column followed by a single byte for the width.
            s.columnWidths.append({wksU16(body, 0), static_cast<unsigned char>(body.at(2))});
            break;
        case 0x000D:
        case 0x000E:
        // The three cell records share a header: a format byte, the column at offset 1, the row at
        // offset 3, and the value from offset 5.
        case 0x000F: {
            WksCell c;
            c.format = static_cast<unsigned char>(body.at(0));
            c.column = wksU16(body, 1);
            c.row = wksU16(body, 3);
            if (type == 0x000D) {
                c.kind = WksCell::Integer;
                // The cast reads the value as signed, so the bytes 0xFD 0xFF give -3.
                c.number = qint16(wksU16(body, 5));
            } else if (type == 0x000E) {
                c.kind = WksCell::Number;
                // 13 is the 5 header bytes plus one 8-byte double.
                if (length != 13) {
                    s.error = QStringLiteral("NUMBER record of length %1").arg(length);
                    return s;
                }
                std::memcpy(&c.number, body.constData() + 5, 8); // little-endian host
            } else {
                c.kind = WksCell::Label;
                // The prefix at offset 5 and the trailing zero are dropped from text: a body of
                // length 10 gives the 3 text bytes at offsets 6 to 8.
                if (length > 245 || body.at(length - 1) != '\0') {
                    s.error = QStringLiteral("LABEL of length %1 or without its zero").arg(length);
                    return s;
                }
                c.prefix = body.at(5);
                c.text = body.mid(6, length - 7);
            }
            s.cells << c;
            break;
        }
        default:
            // Any other record type stops reading here.
            s.error = QStringLiteral("unexpected record type %1").arg(type);
            return s;
        }
    }
}

} // namespace orv::test
