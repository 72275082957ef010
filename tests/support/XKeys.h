#pragma once

// Keys sent to an X window through the X server, on the toolkit's own connection: they come back as the X
// server's key events for that window, queued with the rest of the user's input (held back while a wait keeps
// input for later), not handed to a widget at once as QTest's are.

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace velquine::testing {

class XKeys {
public:
    XKeys()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (connection_)
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // Whether the toolkit speaks to an X server.
    bool available() const { return connection_ != nullptr; }

    // A press and a release of each key, named by its key symbol without modifiers (a lower-case letter's code,
    // 0x20 for the space bar, 0xff09 for Tab, 0xff0d for Return), sent to the window; modifiers: the X state of
    // the modifier keys held meanwhile (XCB_MOD_MASK_CONTROL).
    void type(xcb_window_t window, const std::vector<xcb_keysym_t>& symbols, uint16_t modifiers = 0)
    {
        for (const xcb_keysym_t symbol : symbols)
            for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
                xcb_key_press_event_t event{};
                event.response_type = type;
                event.detail = keycodeOf(symbol);
                event.time = XCB_CURRENT_TIME;
                event.root = root_;
                event.event = window;
                event.state = modifiers;
                event.same_screen = 1;
                xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                               reinterpret_cast<const char*>(&event));
            }
        xcb_flush(connection_);
    }
    // The key symbols of a text of lower-case letters and spaces.
    static std::vector<xcb_keysym_t> symbolsOf(const char* text)
    {
        std::vector<xcb_keysym_t> symbols;
        for (const char* letter = text; *letter; ++letter)
            symbols.push_back(xcb_keysym_t(static_cast<unsigned char>(*letter)));
        return symbols;
    }

private:
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(connection_,
                                           xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
            &std::free);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = 0; code < count; ++code)
            if (symbols[code * mapping->keysyms_per_keycode] == symbol)
                return xcb_keycode_t(setup->min_keycode + code);
        return 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace velquine::testing
