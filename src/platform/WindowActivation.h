#pragma once

// Bringing a window forward because the user asked for it somewhere else (another start of the program, the open
// panel naming a map already open), as the window manager honours it: a window manager that keeps programs from
// stealing the keyboard refuses a program's own request made with the time of its last event, and leaves the
// window behind the one the user works in. The request is made as the user's, with the server time of the user's
// gesture, as the desktop's launchers and task bars make theirs.

#include <QtGlobal>

#include <cstdint>
#include <string>
#include <vector>

class QWindow;

namespace velquine::WindowActivation {

// The X server's time now, asked on a connection of its own to the display named (DISPLAY's form): the time of a
// start the user made just now. 0 when the server cannot be reached.
std::uint32_t serverTimeNow(const std::string& display);

// Asks the window manager to raise the window and give it the keyboard for the user's request made at the server
// time given (0: now). False when there is no window manager to ask (or not the X11 platform): the caller raises
// and activates the window itself then.
bool bringForward(QWindow* window, std::uint32_t userTime);

// The launch of the start with this startup notification id has ended (the launcher's busy pointer goes): told for
// the window given, which stands for the program.
void endStartup(QWindow* window, const std::string& startupId);
// The pieces of 20 bytes that tell it (the last padded with NULs).
std::vector<std::string> startupEndPieces(const std::string& startupId);

} // namespace velquine::WindowActivation
