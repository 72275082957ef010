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

#include <QStringView>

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

// Qt wraps a text at word boundaries, breaking a word anywhere only when it is wider than a line, by measuring
// for every line the whole run of text left before the next place a line may break: a run with no such place
// takes time that grows with the square of its length, seconds for one of 100,000 characters. A view lays out a
// text with a longer run than this breaking it anywhere, which takes time in proportion to its length. Shown
// titles never hold a longer one.
inline constexpr std::size_t longestRunWrappedAtWords = shownTextLimit;
// Whether the text holds more than limit UTF-16 units in a row with no place a line may break (by the Unicode
// line breaking rules, as Qt breaks lines), not counting the white space that closes the run.
bool hasUnbrokenRunOver(QStringView text, std::size_t limit = longestRunWrappedAtWords);

} // namespace velquine
