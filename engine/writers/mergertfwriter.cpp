#include "mergertfwriter.h"

#include "rtf.h"
#include "values.h"

using namespace Qt::StringLiterals;

namespace orv::writers {

MergeRtfWriter::MergeRtfWriter() : m_output(u"The merge document writer"_s) {}

MergeRtfWriter::~MergeRtfWriter()
{
    abort();
}

bool MergeRtfWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    abort();
    m_output.reset();
    m_rows = 0;
    if (columns.isEmpty())
        return fail(u"A merge document needs at least one column."_s);
    if (!m_output.open(targetPath))
        return false;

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
    return m_output.put(rtf::documentStart(QString()) + "\\pard\\plain\\f0\\fs20\n") &&
           writeCells(names);
}

bool MergeRtfWriter::writeCells(const QStringList &texts)
{
    // Paragraph and character properties carry over from one cell to the next, so they
    // are set once per row.
    QByteArray out = m_rowDefinition + "\\pard\\plain\\intbl\\f0\\fs20 ";
    for (const QString &text : texts)
        out += rtf::escape(text) + "\\cell ";
    out += "\\row\n";
    return m_output.put(out);
}

bool MergeRtfWriter::writeRow(const QVariantList &values)
{
    if (!m_output.requireOpen())
        return false;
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
    // A table must be followed by a paragraph of its own.
    return m_output.finish("\\pard\\plain\\par\n}\n");
}

void MergeRtfWriter::abort()
{
    m_output.cancel();
}

} // namespace orv::writers
