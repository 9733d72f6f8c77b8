#pragma once

// What each destination code of a report item does. The program (which item writes a
// file that the run must guard), the runner (which files a run leaves) and the runtime
// (which writer runs, what is painted, what is asked) all read this one table. Plain C++:
// no Qt, so either side of the runtime interface may include it.

namespace orv {

// Who turns the rows into the output.
enum class DestinationWriter {
    Asked,         // nothing yet: a person chooses the destination when the report runs
    TextPages,     // 'T' paginated text
    DelimitedText, // 'C' every row as comma-separated text
    Dbf,           // 'X' dBASE III table
    MergeDocument, // 'M' merge data document (RTF)
    Worksheet,     // 'W' worksheet (WKS)
    RtfReport,     // 'R' the formatted report as RTF
    Painter,       // ' ' PDF file, 'P' printer, 'D' preview
};

struct Destination
{
    char code;
    // The run writes the item's output file. "?" does not: until a person answers there
    // is no destination, and the file offered to them is only a suggestion.
    bool writesFile;
    bool paints;     // pages painted by the runtime's GUI module
    bool asksPerson; // the destination and its file are asked when the report runs
    DestinationWriter writer;
};

inline constexpr Destination kDestinations[] = {
    {' ', true, true, false, DestinationWriter::Painter},
    {'T', true, false, false, DestinationWriter::TextPages},
    {'C', true, false, false, DestinationWriter::DelimitedText},
    {'X', true, false, false, DestinationWriter::Dbf},
    {'M', true, false, false, DestinationWriter::MergeDocument},
    {'R', true, false, false, DestinationWriter::RtfReport},
    {'W', true, false, false, DestinationWriter::Worksheet},
    {'P', false, true, false, DestinationWriter::Painter},
    {'D', false, true, false, DestinationWriter::Painter},
    {'?', false, false, true, DestinationWriter::Asked},
};

// The code's row of the table, or nullptr for a code that is none of them.
constexpr const Destination *findDestination(int code)
{
    for (const Destination &d : kDestinations) {
        if (d.code == code)
            return &d;
    }
    return nullptr;
}

// True for the destinations that write the item's output file: the print file, the text
// and data formats and RTF; not the printer, the preview or "?".
constexpr bool writesOutputFile(int code)
{
    const Destination *d = findDestination(code);
    return d && d->writesFile;
}

// True where a file may be written: a file destination, or "?", whose person is offered
// the item's file.
constexpr bool mayWriteOutputFile(int code)
{
    const Destination *d = findDestination(code);
    return d && (d->writesFile || d->asksPerson);
}

constexpr bool asksPerson(int code)
{
    const Destination *d = findDestination(code);
    return d && d->asksPerson;
}

} // namespace orv
