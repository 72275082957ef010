/*
 * Talks to the window manager over X. It reads the server's current time on a connection of its
 * own, sends the _NET_ACTIVE_WINDOW request that raises a window as the user's action, and sends
 * the startup notification message that ends a launcher's busy feedback. The helpers intern atoms,
 * read a one-window property and find a window's root, each by a blocking round trip whose reply
 * is freed by ReplyOf. bringForward and endStartup use the toolkit's connection and do nothing
 * without it; serverTimeNow opens and closes its own.
 */
#include "platform/WindowActivation.h"

#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

#include "platform/XServer.h"

namespace velquine {

namespace {

// xcb replies are allocated with malloc, so they are released with free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyOf = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // Interns with only_if_exists 0, so the server makes the atom if it lacks it; a failed round
    // trip gives ATOM_NONE.
    const ReplyOf<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const ReplyOf<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // Takes only a 32-bit WINDOW value of at least one item; a missing property, another type or
    // an error gives NONE.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyOf<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether a window manager runs: the window it names on the root window names itself too (one that has ended
// leaves the root's property behind, not its window).
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t named = windowProperty(connection, root, check);
    // A stale property names a window that is gone or lacks the check, so the second read gives
    // NONE or another window and the test fails.
    return named != XCB_WINDOW_NONE && windowProperty(connection, named, check) == named;
}

} // namespace

std::uint32_t WindowActivation::serverTimeNow(const std::string& display)
{
    int screenNumber = 0;
    // screenNumber receives the display's default screen, 1 for ":0.1".
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    std::uint32_t time = 0;
    // Zeroed so that rem stays 0, and nothing is asked, when the connection failed.
    xcb_screen_iterator_t screen{};
    if (!xcb_connection_has_error(connection)) {
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps to the default screen; when that number is past the last screen, rem ends at 0 and
        // no time is asked.
        for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
            xcb_screen_next(&screen);
    }
    if (screen.rem > 0 && screen.data) {
        // A property changed on a window of our own comes back with the server's time.
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1×1 input-only window that is never mapped, made only for its property events.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.data->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // Appending zero bytes still counts as a change, and the PropertyNotify it causes carries
        // the server's timestamp.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
        // Blocks until that event; null comes back when the connection fails, which leaves time at
        // 0.
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (property)
                time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (property)
                break;
        }
    }
    // xcb needs this even after a failed connect, to free the connection object.
    xcb_disconnect(connection);
    return time;
}

bool WindowActivation::bringForward(QWindow* window, std::uint32_t userTime)
{
    xcb_connection_t* connection = XServer::connection();
    if (!connection || !window || !window->handle())
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    // Without a running window manager nothing would act on the message, so false lets the caller
    // raise the window itself.
    if (root == XCB_WINDOW_NONE || !windowManagerRuns(connection, root))
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom(connection, "_NET_ACTIVE_WINDOW");
    // The source a task bar gives: a request the user made, which the window manager does not hold back as a
    // program's own.
    message.data.data32[0] = 2;
    message.data.data32[1] = userTime;
    // The window the requester has active now: none.
    message.data.data32[2] = XCB_WINDOW_NONE;
    // Sent to the root with the substructure masks, the way EWMH client messages reach the window
    // manager.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

// Builds remove: ID="…" with quotes and backslashes escaped and a NUL after it, then cuts it into
// 20-byte pieces with the last one padded with NULs. The id a"b becomes remove: ID="a\"b" plus the
// NUL, 18 bytes, which is one piece with two bytes of padding.
std::vector<std::string> WindowActivation::startupEndPieces(const std::string& startupId)
{
    std::string text = "remove: ID=\"";
    for (const char c : startupId) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    text += "\"";
    // The NUL ends the message and counts toward the pieces, so a message that fills whole pieces
    // still carries its terminator.
    text += '\0';
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += 20) {
        std::string piece = text.substr(at, 20);
        piece.resize(20, '\0');
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void WindowActivation::endStartup(QWindow* window, const std::string& startupId)
{
    xcb_connection_t* connection = XServer::connection();
    if (!connection || !window || !window->handle() || startupId.empty())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    bool first = true;
    for (const std::string& piece : startupEndPieces(startupId)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = id;
        // The first piece goes as _NET_STARTUP_INFO_BEGIN and every later one as
        // _NET_STARTUP_INFO, so a receiver can join them in order.
        message.type = std::exchange(first, false) ? begin : more;
        std::memcpy(message.data.data8, piece.data(), 20);
        // Sent to the root with the PropertyChange mask, which is what listeners for startup
        // notification select on it.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection);
}

} // namespace velquine
