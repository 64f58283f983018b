#pragma once

#include <QString>

// A folder that only the current user can enter and change, for what must not be tampered with
// by other users of the machine (the instance lock and the local socket of the single instance).
// On Linux: a real folder (not a symbolic link), owned by the user, mode 0700. Elsewhere the
// system's per-user folders are private by themselves: any folder passes.
namespace PrivateFolder {

// The one place all starts of a program of the current user agree on, whatever their runtime or
// temporary folder: <user's data folder>/<p_name>/instance, beside the program's settings
// (on Linux ~/.local/share/<p_name>/instance, or under XDG_DATA_HOME). Two starts that would share
// the settings and the records always meet there, and no other user can take the place first.
QString forUser(const QString& p_name);

// What is wrong with the existing folder p_path, in words for the log, or an empty text when only
// the current user can enter and change it.
QString check(const QString& p_path);

// Makes p_path (its parent must exist) with mode 0700 when it does not exist, then checks it.
// Returns what is wrong with it, in words for the log ("... belongs to user 65534"), or an empty
// text when only the current user can enter and change it. An existing folder is never changed.
QString make(const QString& p_path);

} // namespace PrivateFolder
