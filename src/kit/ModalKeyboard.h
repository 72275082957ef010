#pragma once

// The keyboard goes to the modal window that blocks the window given it. A window under a modal one (a map under
// a report or a question) takes no keys: the toolkit drops them before any filter or shortcut sees them. A window
// manager gives the keyboard to the window clicked, blocked or not; keys typed then did nothing, Ctrl+Q among
// them, though the report over the map takes it. So whenever a window blocked by a modal one gets the keyboard,
// the modal window is activated in its place (the innermost, when one modal window is over another), as the
// desktops' own window managers do.
//
// Installed once on the application, for every modal window of the program, ours and Qt's (again: nothing).

namespace velquine::ModalKeyboard {

void install();

} // namespace velquine::ModalKeyboard
