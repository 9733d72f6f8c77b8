#include "setformat.h"

#include "reportset.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <array>
#include <cmath>
#include <limits>

namespace orv {

namespace {

constexpr QStringView kMarker = u"::";

// Code page 1252 bytes 0x80-0x9F; the rest of the code page is Latin-1. The five unused
// bytes keep their own code, as the Windows conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Takes the text before the first "::" of `rest` and leaves the text after it.
QStringView nextField(QStringView &rest)
{
    const qsizetype at = rest.indexOf(kMarker);
    if (at < 0) {
        const QStringView all = rest;
        rest = {};
        return all;
    }
    const QStringView field = rest.left(at);
    rest = rest.mid(at + kMarker.size());
    return field;
}

// The characters the password shift works in: the printable ASCII range without the blank
// and the colon. Blanks and colons (and everything else) stay in place, so a scrambled
// value has a "::" or an outer blank only where the password itself has one.
constexpr int kScrambleCount = 93;
constexpr std::array<char16_t, kScrambleCount> makeScrambleChars()
{
    std::array<char16_t, kScrambleCount> chars{};
    int n = 0;
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        if (c != u':')
            chars[n++] = c;
    }
    return chars;
}
constexpr std::array<char16_t, kScrambleCount> kScrambleChars = makeScrambleChars();

int scrambleIndex(char16_t c)
{
    if (c < u'!' || c > u'~' || c == u':')
        return -1;
    return c < u':' ? c - u'!' : c - u'!' - 1;
}

// The keys of the positions come from a fixed linear congruential sequence, the same on
// every machine and every day.
constexpr quint32 kScrambleSeed = 0x4f52564eu;

quint32 nextScrambleState(quint32 &state)
{
    state = state * 1103515245u + 12345u;
    return state >> 16;
}

// The key of a character of ScrambleText: never 0 modulo the range.
int scrambleKey(quint32 &state)
{
    return 1 + int(nextScrambleState(state) % (kScrambleCount - 1));
}

// The key of a byte of a stored password: 1 to 255, so no byte keeps its value.
quint8 passwordByteKey(quint32 &state)
{
    return quint8(1 + nextScrambleState(state) % 255);
}

// `key` is a QLatin1StringView or a QStringView.
template <typename KeyText> void appendLine(QString &out, KeyText key, QStringView value)
{
    out += key;
    out += kMarker;
    // A line end inside a value would split it into lines the reader takes as keys.
    const qsizetype start = out.size();
    out += value;
    for (qsizetype i = start; i < out.size(); ++i) {
        if (out.at(i) == u'\r' || out.at(i) == u'\n')
            out[i] = u' ';
    }
    out += u"\r\n";
}

void appendIfSet(QString &out, QLatin1StringView key, const QString &value)
{
    if (!value.isEmpty())
        appendLine(out, key, value);
}

QString yesNoText(std::int16_t v)
{
    return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

bool parseDouble(QStringView text, double &out)
{
    bool ok = false;
    out = QLocale::c().toDouble(text, &ok);
    return ok;
}

bool parseInt16(QStringView text, std::int16_t &out)
{
    double d = 0;
    if (!parseDouble(text, d) || !std::isfinite(d))
        return false;
    d = std::nearbyint(d); // half to even, as the 16-bit conversion rounds
    if (d < std::numeric_limits<std::int16_t>::min() ||
        d > std::numeric_limits<std::int16_t>::max())
        return false;
    out = std::int16_t(d);
    return true;
}

bool parseYesNo(QStringView text, std::int16_t &out)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0) {
        out = -1;
        return true;
    }
    if (text.compare(u"False", Qt::CaseInsensitive) == 0) {
        out = 0;
        return true;
    }
    double d = 0;
    if (!parseDouble(text, d))
        return false;
    out = d == 0 ? 0 : -1;
    return true;
}

// The code of a value's first character; codes past the 16-bit range fail rather than wrap.
bool characterCode(QStringView text, std::int16_t &out)
{
    const char16_t c = text.front().unicode();
    if (c > std::numeric_limits<std::int16_t>::max())
        return false;
    out = std::int16_t(c);
    return true;
}

enum class Key {
    Other,
    TimerDate,
    TimerTime,
    Instructions,
    DisplayInstructions,
    RI_REPORT,
    Text,
    Password,
    StoredPassword,
    RI_PRINTER,
    RI_QUERY,
    Page,
    AdvancedFilter,
    YesNo,
    RI_NOESC,
    Join,
    Parameter,
    SetEnd
};

struct KeyInfo
{
    Key kind = Key::Other;
    QString ReportItem::*text = nullptr;
    double ReportItem::*number = nullptr;
    std::int16_t ReportItem::*flag = nullptr;
};

KeyInfo lookupKey(QStringView key)
{
    struct Entry
    {
        QStringView name;
        KeyInfo info;
    };
    static const Entry entries[] = {
        {u"RI_REPORT", {Key::RI_REPORT}},
        {u"RI_LIBRARY", {Key::Text, &ReportItem::RI_LIBRARY}},
        {u"DataSource", {Key::Text, &ReportItem::DataSource}},
        {u"UserName", {Key::Text, &ReportItem::UserName}},
        {u"Password", {Key::Password}},
        {kPasswordKey, {Key::StoredPassword}},
        {u"DataBaseName", {Key::Text, &ReportItem::DataBaseName}},
        {u"Description", {Key::Text, &ReportItem::Description}},
        {u"RI_MASTER", {Key::Text, &ReportItem::RI_MASTER}},
        {u"Printer", {Key::Text, &ReportItem::Printer}},
        {u"RI_OUTFILE", {Key::Text, &ReportItem::RI_OUTFILE}},
        {u"RI_PRINTER", {Key::RI_PRINTER}},
        {u"RI_BEGPAGE", {Key::Page, nullptr, &ReportItem::RI_BEGPAGE}},
        {u"RI_ENDPAGE", {Key::Page, nullptr, &ReportItem::RI_ENDPAGE}},
        {u"RI_COPIES", {Key::Page, nullptr, &ReportItem::RI_COPIES}},
        {u"RI_FILTER", {Key::Text, &ReportItem::RI_FILTER}},
        {u"RI_QUERY", {Key::RI_QUERY}},
        {u"AdvancedFilter", {Key::AdvancedFilter}},
        {u"RI_DISPERR", {Key::YesNo, nullptr, nullptr, &ReportItem::RI_DISPERR}},
        {u"RI_STATUS", {Key::YesNo, nullptr, nullptr, &ReportItem::RI_STATUS}},
        {u"RI_NOESC", {Key::RI_NOESC}},
        {u"Join", {Key::Join}},
        {u"Parameter", {Key::Parameter}},
        {u"RI_WPTR", {Key::Text, &ReportItem::RI_WPTR}},
        {u"RI_WPORT", {Key::Text, &ReportItem::RI_WPORT}},
        {u"RI_WTITLE", {Key::Text, &ReportItem::RI_WTITLE}},
        {u"TimerDate", {Key::TimerDate}},
        {u"TimerTime", {Key::TimerTime}},
        {u"Instructions", {Key::Instructions}},
        {u"DisplayInstructions", {Key::DisplayInstructions}},
        {u"SetEnd", {Key::SetEnd}},
    };
    for (const Entry &e : entries) {
        if (e.name == key)
            return e.info;
    }
    return {};
}

} // namespace

QString GetFieldName(QString &NextLine, QStringView FieldMarker)
{
    const qsizetype at = FieldMarker.isEmpty() ? -1 : NextLine.indexOf(FieldMarker);
    if (at < 0) {
        QString all;
        all.swap(NextLine);
        return all;
    }
    QString field = NextLine.left(at);
    NextLine.remove(0, at + FieldMarker.size());
    return field;
}

QString ScrambleText(const QString &text, ScrambleDirection direction)
{
    QString out = text;
    quint32 state = kScrambleSeed;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int key = scrambleKey(state);
        const int index = scrambleIndex(out.at(i).unicode());
        if (index < 0)
            continue;
        const int shift = direction == ScrambleDirection::Scramble ? key : kScrambleCount - key;
        out[i] = QChar(kScrambleChars[(index + shift) % kScrambleCount]);
    }
    return out;
}

QString scramblePassword(const QString &password)
{
    QByteArray bytes = password.toUtf8();
    quint32 state = kScrambleSeed;
    for (char &b : bytes)
        b = char(quint8(quint8(b) + passwordByteKey(state)));
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> unscramblePassword(QStringView stored)
{
    // Characters beyond Latin-1 become "?", which the Base64 decoding refuses as well.
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QByteArray &bytes = decoded.decoded;
    quint32 state = kScrambleSeed;
    for (char &b : bytes)
        b = char(quint8(quint8(b) - passwordByteKey(state)));
    // A leading U+FEFF is part of the password, not a byte order mark to drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString password = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return password;
}

QString decodeFileText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(bytes);
}

QString decodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : char16_t(u));
    }
    return text;
}

int expandTwoDigitYear(int yy, QDate today)
{
    // A sliding century: the year ending in yy that lies from 50 years before today's year
    // to 49 years after it, so a schedule read back is never a century in the past.
    const int first = today.year() - 50;
    return first + ((yy - first) % 100 + 100) % 100;
}

QDate parseTimerDate(QStringView text, QDate today)
{
    const QString t = trimBlanks(text).toString();
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    const QRegularExpressionMatch m = shortYear.match(t);
    if (m.hasMatch()) {
        const int year = expandTwoDigitYear(m.captured(3).toInt(), today);
        return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    }
    for (const char16_t *form : {u"M/d/yyyy", u"yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromUtf16(form));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime parseTimerTime(QStringView text)
{
    const QString t = trimBlanks(text).toString();
    const QLocale c = QLocale::c();
    for (const char16_t *form : {u"h:mm ap", u"h:mm:ss ap", u"h:mmap", u"H:mm", u"H:mm:ss"}) {
        const QTime time = c.toTime(t, QString::fromUtf16(form));
        if (time.isValid())
            return time;
    }
    return {};
}

QString formatTimerDate(const QString &text, QDate today)
{
    if (text.isEmpty())
        return {};
    const QDate d = parseTimerDate(text, today);
    return d.isValid() ? QLocale::c().toString(d, u"MM/dd/yy") : text;
}

QString formatTimerTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QTime t = parseTimerTime(text);
    return t.isValid() ? QLocale::c().toString(t, u"hh:mm ap") : text;
}

QString formatNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

namespace {

// One item's section: its dashed heading line ("- - - - 3 - - - -") and the fields it
// holds, in the file's order.
void appendItem(QString &out, const ReportItem &it, int number)
{
    out += u"- - - - ";
    out += QString::number(number);
    out += u" - - - -\r\n";
    appendLine(out, QLatin1StringView("RI_REPORT"), it.RI_REPORT);
    appendIfSet(out, QLatin1StringView("RI_LIBRARY"), it.RI_LIBRARY);
    appendIfSet(out, QLatin1StringView("DataSource"), it.DataSource);
    appendIfSet(out, QLatin1StringView("UserName"), it.UserName);
    if (!it.Password.isEmpty())
        appendLine(out, QStringView(kPasswordKey), scramblePassword(it.Password));
    appendIfSet(out, QLatin1StringView("DataBaseName"), it.DataBaseName);
    appendIfSet(out, QLatin1StringView("Description"), it.Description);
    appendIfSet(out, QLatin1StringView("RI_MASTER"), it.RI_MASTER);
    appendIfSet(out, QLatin1StringView("Printer"), it.Printer);
    appendIfSet(out, QLatin1StringView("RI_OUTFILE"), it.RI_OUTFILE);
    // Codes below 0 name no character; -1 is the absent value, the others cannot arise
    // from the program and would not read back, so they are left out the same way.
    if (it.RI_PRINTER >= 0) {
        const QChar c(char16_t(it.RI_PRINTER));
        appendLine(out, QLatin1StringView("RI_PRINTER"), QStringView(&c, 1));
    }
    if (it.RI_BEGPAGE != ReportItem::kAbsentPage)
        appendLine(out, QLatin1StringView("RI_BEGPAGE"), formatNumber(it.RI_BEGPAGE));
    if (it.RI_ENDPAGE != ReportItem::kAbsentPage)
        appendLine(out, QLatin1StringView("RI_ENDPAGE"), formatNumber(it.RI_ENDPAGE));
    if (it.RI_COPIES != 0)
        appendLine(out, QLatin1StringView("RI_COPIES"), formatNumber(it.RI_COPIES));
    appendIfSet(out, QLatin1StringView("RI_FILTER"), it.RI_FILTER);
    // A blank or a line end would reach the reader as an empty value, which it refuses:
    // such a code (only an older file can hold one) is left out like an absent one.
    if (it.RI_QUERY >= 0 && it.RI_QUERY != ' ' && it.RI_QUERY != '\r' && it.RI_QUERY != '\n') {
        const QChar c(char16_t(it.RI_QUERY));
        appendLine(out, QLatin1StringView("RI_QUERY"), QStringView(&c, 1));
    }
    if (it.AdvancedFilter != 0) {
        // The number goes to the next print zone (zones of 14 columns, so column 29)
        // with the sign position before it and one blank after it.
        QString line = QStringLiteral("AdvancedFilter::");
        line = line.leftJustified(28, u' ');
        line += it.AdvancedFilter < 0 ? u'-' : u' ';
        line += QString::number(std::abs(int(it.AdvancedFilter)));
        line += u" \r\n";
        out += line;
    }
    if (it.RI_DISPERR != ReportItem::kAbsentFlag)
        appendLine(out, QLatin1StringView("RI_DISPERR"), yesNoText(it.RI_DISPERR));
    if (it.RI_STATUS != ReportItem::kAbsentFlag)
        appendLine(out, QLatin1StringView("RI_STATUS"), yesNoText(it.RI_STATUS));
    for (const JoinEntry &j : it.Join) {
        if (!j.alias.isEmpty())
            appendLine(out, QLatin1StringView("Join"), QString(j.alias + kMarker + j.table));
    }
    for (const ParameterEntry &p : it.Parameter) {
        if (!p.name.isEmpty())
            appendLine(out, QLatin1StringView("Parameter"), QString(p.name + kMarker + p.value));
    }
    appendIfSet(out, QLatin1StringView("RI_WPTR"), it.RI_WPTR);
    appendIfSet(out, QLatin1StringView("RI_WPORT"), it.RI_WPORT);
    appendIfSet(out, QLatin1StringView("RI_WTITLE"), it.RI_WTITLE);
}

} // namespace

bool writeSetText(const ReportSet &set, const std::function<bool(QByteArrayView)> &sink)
{
    // Written in chunks so that a set of any size needs only a small buffer.
    constexpr qsizetype kChunk = 32 * 1024;
    QString out;
    out.reserve(kChunk + 4096);
    out += QLatin1StringView(kVersion11Line);
    out += u"\r\n";
    appendLine(out, QLatin1StringView("TimerDate"), formatTimerDate(set.TimerDate));
    appendLine(out, QLatin1StringView("TimerTime"), formatTimerTime(set.TimerTime));
    appendLine(out, QLatin1StringView("Instructions"), set.Instructions);
    appendLine(out, QLatin1StringView("DisplayInstructions"),
               QStringView(&set.DisplayInstructions, 1));

    for (int i = 0; i < set.ItemCount; ++i) {
        appendItem(out, set.item(i), i + 1);
        if (out.size() >= kChunk) {
            if (!sink(out.toUtf8()))
                return false;
            out.clear();
        }
    }
    out += u"SetEnd";
    return sink(out.toUtf8());
}

QByteArray writeSetText(const ReportSet &set)
{
    QByteArray all;
    writeSetText(set, [&all](QByteArrayView chunk) {
        all.append(chunk);
        return true;
    });
    return all;
}

SetTextReader::SetTextReader(int maxItems, std::function<void(ReportItem &&)> itemDone)
    : m_maxItems(maxItems), m_itemDone(std::move(itemDone))
{
}

namespace {

// One field of the item being read from its key and value (`rest`: what follows the
// value); false when the value does not fit the field. `joins` and `parameters` count the
// item's entries so far.
bool setItemField(ReportItem &item, const KeyInfo &info, QStringView value, QStringView rest,
                  int &joins, int &parameters)
{
    ReportItem *current = &item;
    switch (info.kind) {
    case Key::Text:
        current->*info.text = value.toString();
        break;
    case Key::Password:
        current->Password = ScrambleText(value.toString(), ScrambleDirection::Unscramble);
        break;
    case Key::StoredPassword: {
        std::optional<QString> password = unscramblePassword(value);
        if (!password)
            return false;
        current->Password = std::move(*password);
        break;
    }
    case Key::RI_PRINTER:
        // The "Print to File" code is a blank, which the trimming took away.
        if (value.isEmpty())
            current->RI_PRINTER = ' ';
        else if (!characterCode(value, current->RI_PRINTER))
            return false;
        break;
    case Key::RI_QUERY:
        if (value.isEmpty() || !characterCode(value, current->RI_QUERY))
            return false;
        break;
    case Key::Page:
        if (!parseDouble(value, current->*info.number))
            return false;
        break;
    case Key::AdvancedFilter:
        if (!parseInt16(value, current->AdvancedFilter))
            return false;
        break;
    case Key::YesNo:
        if (!parseYesNo(value, current->*info.flag))
            return false;
        break;
    case Key::Join: {
        if (joins >= ReportItem::kJoinCount)
            return false;
        // The second field runs to a third "::", untrimmed.
        JoinEntry &j = current->Join[joins++];
        j.alias = value.toString();
        j.table = nextField(rest).toString();
        break;
    }
    case Key::Parameter: {
        if (parameters >= ReportItem::kParameterCount)
            return false;
        ParameterEntry &p = current->Parameter[parameters++];
        p.name = value.toString();
        p.value = nextField(rest).toString();
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace

bool SetTextReader::fail(ReadFailure why)
{
    m_fields.failure = why;
    m_fields.failedLine = m_lineNumber;
    m_current.reset();
    m_ended = true;
    return false;
}

void SetTextReader::handOut()
{
    if (m_current) {
        m_itemDone(std::move(*m_current));
        m_current.reset();
    }
}

bool SetTextReader::readLine(QStringView line)
{
    if (m_ended)
        return false;
    ++m_lineNumber;
    if (line.endsWith(u'\r'))
        line.chop(1);

    QStringView rest = line;
    const QStringView key = trimBlanks(nextField(rest));
    const QStringView value = trimBlanks(nextField(rest));
    const KeyInfo info = lookupKey(key);

    switch (info.kind) {
    case Key::Other:
        return true;
    case Key::SetEnd:
        handOut();
        m_ended = true;
        return false;
    case Key::TimerDate:
        m_fields.TimerDate = value.toString();
        return true;
    case Key::TimerTime:
        m_fields.TimerTime = value.toString();
        return true;
    case Key::Instructions:
        m_fields.Instructions = value.toString();
        return true;
    case Key::DisplayInstructions:
        m_fields.DisplayInstructions = value.isEmpty() ? QChar(u' ') : value.front();
        return true;
    case Key::RI_REPORT:
        if (m_count >= m_maxItems)
            return fail(ReadFailure::TooManyItems);
        handOut();
        ++m_count;
        m_current.emplace();
        m_joins = 0;
        m_parameters = 0;
        m_current->RI_REPORT = value.toString();
        return true;
    case Key::RI_NOESC: {
        std::int16_t unused = 0;
        if (!parseYesNo(value, unused))
            return fail(ReadFailure::Error);
        return true;
    }
    case Key::Join:
    case Key::Parameter:
        // An empty entry touches no item and is passed over.
        if (value.isEmpty())
            return true;
        break;
    default:
        break;
    }

    // Every key from here on sets a field of the item being read.
    if (!m_current || !setItemField(*m_current, info, value, rest, m_joins, m_parameters))
        return fail(ReadFailure::Error);
    return true;
}

SetText SetTextReader::finish()
{
    if (!m_ended)
        handOut();
    m_ended = true;
    return std::move(m_fields);
}

SetText readSetText(QStringView text, int maxItems)
{
    QList<ReportItem> items;
    // One allocation for the items instead of a chain of ever larger moves.
    items.reserve(qMin<qsizetype>(text.count(u"RI_REPORT"), maxItems + 1));
    SetTextReader reader(maxItems, [&items](ReportItem &&item) { items.append(std::move(item)); });
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(pos, end - pos);
        pos = end + 1;
        if (!reader.readLine(line))
            break;
    }
    SetText r = reader.finish();
    if (r.failure == ReadFailure::None)
        r.items = std::move(items);
    return r;
}

} // namespace orv
