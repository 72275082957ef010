/*
 * Redirects X key events aimed at windows the toolkit no longer shows to a window that does, so
 * they are delivered rather than dropped. A single Catcher is installed as a native event filter
 * on first demand and never removed; catchThem switches it on and off and sendToWhenNoFocus sets
 * its fallback. The filter rewrites the event's window in place and always returns false, so the
 * toolkit goes on to process the altered event.
 */
#include "platform/StrayKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace velquine {

namespace {

// Whether the X window is one the toolkit still has a window for, shown.
bool known(xcb_window_t id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [id](const QWindow* window) {
        return window->handle() && window->isVisible() && window->winId() == id;
    });
}

class Catcher : public QAbstractNativeEventFilter {
public:
    bool on = false;
    QPointer<QWindow> fallback;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (!on || eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent; masking it treats such events by their
        // kind too.
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // Key press and release events share their layout.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        // The focused window comes first; fallback is used only when no focused window has a
        // native handle.
        const QWindow* target = QGuiApplication::focusWindow();
        if (!target || !target->handle())
            target = fallback;
        // An event for a window still shown is left alone, so only stray keys move.
        if (target && target->handle() && target->isVisible() && !known(key->event))
            key->event = xcb_window_t(target->winId());
        return false;
    }
};

Catcher* catcher(bool make)
{
    static Catcher* made = nullptr;
    // Not made off X11, or by a call that turns catching off or clears the fallback, so those
    // calls get null and change nothing.
    if (!made && make && QGuiApplication::platformName() == QLatin1String("xcb")) {
        made = new Catcher;
        qApp->installNativeEventFilter(made); // for the application's life, as the toolkit's own
    }
    return made;
}

} // namespace

void StrayKeys::catchThem(bool on)
{
    if (Catcher* caught = catcher(on))
        caught->on = on;
}

void StrayKeys::sendToWhenNoFocus(QWindow* window)
{
    if (Catcher* caught = catcher(window != nullptr))
        caught->fallback = window;
}

} // namespace velquine
