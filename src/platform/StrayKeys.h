#pragma once

// Keys the X server sends to a window of ours that the toolkit has already let go of are dropped by the toolkit
// unseen. A file panel's completion popup is such a window: it keeps the keyboard grabbed until it closes, which
// may come after the panel was answered, while the keys typed at once after the answer are still on their way.
// While caught, such keys go instead to the window the toolkit gives the keyboard to, as though typed there; with
// no such window they are dropped as before. Only the X11 platform has them.

namespace velquine {

class StrayKeys {
public:
    // Starts or stops catching them.
    static void catchThem(bool on);
};

} // namespace velquine
