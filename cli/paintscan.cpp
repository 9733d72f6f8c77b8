#include "paintscan.h"

#include "setfilehandle.h"
#include "setformat.h"

namespace orv::cli {

namespace {

// A line's key and value as the set reader splits them: fields end at "::", blanks trimmed.
void splitLine(QByteArrayView line, QByteArray &key, QByteArray &value)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype keyEnd = line.indexOf("::");
    key = line.first(keyEnd < 0 ? line.size() : keyEnd).trimmed().toByteArray();
    if (keyEnd < 0) {
        value.clear();
        return;
    }
    const qsizetype valueEnd = line.indexOf("::", keyEnd + 2);
    value = line.sliced(keyEnd + 2, (valueEnd < 0 ? line.size() : valueEnd) - keyEnd - 2)
                .trimmed()
                .toByteArray();
}

} // namespace

bool setMayPaint(const QString &path)
{
    // The set reader's own checks, before anything is read: a pipe or a device (which
    // would block or never end) or a file over the size limit needs no application; the
    // reader refuses it after.
    SetFileHandle file;
    if (!file.open(path, false) || file.size() > SetFileHandle::kMaxFileSize)
        return false;
    QByteArray head;
    if (!file.readAt(0, 64, head))
        return false;
    // Older formats are read by the model's legacy readers; this scan knows only the
    // current one and lets anything else have its GUI application.
    if (!head.trimmed().startsWith(kVersion11Line))
        return true;
    int items = 0;
    int paintFree = 0;
    bool paints = false;
    bool first = true;
    QByteArray key;
    QByteArray value;
    const bool read = file.forEachLine([&](QByteArrayView line) {
        if (first) {
            first = false;
            return true;
        }
        splitLine(line, key, value);
        if (key == "SetEnd")
            return false;
        if (key == "RI_REPORT") {
            ++items;
        } else if (key == "RI_PRINTER") {
            // An empty value is " ", print to a PDF file: it paints.
            if (value.size() == 1 && QByteArrayView("TCXMRW").contains(value.at(0)))
                ++paintFree;
            else
                paints = true;
        }
        return !paints;
    });
    if (paints)
        return true;
    // A file the reader will refuse (a line over the limit) needs no application.
    if (!read && key != "SetEnd")
        return false;
    // An item without a destination line has the default one, the printer.
    return paintFree != items;
}

} // namespace orv::cli
