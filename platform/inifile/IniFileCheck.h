#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Guards QSettings against damaged INI files. QSettings turns some value texts back into objects
// when it reads a section, or every section before it writes the file: "@Variant(...)" and
// "@DateTime(...)" hold a QDataStream image of any QVariant, and a damaged one (a list count of
// 0x7fffffff, a polygon of garbage) ends the process inside Qt. The check runs before a file is
// handed to QSettings and keeps only the value forms this program writes itself:
// - plain texts, numbers and booleans, string lists, texts in their escaped forms "@@..." (a text
//   starting with '@') and "@String(...)" (a text holding a NUL character);
// - "@Invalid()", the form of an empty string list;
// - "@DateTime(...)" holding a local date and time between the years 1 and 9999, byte for byte
//   as Qt writes one.
// Every other "@..." value ("@Variant", "@ByteArray", "@Rect", a date-time of another kind or
// damaged) is dropped with its whole line. The file is read as QSettings' INI reader reads it:
// the same lines, escapes, quotes and list separators.
namespace IniFileCheck {

struct Result
{
    // The file's text without the lines of the dropped values; the text itself when nothing is
    // dropped.
    QByteArray text;
    // "section/key" of each dropped value, in file order, as printable ASCII.
    QStringList dropped;
};

// Pure: the text of an INI file in, the text QSettings may read out.
Result check(const QByteArray& p_text);

// Damaged originals kept beside a file: the newest few, each named after the file with the date
// and time of the repair, p_path + ".yyyyMMdd-HHmmss-zzz.bad".
constexpr int keptBadCopies = 5;
// The copies kept for p_path, newest first.
QStringList badCopies(const QString& p_path);
// The name for a new copy, never one that exists.
QString newBadCopyPath(const QString& p_path);
// Removes all but the keptBadCopies newest.
void dropOldBadCopies(const QString& p_path);

// The file step, run before a QSettings object is made on p_path. A file that does not exist, or
// holds only values that the check keeps, is left as it is. Otherwise the original is kept beside
// it as a new dated copy (badCopies), the file is replaced by the checked text, and both are
// logged. Returns
// false when the file holds dropped values and could not be replaced (a full disk): it must then
// not be handed to QSettings.
bool repairFile(const QString& p_path);

} // namespace IniFileCheck
