#include "csvwriter.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {
bool needsQuotes(const QByteArray &v)
{
    for (const char ch : v) {
        if (ch == ',' || ch == '"' || ch == '\n' || ch == '\r')
            return true;
    }
    return false;
}
} // namespace

CsvWriter::CsvWriter() : m_output(u"The delimited text writer"_s, OutputFile::reportWording()) {}

CsvWriter::~CsvWriter()
{
    abort();
}

bool CsvWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    m_output.reset();
    if (!m_output.open(targetPath))
        return false;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c)
            m_output.put(",", 1);
        writeField(columns.at(c).name.toUtf8());
    }
    return m_output.put("\r\n", 2);
}

bool CsvWriter::writeRow(const QVariantList &values)
{
    for (qsizetype c = 0; c < values.size(); ++c) {
        if (c)
            m_output.put(",", 1);
        const QVariant &value = values.at(c);
        if (value.isNull())
            continue;
        // The source's bytes as they are, even where they are no valid UTF-8.
        writeField(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                           : value.toString().toUtf8());
    }
    return m_output.put("\r\n", 2);
}

bool CsvWriter::finish()
{
    return m_output.finish();
}

void CsvWriter::abort()
{
    m_output.cancel();
}

void CsvWriter::writeField(const QByteArray &text)
{
    if (!needsQuotes(text)) {
        m_output.put(text);
        return;
    }
    m_field.clear();
    m_field += '"';
    for (const char ch : text) {
        m_field += ch;
        if (ch == '"')
            m_field += '"';
    }
    m_field += '"';
    m_output.put(m_field);
}

} // namespace orv::writers
