#include "csvwriter.h"

#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

// The bytes that make a field quoted: comma, quote, line feed and carriage return. A table,
// so the scan of a field is one load a byte and no branch.
constexpr std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> quoted{};
    for (const unsigned char ch : {',', '"', '\n', '\r'})
        quoted[ch] = true;
    return quoted;
}();

bool needsQuotes(std::string_view text)
{
    bool quoted = false;
    for (const char ch : text)
        quoted |= kQuoted[static_cast<unsigned char>(ch)];
    return quoted;
}

// Writes one field at out, which has room for twice its bytes and two quotes; returns the
// end of what was written.
char *putField(char *out, std::string_view text)
{
    if (!needsQuotes(text)) {
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    *out++ = '"';
    for (const char ch : text) {
        *out++ = ch;
        if (ch == '"')
            *out++ = '"';
    }
    *out++ = '"';
    return out;
}

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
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
    m_bytes.resize(size_t(columns.size()));
    m_texts.resize(size_t(columns.size()));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        m_bytes[size_t(c)] = columns.at(c).name.toUtf8();
        m_texts[size_t(c)] = {viewOf(m_bytes[size_t(c)]), false};
    }
    return writeSourceRow(m_texts);
}

bool CsvWriter::writeRow(const QVariantList &values)
{
    m_bytes.resize(size_t(values.size()));
    m_texts.resize(size_t(values.size()));
    for (qsizetype c = 0; c < values.size(); ++c) {
        const QVariant &value = values.at(c);
        if (value.isNull()) {
            m_texts[size_t(c)] = {{}, true};
            continue;
        }
        // The source's bytes as they are, even where they are no valid UTF-8.
        QByteArray &bytes = m_bytes[size_t(c)];
        bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                        : value.toString().toUtf8();
        m_texts[size_t(c)] = {viewOf(bytes), false};
    }
    return writeSourceRow(m_texts);
}

bool CsvWriter::writeSourceRow(std::span<const SourceText> values)
{
    // The longest the line can be: every field quoted and each of its bytes a doubled
    // quote, the commas and CR LF.
    size_t most = values.size() + 2;
    for (const SourceText &value : values)
        most += 2 * value.text.size() + 2;
    if (m_line.size() < most)
        m_line.resize(most);
    char *const line = m_line.data();
    char *out = line;
    for (size_t c = 0; c < values.size(); ++c) {
        if (c)
            *out++ = ',';
        if (!values[c].isNull)
            out = putField(out, values[c].text);
    }
    *out++ = '\r';
    *out++ = '\n';
    return m_output.put(line, qsizetype(out - line));
}

bool CsvWriter::finish()
{
    return m_output.finish();
}

void CsvWriter::abort()
{
    m_output.cancel();
}

} // namespace orv::writers
