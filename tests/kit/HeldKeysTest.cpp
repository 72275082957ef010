// Keys typed while a window is made for them, where the X server sends some of them to a window the toolkit has
// already let go of (as it does to a file panel's closed completion popup that held the keyboard): on a real X
// server, with a window of our own that the toolkit never knew standing for that one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

#include "kit/HeldKeys.h"
#include "support/QtWait.h"

using namespace velquine;

namespace {

// An X window on the toolkit's own connection that the toolkit has no window for, sent keys as the X server
// sends them to the window that has them grabbed.
class UnknownWindow {
public:
    UnknownWindow()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        id_ = xcb_generate_id(connection_);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~UnknownWindow()
    {
        if (connection_) {
            xcb_destroy_window(connection_, id_);
            xcb_flush(connection_);
        }
    }
    bool made() const { return connection_ != nullptr; }
    // A press and a release of the key that types the lower-case letter.
    void type(char letter)
    {
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = keycodeOf(letter);
            event.time = XCB_CURRENT_TIME;
            event.root = root_;
            event.event = id_;
            event.same_screen = 1;
            xcb_send_event(connection_, 0, id_, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection_);
    }

private:
    xcb_keycode_t keycodeOf(char letter) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(connection_,
                                           xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
            &std::free);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = 0; code < count; ++code)
            if (symbols[code * mapping->keysyms_per_keycode] == xcb_keysym_t(letter))
                return xcb_keycode_t(setup->min_keycode + code);
        return 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t id_ = 0;
};

} // namespace

TEST(HeldKeys, KeysSentToAWindowTheToolkitLetGoOrToTheWindowLeftGoToTheOpenedWindow)
{
    UnknownWindow gone;
    if (!gone.made())
        GTEST_SKIP() << "needs an X server";
    QLineEdit front;
    front.setWindowTitle(QStringLiteral("Front"));
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));

    HeldKeys::begin();
    gone.type('a');
    QTest::qWait(100); // it comes while held; coming later, it would go to the opened window as 'c' does
    QLineEdit opened;
    opened.setWindowTitle(QStringLiteral("Opened"));
    HeldKeys::deliverTo(&opened);
    opened.show();
    opened.activateWindow();
    HeldKeys::end();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opened));
    EXPECT_EVENTUALLY(!HeldKeys::holding());
    // The keys held given, one the window system still sends to the window left follows them; once the user turns
    // to that window, the keys typed there are its own.
    QTest::keyClick(front.windowHandle(), 'b');
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    QTest::keyClick(front.windowHandle(), 'c');
    EXPECT_EQ(front.text().toStdString(), "c");
    EXPECT_EQ(opened.text().toStdString(), "ab");
}
