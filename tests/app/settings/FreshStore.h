#pragma once

#include "TestEnvironment.h"
#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>

#include <cstdio>

// Gives each test a store of its own over folders of its own: HOME, XDG_DATA_HOME and
// XDG_CONFIG_HOME point at new, not yet existing folders below the test root, so the store meets a
// first start. The settings folder and the config folder lie apart from HOME, which shows that the
// store follows the XDG variables.
namespace FreshStore {

inline QString& caseRoot()
{
    static QString root;
    return root;
}

// Destroys the current store (saving its file), moves every folder to a fresh place and builds a
// new store there.
inline ApplicationSettings* start()
{
    static int counter = 0;
    ApplicationSettings::destroyInstance();
    caseRoot() = TestEnvironment::root() + QStringLiteral("/case-%1").arg(++counter);
    QDir().mkpath(caseRoot() + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(caseRoot() + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(caseRoot() + QStringLiteral("/data/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(caseRoot() + QStringLiteral("/config")));
    return ApplicationSettings::instance();
}

// The next start of the program over the same folders.
inline ApplicationSettings* restart()
{
    ApplicationSettings::destroyInstance();
    return ApplicationSettings::instance();
}

inline QString settingsFile()
{
    return caseRoot() + QStringLiteral("/data/share/VELMIRA/VELMIRA.ini");
}

inline QString autostartEntry()
{
    return caseRoot() + QStringLiteral("/config/autostart/VELMIRA.desktop");
}

inline QString desktop()
{
    return caseRoot() + QStringLiteral("/home/Desktop");
}

inline QString logosFolder()
{
    return desktop() + QStringLiteral("/VELMIRA/logos");
}

// Edits the settings file while no store runs, as a user or another program would, then starts
// the store again.
template <typename Edit> ApplicationSettings* editFileWhileStopped(Edit p_edit)
{
    ApplicationSettings::destroyInstance();
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        p_edit(file);
    }
    return ApplicationSettings::instance();
}

// Saves the settings file while the store runs, as an editor does: the whole text, changed, into
// a new file renamed over the old one. p_changes maps a line to the line that replaces it; false
// when one is not in the file or the file could not be saved.
inline bool editAsAnEditor(const QHash<QByteArray, QByteArray>& p_changes)
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    for (auto it = p_changes.cbegin(); it != p_changes.cend(); ++it) {
        if (!text.contains(it.key() + '\n'))
            return false;
        text.replace(it.key() + '\n', it.value() + '\n');
    }
    QFile saved(settingsFile() + QStringLiteral(".new"));
    return saved.open(QIODevice::WriteOnly) && saved.write(text) == text.size() && saved.flush() &&
           std::rename(QFile::encodeName(saved.fileName()).constData(),
                       QFile::encodeName(settingsFile()).constData()) == 0;
}

} // namespace FreshStore
