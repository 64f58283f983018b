#pragma once

#include <QString>

// A folder that only the current user can enter and change, for what must not be tampered with
// by other users of the machine (the instance lock and the local socket of the single instance).
// On Linux: a real folder (not a symbolic link), owned by the user, mode 0700. Elsewhere the
// system's per-user folders are private by themselves: any folder passes.
namespace PrivateFolder {

// The one place all starts of a program of the current user agree on, whatever their runtime
// folder: <temporary folder>/<p_name>-<user id> (on Linux, /tmp unless TMPDIR names another
// folder). Elsewhere the user's runtime folder.
QString forUser(const QString& p_name);

// What is wrong with the existing folder p_path, in words for the log, or an empty text when only
// the current user can enter and change it.
QString check(const QString& p_path);

// Makes p_path (its parent must exist) with mode 0700 when it does not exist, then checks it.
// Returns what is wrong with it, in words for the log ("... belongs to user 65534"), or an empty
// text when only the current user can enter and change it. An existing folder is never changed.
QString make(const QString& p_path);

} // namespace PrivateFolder
