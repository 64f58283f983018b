#include "XPlacement.h"

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace XPlacement {

Placement of(quintptr p_window)
{
    Placement placement;
    // A connection of its own to the display the tests run on ($DISPLAY): the answer is the
    // server's, whatever Qt's connection has queued.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(xcb_connect(nullptr, nullptr),
                                                                              &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()))
        return placement;
    const auto window = static_cast<xcb_window_t>(p_window);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), window), nullptr),
        &std::free);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection.get(), xcb_get_window_attributes(connection.get(), window),
                                        nullptr),
        &std::free);
    if (!geometry || !attributes)
        return placement;
    // Its place on the root, wherever a window manager may have put it inside a frame.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> onRoot(
        xcb_translate_coordinates_reply(
            connection.get(), xcb_translate_coordinates(connection.get(), window, geometry->root, 0, 0),
            nullptr),
        &std::free);
    if (!onRoot)
        return placement;
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection.get())); it.rem;
         xcb_screen_next(&it), ++screen) {
        if (it.data->root == geometry->root) {
            placement.screen = screen;
            break;
        }
    }
    placement.valid = placement.screen >= 0;
    placement.x = onRoot->dst_x;
    placement.y = onRoot->dst_y;
    placement.width = geometry->width;
    placement.height = geometry->height;
    placement.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    return placement;
}

} // namespace XPlacement
