#pragma once

// The part of a text from outside (a title a file, a paste or an import brings) that the window lays out,
// measures or shows in one piece. Such a text may be millions of characters long, and Qt lays a text out, measures
// it and draws it whole on the main thread: a title of millions of characters would take seconds and gigabytes
// at every look. The map keeps the text as it came; the window shows its beginning, cut between two graphemes and
// followed by an ellipsis, at most so many UTF-16 units for its kind. A long ordinary title (a few thousand
// characters) is shown whole.
//
// Every view shows a kept text through ShownText, which the node's texts offer (Node::shownTitle, shownNote): a
// view takes the text as shown, whether it is whole (else the view shows it for reading only) and its kind.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <QString>
#include <QStringView>

namespace velquine {

class ShownText {
public:
    // What a kept text is to the window: a title (or any text shown in one piece), or a note.
    enum class Kind { title, note };
    // The most UTF-16 units shown, laid out or measured of a text of the kind: 10,000 of a title, 100,000 of a
    // note, which its pane wraps into lines (notes run longer than titles).
    static constexpr std::size_t limit(Kind kind) { return kind == Kind::note ? 100000 : 10000; }
    // Whether a kept text of the kind is shown whole: it takes at most limit(kind) UTF-16 units. Reads at most
    // 3 * limit(kind) bytes of it.
    static bool showsWhole(std::string_view kept, Kind kind);

    // The empty title, shown whole.
    ShownText() = default;
    // What is shown of the kept text: the text itself when shown whole, else its beginning, ending between two
    // graphemes, followed by "…", limit(kind) UTF-16 units at most in all (so itself shown whole). Reads little
    // more of the kept text than it shows.
    ShownText(std::string_view kept, Kind kind);

    const std::string& text() const& { return text_; }
    std::string text() && { return std::move(text_); }
    QString qstring() const { return QString::fromStdString(text_); }
    // Whether the kept text is shown whole; a text shown cut is shown for reading only, and what shows it never
    // becomes the kept text.
    bool isWhole() const { return whole_; }
    Kind kind() const { return kind_; }
    // The characters of the kept text that a cut text shows, before the ellipsis.
    std::size_t charactersWhenCut() const { return limit(kind_) - 1; }

private:
    std::string text_;
    Kind kind_ = Kind::title;
    bool whole_ = true;
};

// Qt wraps a text at word boundaries, breaking a word anywhere only when it is wider than a line, by measuring
// for every line the whole run of text left before the next place a line may break: a run with no such place
// takes time that grows with the square of its length, seconds for one of 100,000 characters. A view lays out a
// text with a longer run than this breaking it anywhere, which takes time in proportion to its length. Shown
// titles never hold a longer one.
inline constexpr std::size_t longestRunWrappedAtWords = ShownText::limit(ShownText::Kind::title);
// Whether the text holds more than limit UTF-16 units in a row with no place a line may break (by the Unicode
// line breaking rules, as Qt breaks lines), not counting the white space that closes the run.
bool hasUnbrokenRunOver(QStringView text, std::size_t limit = longestRunWrappedAtWords);

} // namespace velquine
