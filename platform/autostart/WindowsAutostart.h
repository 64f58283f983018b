#pragma once

#include "autostart/Autostart.h"

// Start at log-on through a shortcut <start-up folder>/<application name>.lnk, where the start-up
// folder is "Startup" (or its translation) in the user's Start-menu programs folder.
class WindowsAutostart final : public Autostart
{
public:
    explicit WindowsAutostart(const QString& p_applicationName);

    bool isEnabled() const override;
    bool enable(const QString& p_executable) override;
    bool disable() override;

private:
    // The shortcut's path, empty when there is no start-up folder; looked up on every call.
    QString shortcutPath() const;

    QString m_applicationName;
};
