#pragma once

#include <QString>
#include <memory>

// Starting the program when the user logs on. Each system keeps this in a place of its own (an
// autostart entry, a shortcut in a start-up folder); that entry is the whole state of the option.
class Autostart
{
public:
    virtual ~Autostart() = default;

    // Whether the entry that starts the program at log-on exists.
    virtual bool isEnabled() const = 0;
    // Creates the entry so that p_executable starts at log-on. False when it could not be made:
    // no place for it on this system, or a write that failed.
    virtual bool enable(const QString& p_executable) = 0;
    // Removes the entry; false when it could not be removed.
    virtual bool disable() = 0;

    // The mechanism of this system for the application named p_applicationName.
    static std::unique_ptr<Autostart> create(const QString& p_applicationName);
    // Absolute path of the running executable. Works before the application object exists (the
    // settings store switches the option on while it is being built); empty when it is unknown.
    static QString runningExecutable();
};
