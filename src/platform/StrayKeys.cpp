#include "platform/StrayKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace velquine {

namespace {

// Whether the X window is one the toolkit still has a window for.
bool known(xcb_window_t id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [id](const QWindow* window) { return window->handle() && window->winId() == id; });
}

class Catcher : public QAbstractNativeEventFilter {
public:
    bool on = false;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (!on || eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // Key press and release events share their layout.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus->handle() && !known(key->event))
            key->event = xcb_window_t(focus->winId());
        return false;
    }
};

} // namespace

void StrayKeys::catchThem(bool on)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static Catcher* catcher = nullptr;
    if (!catcher) {
        if (!on)
            return;
        catcher = new Catcher;
        qApp->installNativeEventFilter(catcher); // for the application's life, as the toolkit's own
    }
    catcher->on = on;
}

} // namespace velquine
