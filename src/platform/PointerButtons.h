#pragma once

// The pointer's buttons as the X server has them now, asked of it (a round trip). A click the window manager has
// not passed on yet (it holds each click until it has looked at it, slowly on a loaded machine) reaches the
// program only later, but its button is down already.

namespace velquine::PointerButtons {

// Whether a button (left, middle or right) is down that the program has not had pressed yet: a click on its way.
// A button the program saw pressed and not let go (the double-click that answered a panel) is not. False when that
// is not known (another platform than X11).
bool pressUnseen();

} // namespace velquine::PointerButtons
