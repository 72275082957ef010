/*
 * A native event filter on the X connection keeps, for each window, the server time of the latest
 * new value of its WM_STATE property, and forgets a window once it is destroyed; madeBefore
 * compares an event's time with that record through XServer::isBefore. Only watch creates the
 * filter, so madeBefore answers false for every window until watch has succeeded.
 */
#include "platform/ShownTimes.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include <xcb/xcb.h>

#include "platform/XServer.h"

namespace velquine {

namespace {

class Reader : public QAbstractNativeEventFilter {
public:
    explicit Reader(xcb_atom_t windowState) : windowState_(windowState) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event another client sent, so masking it lets such
        // events count too.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            // Dropping the entry keeps the map to live windows, so a window id used again later
            // starts with no time.
            shown_.erase(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
            return false;
        }
        if (type != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        // Set as the window manager takes the window on, and again as it shows it after a minimizing.
        if (property->atom == windowState_ && property->state == XCB_PROPERTY_NEW_VALUE)
            shown_[property->window] = property->time;
        return false;
    }

    bool madeBefore(xcb_window_t window, quint64 eventTime) const
    {
        const auto shown = shown_.find(window);
        return shown != shown_.end() && XServer::isBefore(eventTime, shown->second);
    }

private:
    xcb_atom_t windowState_;
    std::unordered_map<xcb_window_t, xcb_timestamp_t> shown_;
};

// The filter is made at most once; with make false this only looks. When the connection or the
// atom cannot be had, nothing is stored, so a later watch tries again.
Reader* reader(bool make)
{
    static Reader* made = nullptr;
    if (made || !make)
        return made;
    xcb_connection_t* connection = XServer::connection();
    if (!connection)
        return nullptr;
    static constexpr char name[] = "WM_STATE";
    // Passing 0 for only_if_exists creates the atom if the server lacks it; the reply is a
    // blocking round trip and must be freed with free.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!reply)
        return nullptr;
    made = new Reader(reply->atom);
    std::free(reply);
    qApp->installNativeEventFilter(made); // for the application's life, as the toolkit's own
    return made;
}

} // namespace

void ShownTimes::watch() { reader(true); }

bool ShownTimes::madeBefore(const QWindow* window, quint64 eventTime)
{
    const Reader* read = reader(false);
    // handle() is checked first because winId() would create a native window for one that has
    // none.
    return read && window && window->handle() && read->madeBefore(xcb_window_t(window->winId()), eventTime);
}

} // namespace velquine
