#pragma once

#include <QString>

// The reason of a failed file operation as the user reads it: the system's own texts are English
// ("No space left on device") whatever the interface's language. The log keeps the system's text.
namespace SystemErrorText {

// The translated reason for the common failures (p_systemError an errno value: a full disk, no
// right to the file or folder, a missing folder); the system's text p_systemText for any other.
QString forUser(int p_systemError, const QString& p_systemText);

} // namespace SystemErrorText
