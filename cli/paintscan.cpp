#include "paintscan.h"

#include "setformat.h"

#include <QFile>

namespace orv::cli {

namespace {

// A line's key and value as the set reader splits them: fields end at "::", blanks trimmed.
void splitLine(QByteArray line, QByteArray &key, QByteArray &value)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype keyEnd = line.indexOf("::");
    key = line.left(keyEnd < 0 ? line.size() : keyEnd).trimmed();
    if (keyEnd < 0) {
        value.clear();
        return;
    }
    const qsizetype valueEnd = line.indexOf("::", keyEnd + 2);
    value = line.mid(keyEnd + 2, valueEnd < 0 ? -1 : valueEnd - keyEnd - 2).trimmed();
}

} // namespace

bool setMayPaint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Older formats are read by the model's legacy readers; this scan knows only the
    // current one and lets anything else have its GUI application.
    if (!file.readLine().trimmed().startsWith(kVersion11Line))
        return true;
    int items = 0;
    int paintFree = 0;
    QByteArray key;
    QByteArray value;
    while (!file.atEnd()) {
        splitLine(file.readLine(), key, value);
        if (key == "SetEnd")
            break;
        if (key == "RI_REPORT") {
            ++items;
        } else if (key == "RI_PRINTER") {
            // An empty value is " ", print to a PDF file: it paints.
            if (value.size() == 1 && QByteArrayView("TCXMRW").contains(value.at(0)))
                ++paintFree;
            else
                return true;
        }
    }
    // An item without a destination line has the default one, the printer.
    return paintFree != items;
}

} // namespace orv::cli
