/*
 * Parses an RTF byte string in one pass into an RtfDocument holding the title and a list of
 * blocks. Per-group state (skipping, title, bold, uc count) is copied onto a stack at each { and
 * restored at the matching }, so it ends with its group. The text, collected cells, alignment and
 * table flag live outside that stack and carry across groups until \cell, \row or \par flushes
 * them into a block. An error stops the parse at once for a stray }, but "text after the document"
 * and an unclosed group are only recorded.
 */
#pragma once

// Enough of an RTF reader for the tests: it follows groups, control words and symbols,
// \uN with its fallback characters, \'hh, skips the header destinations, and turns the
// body into a flow of paragraphs, table rows (cell texts, bold, alignment) and page
// breaks. It shares nothing with the writers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orv::test {

struct RtfBlock
{
    // A block is a Paragraph unless \row or \page creates it.
    enum Kind { Paragraph, Row, PageBreak } kind = Paragraph;
    QStringList cells;      // Row: the cell texts; Paragraph: one text
    QList<char> alignments; // Row: 'l', 'r' or 'c' per cell
    bool bold = false;      // any bold text in the block
};

struct RtfDocument
{
    QString error;
    QString title;
    QList<RtfBlock> blocks;

    // Returns copies of the Row blocks only, in document order.
    QList<RtfBlock> rows() const
    {
        QList<RtfBlock> out;
        for (const RtfBlock &b : blocks)
            if (b.kind == RtfBlock::Row)
                out << b;
        return out;
    }
    // Counts PageBreak blocks, since a bool adds as 0 or 1.
    int pageBreaks() const
    {
        int n = 0;
        for (const RtfBlock &b : blocks)
            n += b.kind == RtfBlock::PageBreak;
        return n;
    }
};

inline RtfDocument readRtf(const QByteArray &rtf)
{
    struct State
    {
        bool skip = false;
        bool title = false;
        bool bold = false;
        int uc = 1;
    };
    RtfDocument doc;
    QList<State> stack;
    State st;
    QString text;
    QStringList cells;
    QList<char> aligns;
    char align = 'l';
    // Set by addText when bold, non-blank text lands in the current block; cleared each time a
    // block is emitted.
    bool blockBold = false;
    bool inTable = false;
    int depth = 0;
    int pendingSkip = 0;

    const auto addText = [&](const QString &s) {
        if (st.skip)
            return;
        if (st.title) {
            doc.title += s;
            return;
        }
        text += s;
        // Bold whitespace alone does not mark the block bold.
        if (st.bold && !s.trimmed().isEmpty())
            blockBold = true;
    };

    // The document must begin exactly with {\rtf1, with nothing before it.
    if (!rtf.startsWith("{\\rtf1")) {
        doc.error = QStringLiteral("not an RTF document");
        return doc;
    }
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    while (i < n) {
        const char c = rtf.at(i);
        if (c == '{') {
            stack << st;
            ++depth;
            ++i;
            // A group opening with \* is an ignorable destination; since nested groups copy the
            // state, everything inside it is skipped too.
            if (i + 1 < n && rtf.at(i) == '\\' && rtf.at(i + 1) == '*')
                st.skip = true;
            continue;
        }
        if (c == '}') {
            if (stack.isEmpty()) {
                doc.error = QStringLiteral("unbalanced }");
                return doc;
            }
            st = stack.takeLast();
            --depth;
            ++i;
            // Once the outermost group closes, anything but whitespace is an error, yet parsing
            // continues so the error stays recorded.
            if (depth == 0 && i < n && !rtf.mid(i).trimmed().isEmpty())
                doc.error = QStringLiteral("text after the document");
            continue;
        }
        // Raw line breaks carry no text in RTF and are dropped.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (pendingSkip > 0)
                --pendingSkip;
            else
                addText(QString(QChar::fromLatin1(c)));
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= n)
            break;
        const char d = rtf.at(i);
        if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) {
            ++i;
            if (d == '\'') {
                // Two hex digits follow \'; QByteArray::toInt gives 0 if they are not hex, and the
                // byte is taken as the code point of the same value.
                const int code = rtf.mid(i, 2).toInt(nullptr, 16);
                i += 2;
                if (pendingSkip > 0)
                    --pendingSkip;
                else
                    addText(QString(QChar(code)));
            } else if (d == '\\' || d == '{' || d == '}') {
                // Only \\, \{ and \} produce text; other control symbols are consumed and ignored.
                addText(QString(QChar::fromLatin1(d)));
            }
            continue;
        }
        qsizetype start = i;
        while (i < n &&
               ((rtf.at(i) >= 'a' && rtf.at(i) <= 'z') || (rtf.at(i) >= 'A' && rtf.at(i) <= 'Z')))
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        bool hasParam = false;
        int param = 0;
        start = i;
        if (i < n && (rtf.at(i) == '-' || (rtf.at(i) >= '0' && rtf.at(i) <= '9'))) {
            ++i;
            while (i < n && rtf.at(i) >= '0' && rtf.at(i) <= '9')
                ++i;
            // The parameter may carry a leading minus; a minus with no digits parses as 0 but
            // still counts as a parameter.
            param = rtf.mid(start, i - start).toInt();
            hasParam = true;
        }
        if (i < n && rtf.at(i) == ' ')
            ++i; // the delimiter belongs to the control word

        // These header tables turn skipping on for the rest of the current group only, because the
        // closing } restores the saved state.
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info")
            st.skip = true;
        if (word == "title") {
            // \title clears skipping so a title inside the skipped \info group is still collected.
            st.skip = false;
            st.title = true;
        } else if (word == "u") {
            addText(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            pendingSkip = st.uc;
        } else if (word == "uc") {
            st.uc = param;
        } else if (word == "b") {
            // \b and \b1 turn bold on, \b0 turns it off.
            st.bold = !hasParam || param != 0;
        } else if (word == "plain") {
            st.bold = false;
        } else if (word == "pard") {
            align = 'l';
            // \pard resets alignment to left and leaves the table, so a following \par makes a
            // paragraph again.
            inTable = false;
        } else if (word == "intbl") {
            inTable = true;
        } else if (word == "ql" || word == "qr" || word == "qc") {
            // The second letter of \ql, \qr or \qc is the alignment code stored per cell.
            align = word.at(1);
        } else if (word == "tab") {
            addText(QStringLiteral("\t"));
        } else if (word == "line") {
            addText(QStringLiteral("\n"));
        } else if (word == "cell") {
            // The cell keeps whatever alignment is current when \cell is reached.
            cells << text;
            aligns << align;
            text.clear();
        } else if (word == "row") {
            // A row takes the cells collected since the last row; text not yet closed by \cell
            // stays pending.
            RtfBlock b;
            b.kind = RtfBlock::Row;
            b.cells = cells;
            b.alignments = aligns;
            b.bold = blockBold;
            doc.blocks << b;
            cells.clear();
            aligns.clear();
            blockBold = false;
        } else if (word == "par") {
            if (inTable) {
                // Inside a table \par only breaks the line within the cell text.
                text += QLatin1Char('\n');
            } else {
                RtfBlock b;
                b.cells << text;
                b.bold = blockBold;
                doc.blocks << b;
                text.clear();
                blockBold = false;
            }
        } else if (word == "page" || word == "pagebb") {
            // A page break adds its own block and leaves pending text for the next paragraph.
            RtfBlock b;
            b.kind = RtfBlock::PageBreak;
            doc.blocks << b;
        }
    }
    // Reaching the end with groups still open is an error unless an earlier one was already
    // recorded.
    if (depth != 0 && doc.error.isEmpty())
        doc.error = QStringLiteral("unbalanced {");
    return doc;
}

} // namespace orv::test
