#pragma once

// The Quit command's keys (Ctrl+Q) end the program from every window of ours, as the menu's shortcut does from a
// map's window. A popup (the emoji palette, the colour swatches, a drop-down list) takes the keyboard for itself
// while it is up, so no shortcut of the window under it fires; a window without the menu (the colour panel, the
// preferences) has no such shortcut. So a key of the Quit command that comes untaken to a popup or to a window
// that is not modal closes every popup and sends the command as the menu does, on the next turn of the run loop,
// once the popups are gone. A shortcut that takes the key first (the menu's, a report's) is left to act; a modal
// window that waits for its answer (a question, a dialog, a report that a step of work waits on) keeps its keys,
// since the work under way would be cut short.
//
// Installed once on the application (again: nothing).

class QKeyEvent;

namespace velquine::QuitKeys {

void install();

// Whether the key is one of the Quit command's.
bool isQuitKey(const QKeyEvent& event);

} // namespace velquine::QuitKeys
