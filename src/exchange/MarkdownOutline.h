#pragma once

// Markdown files open as outlines. Headings carry their depth in their "#" marks rather than in
// indentation: a heading is a child of the nearest heading before it with fewer marks ("# Plan", "## A",
// "### A1" read as Plan, A under it, A1 under A; two "##" headings with no "#" above are two roots), its
// title kept whole (trailing "#" marks included). Whatever stands under a heading belongs to it: list items
// and other lines become its children, nested among themselves by their indentation (a tab reaching the
// next multiple of four columns), so that "# Trip", "## Day 1", "- Museum", "- Dinner", "## Day 2", "- Hike"
// reads as Trip with Day 1 (Museum, Dinner) and Day 2 (Hike). A list item's marker goes: "-", "*", "+",
// the bullets plain text drops ("•" and its kin) and numbers ("1." or "1)"), each followed by a blank or
// the line's end. Everything else is taken as plain text, a line a node: lines inside fenced code blocks
// are never taken for headings or items, and blank lines are skipped. A map exported as Markdown thus
// opens as the same tree.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "exchange/PlainTextImporter.h"

namespace velquine {

// Calls take with the level and title of each line of the outline, in order; the titles lie in the text.
void forEachMarkdownOutlineLine(std::string_view markdown,
                                const std::function<void(std::size_t level, std::string_view title)>& take);

// The lines of the outline, for PlainTextImporter::importLines.
std::vector<PlainTextImporter::OutlineLine> markdownOutline(std::string_view markdown);

} // namespace velquine
