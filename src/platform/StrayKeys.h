#pragma once

// Keys the X server sends to a window of ours that the toolkit has already let go of, or has hidden, are dropped by
// the toolkit unseen. A file panel's completion popup is such a window: it keeps the keyboard grabbed until it
// closes, which may come after the panel was answered, while the keys typed at once after the answer are still on
// their way; so is an export window that closed when its export ended, the keys typed during the export still
// queued for it. While caught, such keys go instead to the window the toolkit gives the keyboard to, as though
// typed there, else to the window named for them; with neither they are dropped as before. Only the X11 platform
// has them.

class QWindow;

namespace velquine {

class StrayKeys {
public:
    // Starts or stops catching them.
    static void catchThem(bool on);
    // The window that takes them while the toolkit gives the keyboard to none (null: none).
    static void sendToWhenNoFocus(QWindow* window);
};

} // namespace velquine
