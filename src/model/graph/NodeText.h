#pragma once

// The text a node holds (its title, URL, note) as a value that costs the same to copy whatever its length.
//
// Nodes are values and are copied freely: by the graph's edits, the layouts, the undo steps. The characters of a
// text are held once, read-only, by every copy of the node they came with, so that a title of millions of
// characters that a file brought is not copied with each edit, and a copy costs one pointer. Assigning a new text
// gives the node text of its own; no copy ever changes another's. An empty text holds nothing.
//
// What the window shows of a text is what shown() offers (ShownText): a view never lays out the kept text itself,
// and takes the kept text whole (str()) only to edit one that is shown whole.

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ShownText.h"

namespace velquine {

class NodeText {
public:
    NodeText() = default;
    explicit NodeText(std::string text) { *this = std::move(text); }
    NodeText(const NodeText& other) noexcept;
    NodeText(NodeText&& other) noexcept : held_(std::exchange(other.held_, nullptr)) { }
    ~NodeText();

    NodeText& operator=(const NodeText& other) noexcept
    {
        NodeText copy(other);
        std::swap(held_, copy.held_);
        return *this;
    }
    NodeText& operator=(NodeText&& other) noexcept
    {
        std::swap(held_, other.held_);
        return *this;
    }
    NodeText& operator=(std::string text);
    NodeText& operator=(const char* text) { return *this = std::string(text); }
    NodeText& operator=(std::string_view text) { return *this = std::string(text); }

    // The kept text whole, for what must have all of it: saving, exporting, copying, searching, and editing a
    // text that is shown whole. Nothing turns a node's text into a string by itself.
    const std::string& str() const { return held_ ? held_->text : empty_; }

    // What the window shows of the text, as a text of the kind, and whether that is all of it.
    ShownText shown(ShownText::Kind kind) const { return ShownText(str(), kind); }
    bool shownWhole(ShownText::Kind kind) const { return ShownText::showsWhole(str(), kind); }

    bool empty() const { return !held_; }
    std::size_t size() const { return str().size(); }
    void clear() { *this = std::string(); }
    NodeText& operator+=(std::string_view more)
    {
        std::string text = str();
        text += more;
        return *this = std::move(text);
    }

    friend bool operator==(const NodeText& a, const NodeText& b) { return a.held_ == b.held_ || a.str() == b.str(); }
    friend bool operator==(const NodeText& a, std::string_view b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const NodeText& text) { return out << text.str(); }

private:
    struct Held {
        std::atomic<std::size_t> holders;
        const std::string text;
    };

    void drop() noexcept;

    inline static const std::string empty_;
    Held* held_ = nullptr;
};

} // namespace velquine
