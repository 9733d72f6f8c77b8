#pragma once

// What each destination code of a report item does. The program (which item writes a
// file that the run must guard), the runner (which files a run leaves) and the runtime
// (which writer runs, what is painted, what is asked) all read this one table. Plain C++:
// no Qt, so either side of the runtime interface may include it.

#include <cstddef>
#include <string_view>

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
    Workbook,      // 'W' to a file ending in .xlsx: an Excel workbook
    HtmlReport,    // 'R' to a file ending in .html or .htm: the formatted report as HTML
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

// A destination whose output file's ending chooses another writer for it; every other
// ending keeps the code's own writer.
struct FileEnding
{
    char code;
    const char *ending; // lower case, with its dot
    DestinationWriter writer;
};

inline constexpr FileEnding kFileEndings[] = {
    {'W', ".xlsx", DestinationWriter::Workbook},
    {'R', ".html", DestinationWriter::HtmlReport},
    {'R', ".htm", DestinationWriter::HtmlReport},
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

// Whether fileName ends in ending, letters compared without case (ASCII).
constexpr bool endsWithNoCase(std::string_view fileName, std::string_view ending)
{
    if (fileName.size() < ending.size())
        return false;
    const std::string_view tail = fileName.substr(fileName.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != ending[i])
            return false;
    }
    return true;
}

// Who writes a run of code to fileName: the code's writer, unless the file's ending picks
// another (kFileEndings); Asked for a code that is none.
constexpr DestinationWriter writerFor(int code, std::string_view fileName)
{
    for (const FileEnding &e : kFileEndings) {
        if (e.code == code && endsWithNoCase(fileName, e.ending))
            return e.writer;
    }
    const Destination *d = findDestination(code);
    return d ? d->writer : DestinationWriter::Asked;
}

constexpr bool asksPerson(int code)
{
    const Destination *d = findDestination(code);
    return d && d->asksPerson;
}

} // namespace orv
