/*
 * Writes an xlsx workbook through libxlsxwriter in constant-memory mode, so each sheet is filled
 * row by row from the top. begin creates the book in m_output's temporary file and builds one
 * plain and one bold format per column. putRow writes data rows, group totals and grand totals,
 * and starts a new sheet with the same heading whenever a sheet reaches m_rowLimit rows. finish
 * closes the book and then has m_output put it in place. Every failure goes through fail, which
 * frees the book and cancels the output.
 */
#include "workbookwriter.h"

#include "values.h"
#include "xlsxformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace orv::writers {

namespace {

// Excel's serial day: 1 is 1900-01-01, and the count includes a 29 February 1900 that
// never was, so from March 1900 on the serial is one more than the day count.
double serialDay(const QDate &date)
{
    const qint64 days = QDate(1899, 12, 31).daysTo(date);
    return double(date >= QDate(1900, 3, 1) ? days + 1 : days);
}

// A date column's value as a date-time (the time zero for a plain date); invalid when it
// is none.
QDateTime dateValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    const QString text = value.toString().trimmed();
    // Text of exactly ten characters is read as yyyy-MM-dd at midnight UTC. Longer text is tried
    // as an ISO date-time as written, then with the space replaced by T, so "yyyy-MM-dd hh:mm:ss"
    // also parses.
    if (text.size() == 10)
        return QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
    QDateTime withTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!withTime.isValid())
        withTime = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
    return withTime;
}

} // namespace

WorkbookWriter::WorkbookWriter(qint64 rowLimit, int groupLevels)
    : m_rowLimit(qBound<qint64>(2, rowLimit, kSheetRows)), m_groupLevels(qBound(0, groupLevels, 7)),
      m_output(u"The workbook writer"_s)
{
}

WorkbookWriter::~WorkbookWriter()
{
    abort();
}

bool WorkbookWriter::check(int status)
{
    if (status == LXW_NO_ERROR)
        return true;
    return fail(u"The workbook could not be written: %1"_s.arg(
        QString::fromUtf8(lxw_strerror(lxw_error(status)))));
}

bool WorkbookWriter::begin(const QString &targetPath, const QList<Column> &columns)
{
    abort();
    m_output.reset();
    m_sheets = 0;
    if (columns.isEmpty())
        return fail(u"A workbook needs at least one column."_s);
    if (columns.size() > LXW_COL_MAX)
        return fail(u"A sheet holds at most 16,384 columns; the report has more."_s);
    // The library writes the workbook by name, into the temporary file beside the target;
    // its row files go there too (they are removed as soon as they are opened).
    if (!m_output.openByName(targetPath))
        return false;
    m_columns = columns;
    m_tmpDir = QFile::encodeName(QFileInfo(targetPath).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tmpDir.data();
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(QFile::encodeName(m_output.temporaryPath()).constData(), &options);
    if (!m_book)
        return fail(u"The workbook could not be started."_s);
    m_header = workbook_add_format(m_book);
    format_set_bold(m_header);
    m_boldText = workbook_add_format(m_book);
    format_set_bold(m_boldText);
    for (const Column &column : columns) {
        const QByteArray code =
            excelNumberFormat(column.format, column.type, column.hasTime).toUtf8();
        lxw_format *plain = nullptr;
        lxw_format *bold = m_boldText;
        // A column without a number format gets a null plain format and shares m_boldText for
        // bold, so m_plain and m_bold keep one entry per column for putCell to index.
        if (!code.isEmpty()) {
            plain = workbook_add_format(m_book);
            format_set_num_format(plain, code.constData());
            bold = workbook_add_format(m_book);
            format_set_num_format(bold, code.constData());
            format_set_bold(bold);
        }
        m_plain << plain;
        m_bold << bold;
    }
    return startSheet();
}

bool WorkbookWriter::startSheet()
{
    ++m_sheets;
    const QByteArray name = u"Sheet%1"_s.arg(m_sheets).toUtf8();
    m_sheet = workbook_add_worksheet(m_book, name.constData());
    if (!m_sheet)
        return fail(u"The workbook could not take another sheet."_s);
    m_row = 0;
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const Column &column = m_columns.at(c);
        const QString name = column.name.isEmpty() ? column.heading : column.name;
        // One character wider than the larger of the column width and the name length, held to
        // 4..255: a 10-wide column named Amount gets 11.
        const int width = qBound(4, qMax(column.width, int(name.size())) + 1, 255);
        if (!check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr)))
            return false;
    }
    // Freezing the first row keeps the heading in view while the sheet scrolls.
    worksheet_freeze_panes(m_sheet, 1, 0);
    // Outline symbols above the rows: each subtotal stands under its group's rows.
    worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const Column &column = m_columns.at(c);
        const QByteArray text = (column.name.isEmpty() ? column.heading : column.name).toUtf8();
        if (!check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), text.constData(), m_header)))
            return false;
    }
    m_row = 1;
    return true;
}

void WorkbookWriter::closeSheet()
{
    // The filter spans the heading and every row written so far; m_row - 1 is the last of them,
    // and never goes below 0.
    if (m_sheet)
        worksheet_autofilter(m_sheet, 0, 0, lxw_row_t(qMax<qint64>(m_row - 1, 0)),
                             lxw_col_t(m_columns.size() - 1));
}

int WorkbookWriter::putCell(int column, const QVariant &value, bool bold)
{
    const lxw_row_t row = lxw_row_t(m_row);
    const lxw_col_t col = lxw_col_t(column);
    const Column &def = m_columns.at(column);
    lxw_format *format = bold ? m_bold.at(column) : m_plain.at(column);
    const ValueKind kind = valueKind(value);
    if (kind == ValueKind::Null)
        return LXW_NO_ERROR;
    // A value in a Date column, or any date value, becomes its serial day plus the time as a
    // fraction of 86,400,000 ms, so 06:00 adds 0.25. Dates before 1900, or values that do not
    // parse, fall through and are written by their kind below.
    if (def.type == ColumnType::Date || kind == ValueKind::Date) {
        const QDateTime when = dateValue(value);
        if (when.isValid() && when.date() >= QDate(1900, 1, 1)) {
            const double serial =
                serialDay(when.date()) + when.time().msecsSinceStartOfDay() / 86400000.0;
            return worksheet_write_number(m_sheet, row, col, serial, format);
        }
    }
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Real: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return LXW_NO_ERROR; // no cell can hold it: empty, as in the other formats
        return worksheet_write_number(m_sheet, row, col, number, format);
    }
    case ValueKind::Logical:
        return worksheet_write_boolean(m_sheet, row, col, value.toBool(),
                                       bold ? m_boldText : nullptr);
    default: {
        // A QByteArray is written as its own bytes; any other text goes through valueText, so a
        // QTime, for example, is written as its string.
        const QByteArray text = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                        : valueText(value).toUtf8();
        return worksheet_write_string(m_sheet, row, col, text.constData(),
                                      bold ? m_boldText : nullptr);
    }
    }
}

bool WorkbookWriter::putRow(const QVariantList &values, int outlineLevel, bool bold,
                            const QString &label)
{
    if (!m_book)
        abort(); // "not open", unless a failure is kept
    if (!m_output.requireOpen())
        return false;
    if (values.size() != m_columns.size())
        return fail(rowCountMismatch(m_row, values.size(), m_columns.size()));
    // Once the sheet holds m_rowLimit rows, heading included, the next row opens a new sheet: with
    // a limit of 3, each sheet takes the heading and two rows.
    if (m_row >= m_rowLimit) {
        closeSheet();
        if (!startSheet())
            return false;
    }
    if (outlineLevel > 0) {
        lxw_row_col_options options = {};
        options.level = uint8_t(qMin(outlineLevel, 7));
        if (!check(worksheet_set_row_opt(m_sheet, lxw_row_t(m_row), LXW_DEF_ROW_HEIGHT, nullptr,
                                         &options)))
            return false;
    }
    // The label goes into the first null cell, scanning from column 0; when every cell holds a
    // value, labelColumn ends at values.size() and no cell takes the label.
    int labelColumn = label.isEmpty() ? -1 : 0;
    while (labelColumn >= 0 && labelColumn < int(values.size()) && !values.at(labelColumn).isNull())
        ++labelColumn;
    for (int c = 0; c < int(values.size()); ++c) {
        const int status =
            c == labelColumn ? putCell(c, label, true) : putCell(c, values.at(c), bold);
        // This status is tested before check so that the message names the row instead of giving
        // the library's general text.
        if (status == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            return fail(
                u"Row %1 holds a text longer than the 32,767 characters a cell takes."_s.arg(
                    m_row));
        if (!check(status))
            return false;
    }
    ++m_row;
    return true;
}

bool WorkbookWriter::writeRow(const QVariantList &values)
{
    // Detail rows sit at the deepest outline level, below every group total.
    return putRow(values, m_groupLevels, false, QString());
}

bool WorkbookWriter::groupTotals(int level, const QString &label, const QVariantList &values)
{
    // A group total takes its own outline level, held within 0..m_groupLevels, and is written bold
    // with its label.
    return putRow(values, qBound(0, level, m_groupLevels), true, label);
}

bool WorkbookWriter::totals(const QString &label, const QVariantList &values)
{
    return putRow(values, 0, true, label);
}

bool WorkbookWriter::finish()
{
    if (!m_book)
        abort(); // "not open", unless a failure is kept
    if (!m_output.requireOpen())
        return false;
    closeSheet();
    // The pointers are cleared before workbook_close, so that if check fails and calls abort, the
    // closed book is not freed a second time.
    lxw_workbook *book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    // The temporary file is put in place only after the library has closed the book without error.
    return check(workbook_close(book)) && (m_output.finish() || fail(m_output.errorString()));
}

void WorkbookWriter::abort()
{
    if (m_book)
        lxw_workbook_free(m_book);
    m_book = nullptr;
    m_sheet = nullptr;
    m_plain.clear();
    m_bold.clear();
    m_output.cancel();
}

bool WorkbookWriter::fail(const QString &message)
{
    abort();
    return m_output.fail(message);
}

} // namespace orv::writers
