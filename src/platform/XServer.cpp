/*
 * Reaches the toolkit's own X connection on X11, and asks the server directly, by a round trip,
 * which window has the keyboard focus.
 */
#include "platform/XServer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace velquine {

xcb_connection_t* XServer::connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::optional<std::uint32_t> XServer::keyboardWindow()
{
    xcb_connection_t* server = connection();
    if (!server)
        return std::nullopt;
    // The reply is allocated with malloc, hence std::free as its deleter; a failed round trip
    // leaves it null and gives nothing.
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(server, xcb_get_input_focus(server), nullptr), &std::free);
    if (!focus)
        return std::nullopt;
    // The first screen's root is the one compared against the focus window.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(server)).data->root;
    // None (0) and PointerRoot (1): no window of anyone's has it.
    return focus->focus <= 1 || focus->focus == root ? 0 : focus->focus;
}

} // namespace velquine
