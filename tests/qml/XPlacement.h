#pragma once

#include <QtGlobal>

// Where the X server shows a window: the X screen whose root holds it and its place and size
// there, asked of the server itself rather than of Qt (which reports what it asked for). For the
// tests that check on which screen a window really appears.
namespace XPlacement {

struct Placement
{
    bool valid = false; // false without an X display or for a window the server does not know
    int screen = -1;    // the X screen number (":1.<screen>")
    int x = 0;          // on that screen's root window
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false; // mapped, and its parents too
};

// p_window: the native window identifier (QWindow::winId()).
Placement of(quintptr p_window);

} // namespace XPlacement
