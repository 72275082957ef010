#pragma once

// The X server the application talks to on the X11 platform, and the times it gives events.

#include <QtGlobal>

#include <cstdint>

struct xcb_connection_t;

namespace velquine::XServer {

// The toolkit's own connection to the server; null on another platform.
xcb_connection_t* connection();

// Whether server time a comes before b: milliseconds that wrap around every 49 days.
inline bool isBefore(quint64 a, quint64 b) { return std::int32_t(std::uint32_t(a) - std::uint32_t(b)) < 0; }

} // namespace velquine::XServer
