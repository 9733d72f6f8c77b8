#include "shapedtext.h"

#include <QPainter>
#include <QTextLayout>

namespace orv::paint {

namespace {

// Beyond this many texts the cache starts again: a report of unique values (order numbers)
// would otherwise keep every one of them.
constexpr qsizetype kMaxEntries = 20000;

bool latinOnly(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Basic Latin to Latin Extended-B (no combining marks), and the ellipsis.
        if ((u < 0x20 || u > 0x24F) && u != 0x2026)
            return false;
    }
    return true;
}

} // namespace

ShapedTextCache::ShapedTextCache(const QFont &font)
    : m_font(font), m_metrics(font), m_raw(QRawFont::fromFont(font))
{
}

ShapedText ShapedTextCache::shape(const QString &text) const
{
    ShapedText s;
    s.text = text;
    if (text.isEmpty())
        return s;
    if (m_raw.isValid() && latinOnly(text)) {
        const QList<quint32> glyphs = m_raw.glyphIndexesForString(text);
        if (glyphs.size() == text.size() && !glyphs.contains(0)) {
            const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (const QPointF &a : advances) {
                positions << QPointF(x, 0);
                x += a.x();
            }
            QGlyphRun run;
            run.setRawFont(m_raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            s.runs << run;
            s.width = x;
            s.direct = true;
            return s;
        }
    }
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return s;
    s.width = line.naturalTextWidth();
    // Glyph positions are relative to the layout's top left; make them relative to the
    // baseline's left end.
    const double ascent = line.ascent();
    for (QGlyphRun run : layout.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF &pos : positions)
            pos.ry() -= ascent;
        run.setPositions(positions);
        s.runs << run;
    }
    return s;
}

const ShapedText &ShapedTextCache::fitted(const QString &text, double width, bool numeric)
{
    const Key key{text, width < 0 ? -1 : qint64(width * 100), numeric};
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    if (m_cache.size() >= kMaxEntries)
        m_cache.clear();
    ShapedText s = shape(text);
    if (width >= 0 && s.width > width + 1e-6) {
        if (numeric) {
            // A number is never cut: as many # as fit say that it is too wide.
            const double hash = std::max(1.0, m_metrics.horizontalAdvance(QLatin1Char('#')));
            s = shape(QString(std::max<qsizetype>(1, qsizetype(width / hash)), u'#'));
        } else {
            s = shape(m_metrics.elidedText(text, Qt::ElideRight, width));
        }
    }
    return *m_cache.insert(key, std::move(s));
}

double ShapedTextCache::tailAdvance(const ShapedText &s, qsizetype from) const
{
    if (from <= 0)
        return s.width;
    if (from >= s.text.size())
        return 0;
    if (s.direct)
        return s.width - s.runs.first().positions().at(from).x();
    return m_metrics.horizontalAdvance(s.text.mid(from));
}

void ShapedTextCache::draw(QPainter &p, double x, double baseline, const ShapedText &s)
{
    for (const QGlyphRun &run : s.runs)
        p.drawGlyphRun(QPointF(x, baseline), run);
}

} // namespace orv::paint
