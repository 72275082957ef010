#pragma once

// The X server's time at which the window manager put each of our windows on the screen, read off the window
// state it sets on the window as it does (WM_STATE). An input event's own time then tells whether the user made it
// before that window was there: a window manager slow to pass a click on (on a loaded machine) lets the X server
// hand it to a window of ours that has come up under the pointer since. Only the X11 platform has them; without a
// window manager nothing is known.

#include <QtGlobal>

class QWindow;

namespace velquine::ShownTimes {

// Starts reading them, for the application's life (again: nothing).
void watch();
// Whether an input event of the given server time was made before the window was put on the screen; false when
// that is not known.
bool madeBefore(const QWindow* window, quint64 eventTime);

} // namespace velquine::ShownTimes
