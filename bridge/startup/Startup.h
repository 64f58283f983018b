#pragma once

#include <QString>
#include <QUrl>

// The program's start-up sequence, from the settings store to the event loop, and its tear-down.
// The program's main only calls run(); tests run it with another root document.
namespace Startup {

inline constexpr char rootDocument[] = "qrc:/qml/qml/main_windows.qml";
inline constexpr int secondInstanceTimeout = 5000;

struct Options
{
    QUrl rootDocument{QString::fromLatin1(Startup::rootDocument)};
};

// Runs the program: -1 when another instance already runs (after handing it the second-instance
// message) or when the root document gives no root object, otherwise the exit code of the event
// loop. p_argc and p_argv must outlive the call (the application object keeps them).
int run(int& p_argc, char** p_argv, const Options& p_options = Options());

// "An instance of VELMIRA is already running !", through the translator.
QString secondInstanceMessage();

// A request of the system to end the program (signal p_signal): the first quits the event loop as
// the user's quit does; the later ones, which come while the program quits, are only logged.
void onTerminationRequest(int p_signal);

} // namespace Startup
