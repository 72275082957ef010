#pragma once

// The X server the application talks to on the X11 platform, and the times it gives events.

#include <QtGlobal>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace velquine::XServer {

// The toolkit's own connection to the server; null on another platform.
xcb_connection_t* connection();

// The window that has the keyboard now, as the server has it (a round trip): the X id of the window that has the
// input focus, 0 when none or the root has it; nothing on another platform. The toolkit learns of a change only
// when it reads the events the server sent before, later when the main thread was busy.
std::optional<std::uint32_t> keyboardWindow();

// Whether server time a comes before b: milliseconds that wrap around every 49 days.
inline bool isBefore(quint64 a, quint64 b) { return std::int32_t(std::uint32_t(a) - std::uint32_t(b)) < 0; }

} // namespace velquine::XServer
