/*
 * Picks at compile time how the program starts at log-on: a shortcut on Windows, an XDG entry on
 * Unix systems other than macOS, and elsewhere an implementation whose every call returns false.
 * It also finds the running executable without needing the application object where the system
 * allows.
 */
#include "autostart/Autostart.h"

#include <QCoreApplication>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include "autostart/WindowsAutostart.h"
#include <QDir>
#include <qt_windows.h>
#include <vector>
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "autostart/XdgAutostart.h"
#else
namespace {
// A system where the program knows no place for start-at-log-on entries.
class NoAutostart final : public Autostart
{
public:
    bool isEnabled() const override { return false; }
    bool enable(const QString&) override { return false; }
    bool disable() override { return false; }
};
} // namespace
#endif

std::unique_ptr<Autostart> Autostart::create(const QString& p_applicationName)
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsAutostart>(p_applicationName);
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return std::make_unique<XdgAutostart>(p_applicationName);
#else
    Q_UNUSED(p_applicationName)
    return std::make_unique<NoAutostart>();
#endif
}

QString Autostart::runningExecutable()
{
#if defined(Q_OS_WIN)
    // 32768 wide characters hold the longest extended-length path; a length equal to the buffer
    // size means the path was cut, so it is rejected.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length > 0 && length < buffer.size())
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
#elif defined(Q_OS_LINUX)
    // The link resolves to the executable itself; empty when it cannot be read.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!path.isEmpty())
        return path;
#endif
    // The fallback needs the application object; without one the result is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
