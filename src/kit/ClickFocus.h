#pragma once

// Where the keyboard goes on a click in an editor window. It belongs to the map's canvas or to the text field the
// user is typing in: a click on a button, a segment, a swatch, a pop-up button, a check box, a slider or on the
// empty space of a pane leaves it there, as a click on a toolbar button does, so that Tab and typing after the
// click still reach the map. Such controls are reached by Tab instead.
//
// Qt gives the keyboard to the widget clicked when its focus policy takes clicks, else to the nearest widget
// above it in the window that takes them (a scroll area does). So the rule holds only when no widget of the
// window takes the keyboard from a click but those that hold text (line edits, text views, spin boxes, editable
// pop-ups) and those marked to take it (the canvas, an image well that takes pasted pictures). install() puts a
// window under the rule: every widget in it, now and later, loses the click from its focus policy (keeping Tab
// where it had it) when it joins the window, is polished and is shown, and a press reaching the window puts the
// widgets under it under the rule again before the toolkit looks at them, whatever their policy became meanwhile.
// Dialogs and popups keep their own ways.
//
// A pane marked with endTypingOnPress (the inspector's panes) also ends the typing under way in the window's text
// field before a press on it acts, as the keyboard leaving the field would have ended it, and leaves the keyboard
// in the field: what was typed becomes an undo step of its own, and the control acts on what the field holds.

class QWidget;

namespace velquine::ClickFocus {

// Puts the window and every widget in it, now and later, under the rule (again: nothing).
void install(QWidget* window);
// Marks a widget that takes the keyboard from a click though it holds no text.
void takeKeyboardOnClick(QWidget* widget);
// Whether a click may give the widget the keyboard: it holds text or is marked so.
bool takesKeyboardOnClick(const QWidget* widget);
// Marks a pane whose presses end the typing under way first.
void endTypingOnPress(QWidget* pane);

} // namespace velquine::ClickFocus
