#pragma once

#include "autostart/Autostart.h"

#include <QByteArray>

// Start at log-on through an XDG autostart entry: the desktop entry file
// <autostart folder>/<application name>.desktop, which the desktop session starts at log-on.
class XdgAutostart final : public Autostart
{
public:
    explicit XdgAutostart(const QString& p_applicationName);

    // Whether the entry exists and starts the program (startsAtLogOn).
    bool isEnabled() const override;
    // Writes the entry, replacing one the desktop disabled; an entry that cannot be written whole
    // (a full disk) leaves the old one, or none, as it was. Leaves the folder created even when
    // the entry cannot be written.
    bool enable(const QString& p_executable) override;
    bool disable() override;

    // The entry's file, looked up again on every call.
    QString entryPath() const;

    // The user's autostart folder: $XDG_CONFIG_HOME/autostart when that variable holds an
    // absolute path, else ~/.config/autostart.
    static QString autostartFolder();
    // Whether an entry's text starts its program at log-on: its "Desktop Entry" group has an Exec
    // key, and the desktop has not switched it off (Hidden=true, or GNOME's
    // X-GNOME-Autostart-enabled=false, which the desktops' start-up settings write). An empty or
    // cut file starts nothing.
    static bool startsAtLogOn(const QByteArray& p_entry);
    // The whole text of an entry that starts p_executable, in UTF-8.
    static QByteArray entryText(const QString& p_applicationName, const QString& p_executable);
    // p_program as the program word of an Exec value: always quoted, so that spaces and the
    // other reserved characters stay part of the path, then escaped as a string value.
    static QString execProgram(const QString& p_program);

private:
    QString m_applicationName;
};
