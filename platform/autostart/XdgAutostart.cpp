#include "autostart/XdgAutostart.h"

#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>

namespace {
constexpr qint64 maxEntrySize = 64 * 1024;

// Escapes a value of the desktop-entry string type. Readers undo this before anything else, so a
// backslash that must reach a later stage (the Exec quoting) is written doubled.
QString escapeStringValue(const QString& p_text)
{
    QString escaped;
    escaped.reserve(p_text.size());
    for (const QChar c : p_text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    // Leading spaces would be trimmed by readers.
    if (escaped.startsWith(QLatin1Char(' ')))
        escaped.replace(0, 1, QLatin1String("\\s"));
    return escaped;
}
} // namespace

XdgAutostart::XdgAutostart(const QString& p_applicationName) : m_applicationName(p_applicationName) {}

bool XdgAutostart::isEnabled() const
{
    QFile file(entryPath());
    // A desktop entry is a few lines; nothing longer is read.
    return file.open(QIODevice::ReadOnly) && startsAtLogOn(file.read(maxEntrySize));
}

bool XdgAutostart::enable(const QString& p_executable)
{
    if (p_executable.isEmpty() || !QDir().mkpath(autostartFolder()))
        return false;
    // A full disk must never leave an empty entry in place of the old one.
    return SafeSave::replaceFile(entryPath(), entryText(m_applicationName, p_executable));
}

bool XdgAutostart::startsAtLogOn(const QByteArray& p_entry)
{
    bool inEntryGroup = false;
    bool hasExec = false;
    bool hidden = false;
    bool switchedOff = false;
    const QList<QByteArray> lines = p_entry.split('\n');
    for (const QByteArray& rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        const int equals = line.indexOf('=');
        if (!inEntryGroup || equals < 0)
            continue;
        // Spaces around '=' do not count; a key given twice takes its last value.
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Exec")
            hasExec = !value.isEmpty();
        else if (key == "Hidden")
            hidden = value == "true" || value == "1";
        else if (key == "X-GNOME-Autostart-enabled")
            switchedOff = value == "false" || value == "0";
    }
    return hasExec && !hidden && !switchedOff;
}

bool XdgAutostart::disable()
{
    return QFile::remove(entryPath());
}

QString XdgAutostart::entryPath() const
{
    return autostartFolder() + QLatin1Char('/') + m_applicationName + QLatin1String(".desktop");
}

QString XdgAutostart::autostartFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base =
        QDir::isAbsolutePath(configHome) ? configHome : QDir::homePath() + QLatin1String("/.config");
    return QDir::cleanPath(base + QLatin1String("/autostart"));
}

QByteArray XdgAutostart::entryText(const QString& p_applicationName, const QString& p_executable)
{
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=") +
                         escapeStringValue(p_applicationName) + QLatin1String("\nExec=") +
                         execProgram(p_executable) + QLatin1String("\nTerminal=false\n");
    return text.toUtf8();
}

QString XdgAutostart::execProgram(const QString& p_program)
{
    // Inside double quotes, '"', '`', '$' and '\' are escaped with a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : p_program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // '%' introduces a field code; a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escapeStringValue(quoted);
}
