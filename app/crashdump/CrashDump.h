#pragma once

#include <QDir>
#include <QString>

// Crash dumps of the program: on a fatal fault a dump file goes to the dumps folder,
//     <desktop>/VELMIRA/dumps/VELMIRA_ddMMyyyyhhmmss.dmp
// (the platform layer crashdump/CrashHandler.h says what the file holds and how the process ends).
namespace CrashDump {

// Absolute path of the dumps folder: the desktop folder, the application name, "dumps".
QString dumpFolder();
// The dumps folder, created with its missing parents (on every call).
QDir dumpDir();
// Installs the crash handler. The start-up sequence calls it before the application object
// exists, so the application name is the program's fixed one rather than the application
// object's. The folder is made only when a dump is written. False when nothing was installed.
// Every other thread the program starts calls CrashHandler::prepareThread first (the processing
// modules' workers do), so that a stack overflow there is dumped too.
bool install();

} // namespace CrashDump
