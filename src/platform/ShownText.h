#pragma once

// The part of a text from outside (a title a file, a paste or an import brings) that the window lays out,
// measures or shows in one piece. Such a text may be millions of characters long, and Qt lays a text out, measures
// it and draws it whole on the main thread: a title of millions of characters would take seconds and gigabytes
// at every look. The map keeps the text as it came; the window shows its beginning, cut between two graphemes and
// followed by an ellipsis, shownTextLimit UTF-16 units at most. A long ordinary title (a few thousand characters)
// is shown whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace velquine {

// The most UTF-16 units of a text shown, laid out or measured.
inline constexpr std::size_t shownTextLimit = 10000;
// The same for a note, which its pane wraps into lines: notes run longer than titles.
inline constexpr std::size_t shownNoteLimit = 100000;

// Whether the text is shown whole: it takes at most limit UTF-16 units.
bool isShownWhole(std::string_view text, std::size_t limit = shownTextLimit);
// The text as shown: the text itself when shown whole, else its beginning, ending between two graphemes, followed
// by "…", at most limit UTF-16 units in all (so itself shown whole). Reads little more of the text than it shows.
std::string shownText(std::string_view text, std::size_t limit = shownTextLimit);

} // namespace velquine
