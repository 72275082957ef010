/*
 * Asks the X server for the pointer's buttons on the first screen's root window and compares them
 * with the buttons Qt has reported pressed, so a press still held back on its way to the program
 * can be told apart from one it has already seen.
 */
#include "platform/PointerButtons.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "platform/XServer.h"

namespace velquine {

bool PointerButtons::pressUnseen()
{
    xcb_connection_t* connection = XServer::connection();
    if (!connection)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
    if (!pointer)
        return false;
    const Qt::MouseButtons seen = QGuiApplication::mouseButtons();
    // A button counts only when X has it down and Qt's state does not.
    const auto unseen = [&](uint16_t mask, Qt::MouseButton button) {
        return (pointer->mask & mask) != 0 && !seen.testFlag(button);
    };
    return unseen(XCB_KEY_BUT_MASK_BUTTON_1, Qt::LeftButton) || unseen(XCB_KEY_BUT_MASK_BUTTON_2, Qt::MiddleButton)
        || unseen(XCB_KEY_BUT_MASK_BUTTON_3, Qt::RightButton);
}

} // namespace velquine
