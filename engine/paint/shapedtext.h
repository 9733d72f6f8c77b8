#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

class QPainter;

namespace orv::paint {

// A text shaped once into glyph runs, drawn again without shaping.
struct ShapedText
{
    QString text;          // what is drawn (after any cut)
    QList<QGlyphRun> runs; // positions relative to the left end of the baseline
    double width = 0;      // advance, painting units
    bool direct = false;   // one glyph per character, from the character map
};

// Shapes texts in one font and keeps them by text: a report repeats its headings, regions,
// dates and amounts on every page, and shaping each again was a third of the time to PDF.
// Texts of Latin script go straight from the font's character map (no kerning is used, so
// that is what full shaping gives them too); any other script, or a character the font
// lacks, goes through full shaping with font fallback.
class ShapedTextCache final
{
public:
    explicit ShapedTextCache(const QFont &font);

    const QFont &font() const { return m_font; }
    const QFontMetricsF &metrics() const { return m_metrics; }

    // Each returned reference holds until the next call.
    // The text as it fits in width units: cut with an ellipsis ("Customer n…"), or for a
    // number that does not fit, # marks across the width. width < 0: never cut.
    const ShapedText &fitted(const QString &text, double width, bool numeric);
    const ShapedText &shaped(const QString &text) { return fitted(text, -1, false); }
    double advance(const QString &text) { return shaped(text).width; }
    // The advance of s from its character index from to its end.
    double tailAdvance(const ShapedText &s, qsizetype from) const;

    static void draw(QPainter &p, double x, double baseline, const ShapedText &s);

private:
    ShapedText shape(const QString &text) const;

    struct Key
    {
        QString text;
        qint64 width; // hundredths of a unit; -1: never cut
        bool numeric;
        bool operator==(const Key &o) const
        {
            return width == o.width && numeric == o.numeric && text == o.text;
        }
    };
    friend size_t qHash(const Key &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.text, k.width, k.numeric);
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_raw;
    QHash<Key, ShapedText> m_cache;
};

} // namespace orv::paint
