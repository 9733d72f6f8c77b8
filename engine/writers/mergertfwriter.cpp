#include "mergertfwriter.h"

#include "rtf.h"
#include "values.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

MergeRtfWriter::~MergeRtfWriter()
{
    abort();
}

bool MergeRtfWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    abort();
    m_error.clear();
    m_failed = false;
    m_rows = 0;
    if (columns.isEmpty())
        return fail(u"A merge document needs at least one column."_s);
    if (!m_out.open(targetPath))
        return fail(m_out.errorString());

    // Every row shares one definition; widths come from the width hints. The table
    // carries no borders: it is data for a merge, not something to print.
    m_rowDefinition = "\\trowd\\trgaph70\\trleft0";
    int right = 0;
    QStringList names;
    for (const Column &column : columns) {
        const QString name = column.name.isEmpty() ? column.heading : column.name;
        names << name;
        right += qMax(qMax(column.width, int(name.size())), 4) * rtf::TwipsPerCharacter + 140;
        m_rowDefinition += "\\cellx" + QByteArray::number(right);
    }
    m_rowDefinition += '\n';
    m_columnCount = columns.size();
    m_open = true;
    if (!m_out.write(rtf::documentStart(QString()) + "\\pard\\plain\\f0\\fs20\n"))
        return fail(m_out.errorString());
    return writeCells(names);
}

bool MergeRtfWriter::writeCells(const QStringList &texts)
{
    // Paragraph and character properties carry over from one cell to the next, so they
    // are set once per row.
    QByteArray out = m_rowDefinition + "\\pard\\plain\\intbl\\f0\\fs20 ";
    for (const QString &text : texts)
        out += rtf::escape(text) + "\\cell ";
    out += "\\row\n";
    if (!m_out.write(out))
        return fail(m_out.errorString());
    return true;
}

bool MergeRtfWriter::writeRow(const QVariantList &values)
{
    if (!m_open)
        return fail(u"The merge document writer is not open."_s);
    if (values.size() != m_columnCount)
        return fail(rowCountMismatch(m_rows + 1, values.size(), m_columnCount));
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant &value : values)
        texts << valueText(value);
    ++m_rows;
    return writeCells(texts);
}

bool MergeRtfWriter::finish()
{
    if (!m_open)
        return fail(u"The merge document writer is not open."_s);
    // A table must be followed by a paragraph of its own.
    if (!m_out.write("\\pard\\plain\\par\n}\n") || !m_out.commit())
        return fail(m_out.errorString());
    m_open = false;
    return true;
}

void MergeRtfWriter::abort()
{
    m_open = false;
    m_out.cancel();
}

bool MergeRtfWriter::fail(const QString &message)
{
    if (m_error.isEmpty() || !m_failed)
        m_error = message;
    m_failed = true;
    abort();
    return false;
}

} // namespace orv::writers
