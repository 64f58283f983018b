#pragma once

#include <QString>

class QFileDialog;

// Drives the toolkit's widget file dialog the way a user does, for tests of the dialogs the
// program shows: what it shows, a path typed into its name field and its buttons pressed.
namespace FileDialogDriver {

// The file dialog window on the screen, or null.
QFileDialog* shown();
// Whether the dialog shows its side bar of places.
bool sideBarVisible(const QFileDialog& p_dialog);
// The name of the dialog's file mode (QFileDialog::FileMode), e.g. "ExistingFile".
QString fileModeName(const QFileDialog& p_dialog);
// What the name field reads.
QString typedName(const QFileDialog& p_dialog);
// Types the text (ASCII) into the name field, key by key through the dialog's window, and closes
// the completion list the typing opened. False when the field does not read the text then.
bool type(QFileDialog& p_dialog, const QString& p_text);
// Presses the accept button (Open); false when it is missing or disabled (the dialog disables it
// while the name field names no existing file).
bool accept(QFileDialog& p_dialog);
// Types the path and presses the accept button (a folder's path opens the folder).
bool choose(QFileDialog& p_dialog, const QString& p_path);
// Presses the Cancel button; false when there is none.
bool cancel(QFileDialog& p_dialog);

} // namespace FileDialogDriver
