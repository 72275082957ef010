#include "platform/PointerButtons.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace velquine {

bool PointerButtons::pressUnseen()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
    if (!pointer)
        return false;
    const Qt::MouseButtons seen = QGuiApplication::mouseButtons();
    const auto unseen = [&](uint16_t mask, Qt::MouseButton button) {
        return (pointer->mask & mask) != 0 && !seen.testFlag(button);
    };
    return unseen(XCB_KEY_BUT_MASK_BUTTON_1, Qt::LeftButton) || unseen(XCB_KEY_BUT_MASK_BUTTON_2, Qt::MiddleButton)
        || unseen(XCB_KEY_BUT_MASK_BUTTON_3, Qt::RightButton);
}

} // namespace velquine
