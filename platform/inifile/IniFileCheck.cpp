#include "inifile/IniFileCheck.h"

#include "storage/SafeSave.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QVector>
#include <QtEndian>

// The reading below follows QSettings' INI reader of Qt 5.15 step by step: the lines it sees, where
// a key ends, and how a value text becomes a string or a list of strings. Only then can the check
// see a value as QSettings will.

namespace {

constexpr quint8 space = 0x1;
constexpr quint8 special = 0x2;

quint8 traits(char p_c)
{
    switch (p_c) {
    case '\t':
    case ' ':
        return space;
    case '\n':
    case '\r':
        return space | special;
    case '"':
    case ';':
    case '=':
    case '\\':
        return special;
    default:
        return 0;
    }
}

struct Line
{
    int start = 0;
    int length = 0;
    int equals = -1; // position of the first '=' outside quotes, -1 when none
};

// Reads the next line from p_position on; false at the end of the data. A line ends at a line
// break or a ';' outside double quotes; a backslash takes the next character (a line break too)
// into the line; a ';' at the start of a line makes the rest of it a comment.
bool readLine(const QByteArray& p_data, int& p_position, Line& p_line)
{
    const int size = p_data.size();
    bool inQuotes = false;
    p_line.equals = -1;
    int start = p_position;
    while (start < size && (traits(p_data.at(start)) & space))
        ++start;

    int i = start;
    bool ended = false;
    while (i < size && !ended) {
        char ch = p_data.at(i);
        while (!(traits(ch) & special)) {
            if (++i == size)
                break;
            ch = p_data.at(i);
        }
        if (i == size)
            break;

        ++i;
        if (ch == '=') {
            if (!inQuotes && p_line.equals == -1)
                p_line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = p_data.at(i++);
                if (i < size) {
                    const char next = p_data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == start + 1) {
                while (i < size && p_data.at(i) != '\n' && p_data.at(i) != '\r')
                    ++i;
                while (i < size && (traits(p_data.at(i)) & space))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                ended = true;
            }
        }
    }

    p_position = i;
    p_line.start = start;
    p_line.length = i - start;
    return p_line.length > 0;
}

bool isHexDigit(char p_c)
{
    return (p_c >= '0' && p_c <= '9') || (p_c >= 'a' && p_c <= 'f') || (p_c >= 'A' && p_c <= 'F');
}

int hexValue(char p_c)
{
    if (p_c >= '0' && p_c <= '9')
        return p_c - '0';
    if (p_c >= 'a' && p_c <= 'f')
        return p_c - 'a' + 10;
    return p_c - 'A' + 10;
}

void chopTrailingSpaces(QString& p_text, int p_limit)
{
    int n = p_text.size() - 1;
    while (n >= p_limit && (p_text.at(n) == QLatin1Char(' ') || p_text.at(n) == QLatin1Char('\t')))
        p_text.truncate(n--);
}

// A value text [p_from, p_to) as QSettings reads it: a list when it holds a ',' outside double
// quotes, else one string. Plain runs of bytes are decoded as Latin-1, or with p_codec when the
// file starts with a UTF-8 byte order mark.
QStringList unescapedValue(const QByteArray& p_data, int p_from, int p_to, QTextCodec* p_codec,
                           bool& p_isList)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    enum class State
    {
        SkipSpaces,
        Normal,
        HexEscape,
        OctalEscape
    };

    QStringList list;
    QString current;
    p_isList = false;
    bool inQuotes = false;
    bool currentIsQuoted = false;
    quint32 escapeValue = 0;
    int chopLimit = 0;
    int i = p_from;
    State state = State::SkipSpaces;

    while (true) {
        if (state == State::SkipSpaces) {
            while (i < p_to && (p_data.at(i) == ' ' || p_data.at(i) == '\t'))
                ++i;
            state = State::Normal;
            continue;
        }
        if (state == State::HexEscape || state == State::OctalEscape) {
            const bool hex = state == State::HexEscape;
            if (i >= p_to) {
                current += QChar(ushort(escapeValue & 0xffff));
                break;
            }
            const char ch = p_data.at(i);
            if (hex ? isHexDigit(ch) : (ch >= '0' && ch <= '7')) {
                escapeValue =
                    hex ? (escapeValue << 4) + quint32(hexValue(ch)) : (escapeValue << 3) + quint32(ch - '0');
                ++i;
                continue;
            }
            current += QChar(ushort(escapeValue & 0xffff));
            state = State::Normal;
            continue;
        }

        // Normal
        chopLimit = current.size();
        bool leave = false;
        while (i < p_to && state == State::Normal && !leave) {
            const char ch = p_data.at(i);
            if (ch == '\\') {
                ++i;
                if (i >= p_to) {
                    leave = true;
                    break;
                }
                const char code = p_data.at(i++);
                bool simple = false;
                for (const auto& escape : escapes) {
                    if (code == escape[0]) {
                        current += QLatin1Char(escape[1]);
                        simple = true;
                        break;
                    }
                }
                if (simple) {
                    chopLimit = current.size();
                    continue;
                }
                if (code == 'x') {
                    escapeValue = 0;
                    if (i >= p_to) {
                        leave = true;
                        break;
                    }
                    if (isHexDigit(p_data.at(i))) {
                        state = State::HexEscape;
                        break;
                    }
                } else if (code >= '0' && code <= '7') {
                    escapeValue = quint32(code - '0');
                    state = State::OctalEscape;
                    break;
                } else if (code == '\n' || code == '\r') {
                    if (i < p_to) {
                        const char next = p_data.at(i);
                        if ((next == '\n' || next == '\r') && next != code)
                            ++i;
                    }
                }
                // Any other escaped character is skipped.
                chopLimit = current.size();
            } else if (ch == '"') {
                ++i;
                currentIsQuoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    state = State::SkipSpaces;
                    break;
                }
            } else if (ch == ',' && !inQuotes) {
                if (!currentIsQuoted)
                    chopTrailingSpaces(current, chopLimit);
                p_isList = true;
                list.append(current);
                current.clear();
                currentIsQuoted = false;
                ++i;
                state = State::SkipSpaces;
                break;
            } else {
                int j = i + 1;
                while (j < p_to) {
                    const char next = p_data.at(j);
                    if (next == '\\' || next == '"' || next == ',')
                        break;
                    ++j;
                }
                if (p_codec)
                    current += p_codec->toUnicode(p_data.constData() + i, j - i);
                else
                    current += QString::fromLatin1(p_data.constData() + i, j - i);
                i = j;
            }
        }
        if (leave)
            break;
        if (state != State::Normal)
            continue;
        // The end of the text.
        if (!currentIsQuoted)
            chopTrailingSpaces(current, chopLimit);
        break;
    }

    if (p_isList)
        list.append(current);
    else
        list = QStringList{current};
    return list;
}

// ---------------------------------------------------------------------------------------------
// The date-time form

constexpr char dateTimePrefix[] = "@DateTime(";
// QVariant of type QDateTime in the stream version of "@DateTime": type, null flag, Julian day,
// milliseconds since midnight, time spec.
constexpr int dateTimeImageSize = 4 + 1 + 8 + 4 + 1;
constexpr quint32 dateTimeType = 16;
constexpr qint64 firstJulianDay = 1721426; // 1 January of the year 1
constexpr qint64 lastJulianDay = 5373484;  // 31 December 9999
constexpr quint32 msecsPerDay = 86400000;
constexpr qint8 localTimeSpec = 0;

bool isLocalDateTimeImage(const QByteArray& p_image)
{
    if (p_image.size() != dateTimeImageSize)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(p_image.constData());
    const quint32 type = qFromBigEndian<quint32>(bytes);
    const quint8 isNull = bytes[4];
    const qint64 julianDay = qFromBigEndian<qint64>(bytes + 5);
    const quint32 msecs = qFromBigEndian<quint32>(bytes + 13);
    const qint8 spec = qint8(bytes[17]);
    return type == dateTimeType && isNull == 0 && julianDay >= firstJulianDay && julianDay <= lastJulianDay &&
           msecs < msecsPerDay && spec == localTimeSpec;
}

// A text as QSettings writes a single value of a file without a text codec.
QByteArray escapedLikeQSettings(const QString& p_text)
{
    QByteArray result;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar c : p_text) {
        const ushort ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && ch < 0x80 && isHexDigit(char(ch))) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1f || ch >= 0x7f) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                result += char(ch);
            }
        }
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

// Whether the value text (its raw bytes, spaces around it left out) is a local date-time exactly
// as QSettings writes it. p_value is the text as read.
bool isWrittenLocalDateTime(const QString& p_value, const QByteArray& p_raw)
{
    if (!p_value.startsWith(QLatin1String(dateTimePrefix)) || !p_value.endsWith(QLatin1Char(')')))
        return false;
    const QString inner =
        p_value.mid(int(sizeof dateTimePrefix) - 1, p_value.size() - int(sizeof dateTimePrefix));
    for (const QChar c : inner) {
        if (c.unicode() > 0xff)
            return false;
    }
    if (!isLocalDateTimeImage(inner.toLatin1()))
        return false;
    return p_raw == escapedLikeQSettings(p_value);
}

// Whether QSettings reads an item of a list (or a single value) as a plain string or as nothing.
bool isPlainItem(const QString& p_item)
{
    if (!p_item.startsWith(QLatin1Char('@')))
        return true;
    // "@@..." is the escaped form of a text that starts with '@', "@String(...)" that of a text
    // holding a NUL character; "@Invalid()" stands for an empty list.
    return p_item.startsWith(QLatin1String("@@")) || p_item == QLatin1String("@Invalid()") ||
           (p_item.startsWith(QLatin1String("@String(")) && p_item.endsWith(QLatin1Char(')')));
}

QByteArray trimmedSpaces(const QByteArray& p_text)
{
    int from = 0;
    int to = p_text.size();
    while (from < to && (p_text.at(from) == ' ' || p_text.at(from) == '\t'))
        ++from;
    while (to > from && (p_text.at(to - 1) == ' ' || p_text.at(to - 1) == '\t'))
        --to;
    return p_text.mid(from, to - from);
}

// Printable ASCII for the log: anything else becomes '?'.
QString printable(const QByteArray& p_text)
{
    QString text = QString::fromLatin1(p_text.left(200));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            c = QLatin1Char('?');
    }
    return text;
}

struct Drop
{
    int from;
    int to;
};

// One pass over the text: the lines of values to drop.
QVector<Drop> findDrops(const QByteArray& p_data, QStringList& p_names)
{
    QVector<Drop> drops;
    int position = 0;
    QTextCodec* codec = nullptr;
    if (p_data.startsWith("\xef\xbb\xbf")) {
        codec = QTextCodec::codecForName("UTF-8");
        position = 3;
    }
    QByteArray section;
    Line line;
    while (readLine(p_data, position, line)) {
        if (p_data.at(line.start) == '[') {
            const int close = p_data.indexOf(']', line.start);
            const int end =
                close == -1 || close >= line.start + line.length ? line.start + line.length : close;
            section = p_data.mid(line.start + 1, end - line.start - 1).trimmed();
            continue;
        }
        if (line.equals == -1)
            continue;
        const int valueFrom = line.equals + 1;
        const int valueTo = line.start + line.length;
        bool isList = false;
        const QStringList items = unescapedValue(p_data, valueFrom, valueTo, codec, isList);
        bool kept = true;
        for (const QString& item : items) {
            if (!isPlainItem(item))
                kept = false;
        }
        if (!kept && !isList)
            kept = isWrittenLocalDateTime(items.first(),
                                          trimmedSpaces(p_data.mid(valueFrom, valueTo - valueFrom)));
        if (kept)
            continue;
        drops.append({line.start, line.start + line.length});
        const QByteArray key = p_data.mid(line.start, line.equals - line.start).trimmed();
        p_names.append(section.isEmpty() ? printable(key)
                                         : printable(section) + QLatin1Char('/') + printable(key));
    }
    return drops;
}

QByteArray without(const QByteArray& p_data, const QVector<Drop>& p_drops)
{
    QByteArray result;
    result.reserve(p_data.size());
    int from = 0;
    for (const Drop& drop : p_drops) {
        result += p_data.mid(from, drop.from - from);
        from = drop.to;
    }
    result += p_data.mid(from);
    return result;
}

} // namespace

namespace IniFileCheck {

QStringList badCopies(const QString& p_path)
{
    const QFileInfo info(p_path);
    // The dates in the names sort as the copies were made.
    QStringList copies = info.dir().entryList({info.fileName() + QLatin1String(".*.bad")}, QDir::Files,
                                              QDir::Name | QDir::Reversed);
    for (QString& copy : copies)
        copy = info.dir().filePath(copy);
    return copies;
}

QString newBadCopyPath(const QString& p_path)
{
    // Two repairs within one millisecond: the later takes the next free millisecond, so that the
    // names still sort as the copies were made and none is overwritten.
    QDateTime stamp = QDateTime::currentDateTime();
    QString copy;
    do {
        copy = QStringLiteral("%1.%2.bad").arg(p_path, stamp.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        stamp = stamp.addMSecs(1);
    } while (QFileInfo::exists(copy));
    return copy;
}

void dropOldBadCopies(const QString& p_path)
{
    const QStringList copies = badCopies(p_path);
    for (int i = keptBadCopies; i < copies.size(); ++i)
        QFile::remove(copies.at(i));
}

Result check(const QByteArray& p_text)
{
    Result result{p_text, {}};
    // Dropping whole lines leaves the others as they were read; the loop only makes sure.
    while (true) {
        QStringList names;
        const QVector<Drop> drops = findDrops(result.text, names);
        if (drops.isEmpty())
            return result;
        result.dropped += names;
        result.text = without(result.text, drops);
    }
}

bool repairFile(const QString& p_path)
{
    QFile file(p_path);
    // What cannot be read cannot reach QSettings either.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray original = file.readAll();
    file.close();
    const Result checked = check(original);
    if (checked.dropped.isEmpty())
        return true;

    const QString copy = newBadCopyPath(p_path);
    qWarning().noquote() << QStringLiteral("Settings file %1: damaged values dropped: %2")
                                .arg(p_path, checked.dropped.join(QLatin1String(", ")));
    if (!SafeSave::replaceFile(copy, original))
        qWarning().noquote() << QStringLiteral(
                                    "Settings file %1: the damaged original could not be kept as %2")
                                    .arg(p_path, copy);
    else
        qWarning().noquote()
            << QStringLiteral("Settings file %1: the damaged original is kept as %2").arg(p_path, copy);
    dropOldBadCopies(p_path);
    if (!SafeSave::replaceFile(p_path, checked.text)) {
        qWarning().noquote()
            << QStringLiteral(
                   "Settings file %1: could not be rewritten without its damaged values; it is not used")
                   .arg(p_path);
        return false;
    }
    return true;
}

} // namespace IniFileCheck
