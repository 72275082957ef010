// Markdown files read as outlines: headings by their marks, what stands under a heading beneath it, list items
// without their markers, nested by their indentation.

#include "exchange/MarkdownExporter.h"
#include "exchange/MarkdownOutline.h"
#include "exchange/PlainTextImporter.h"

#include "ExchangeTestSupport.h"
#include "MapTestSupport.h"

#include <gtest/gtest.h>

using namespace velquine;
using namespace velquine::testing;

namespace {

// The outline's lines, a tab per level before each title.
std::string outlineText(std::string_view markdown)
{
    std::string text;
    for (const PlainTextImporter::OutlineLine& line : markdownOutline(markdown))
        text += (text.empty() ? "" : "\n") + std::string(line.level, '\t') + std::string(line.title);
    return text;
}

// The trees the outline makes, two spaces per depth.
std::string trees(std::string_view markdown)
{
    return treeText(PlainTextImporter::importLines(markdownOutline(markdown)));
}

} // namespace

TEST(MarkdownOutline, ListsUnderAHeadingAreItsChildrenAndAHeadingAfterThemClosesThem)
{
    EXPECT_EQ(trees("# Trip\n## Day 1\n- Museum\n- Dinner\n## Day 2\n- Hike\n"),
              "Trip\n  Day 1\n    Museum\n    Dinner\n  Day 2\n    Hike\n");
    // Numbered items are items like bullets; the heading after them is the first heading's child, not the last
    // item's.
    EXPECT_EQ(trees("# Garden\n1. Hoe\n2) Rake\n10. Seeds\n## Later\n+ Shed\n* Fence"),
              "Garden\n  Hoe\n  Rake\n  Seeds\n  Later\n    Shed\n    Fence\n");
    // A paragraph stands under its heading as a list does.
    EXPECT_EQ(trees("# Plan\nSome words.\n- Item\n# Next"), "Plan\n  Some words.\n  Item\nNext\n");
}

TEST(MarkdownOutline, ItemsNestByTheirIndentationBelowTheirHeading)
{
    // A tab reaches the next multiple of four columns.
    EXPECT_EQ(trees("# Trip\n- Packing\n  - Socks\n    - Wool\n\t- Boots\n  - Shoes\n- Tickets\n   continued"),
              "Trip\n  Packing\n    Socks\n      Wool\n      Boots\n    Shoes\n  Tickets\n    continued\n");
    // Lines less indented than those before them are siblings of the nearest as indented or less.
    EXPECT_EQ(outlineText("## A\n      - deep\n  - less\n- least"), "A\n\tdeep\n\tless\n\tleast");
    // A list before any heading: its items are roots.
    EXPECT_EQ(trees("- One\n- Two\n  - Half"), "One\nTwo\n  Half\n");
}

TEST(MarkdownOutline, HeadingsNestUnderTheNearestHeadingWithFewerMarks)
{
    EXPECT_EQ(outlineText("# Plan\n\n## A\n\n### A1\n\n## B\n\n"), "Plan\n\tA\n\t\tA1\n\tB");
    EXPECT_EQ(trees("## A\n## B\n#### B1\n### B2\n# C"), "A\nB\n  B1\n  B2\nC\n");
}

TEST(MarkdownOutline, OurExportReadsBackIntoTheSameTree)
{
    Graph graph = planGraph();
    graph.updateNodes({makeNode(9, std::nullopt, "Caf\u00e9 #2 ##", {10}), makeNode(10, 9, "# inner", {11, 12}),
                       makeNode(11, 10, "- not an item"), makeNode(12, 10, "1. nor this")});
    const std::string exported = *MarkdownExporter(graph).exportData();
    EXPECT_EQ(treeText(PlainTextImporter::importLines(markdownOutline(exported))), treeText(graph));
}

TEST(MarkdownOutline, OnlyMarkersFollowedByABlankAndOnlyAtxHeadingsOutsideCodeFencesAreRead)
{
    // Up to three spaces of indentation, trailing blanks, CR LF line ends and an empty heading; "#" marks
    // after the title belong to it.
    EXPECT_EQ(outlineText("  ## Title ##  \r\n#\n###x"), "Title ##\n\t###x");
    // Four spaces make code, "#hashtag" is text, and fenced blocks are left alone up to their closing fence.
    EXPECT_EQ(outlineText("    # code\n#tag\n```\n# shell comment\n- not an item\n```\n## After"),
              "# code\n#tag\n```\n# shell comment\n- not an item\n```\nAfter");
    EXPECT_EQ(outlineText("~~~\n# a\n```\n# b\n~~~\n# c"), "~~~\n# a\n```\n# b\n~~~\nc");
    EXPECT_EQ(outlineText(""), "");
    EXPECT_EQ(outlineText("\n \n\t\n"), "");
    // What only looks like a marker stays; one marker goes, and the title keeps what follows it.
    EXPECT_EQ(outlineText("-A\n**bold** text\n1.5 litres\n1234567890. big\n---\n- - x\n-\n1.\n\u2022 Dot\n-\tTab"),
              "-A\n**bold** text\n1.5 litres\n1234567890. big\n---\n- x\nDot\nTab");
}
