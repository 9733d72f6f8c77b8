#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <span>
#include <string_view>

namespace orv::writers {

enum class ColumnType { Text, Number, Date, Logical };

// One output column. name is the field name (it becomes the DBF field name after
// cleaning, the first row of a merge document and the header label of a worksheet);
// heading is the caption the formatted report shows. width is a display width in
// characters and only a hint: data writers size their fields from the data.
struct Column
{
    QString name;
    QString heading;
    ColumnType type = ColumnType::Text;
    int width = 0;
    int decimals = 0;
    // The report's format of the column (the workbook turns it into a number format) and,
    // for a date column, whether its values carry a time of day (ISO texts).
    QString format = {};
    bool hasTime = false;
};

// One value of a row as the data source gave its text: UTF-8 bytes as they came (not
// necessarily valid UTF-8, possibly holding NUL), borrowed from the source until its next
// row. A null has isNull set and an empty text.
struct SourceText
{
    std::string_view text;
    bool isNull = false;
};

// Streaming data output: begin() once, writeRow() (or writeSourceRow()) per record,
// finish() once.
//
// A row holds one value per column: a null QVariant, qint64 (or any integer type),
// double, QString, QDate (QDateTime gives its date) or bool.
//
// Every writer writes to a temporary file beside the target and renames it into place in
// finish(). abort(), a failed call, or destruction without finish() removes the temporary
// file: a failed run never leaves half a file under the target name, and an existing
// target is left as it was. After a failure errorString() says why; every further call
// fails.
class DataWriter
{
public:
    virtual ~DataWriter();

    virtual bool begin(const QString &targetPath, const QList<Column> &columns) = 0;
    virtual bool writeRow(const QVariantList &values) = 0;
    virtual bool finish() = 0;
    virtual void abort() = 0;
    virtual QString errorString() const = 0;
    // True for a writer that wants every value as the data source's text instead of a
    // typed value: the rows then come through writeSourceRow(), which allocates nothing
    // per value. writeRow() still takes such a writer's values as a QByteArray of UTF-8
    // (any other type as its text), a null QVariant for a null.
    virtual bool takesSourceText() const { return false; }
    // One row of source texts, one per column. By default each becomes a QByteArray (a
    // null a null QVariant) for writeRow(); a writer that takes source text writes them as
    // they are.
    virtual bool writeSourceRow(std::span<const SourceText> values);
};

// The typed data formats: 'X' dBASE III DBF, 'M' merge data document (RTF), 'W' worksheet
// (WKS); nullptr for any other destination code.
std::unique_ptr<DataWriter> makeDataWriter(char destinationCode);

// Every destination whose rows go straight to a file: the data formats and 'C' delimited
// text; nullptr for any other destination code. With the output file's name, its ending
// may choose another writer ('W' to a .xlsx file writes a workbook).
std::unique_ptr<DataWriter> makeRowWriter(char destinationCode);
std::unique_ptr<DataWriter> makeRowWriter(char destinationCode, const QString &outputFile);

} // namespace orv::writers
