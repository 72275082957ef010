/*
 * Checks how PlainTextImporter turns plain text into node trees. Lines become nodes, a leading
 * bullet is stripped from the title, and each line's indentation picks its parent. Identifiers are
 * drawn from the global node counter in pre-order. The fixture resets that counter around each
 * test so that identifiers can be checked as exact numbers. Two helpers turn results into strings
 * to compare: outline rebuilds the trees from the parent and child links, and titles keeps only
 * the order. Later tests feed the importer the plain text that the RTF and Word readers produce,
 * so a round trip through the exchange writers is checked too.
 */
#include "exchange/DocxTextReader.h"
#include "exchange/DocxWriter.h"
#include "exchange/PlainTextImporter.h"
#include "exchange/RtfTextReader.h"
#include "exchange/RtfWriter.h"

#include "ExchangeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace velquine;
using namespace velquine::testing;

namespace {

class PlainTextImporterTest : public ::testing::Test {
protected:
    // The counter holds the last identifier handed out: after five imported nodes it reads 105, so
    // resetting to 100 makes the first node 101.
    void SetUp() override { resetNodeUIDCounterForTesting(100); }
    // Puts the global counter back to 0 so that other suites do not start from this fixture's
    // numbering.
    void TearDown() override { resetNodeUIDCounterForTesting(0); }
};

// The trees as text: one line per node, two spaces per depth, roots in order, children in order.
std::string outline(const std::vector<Node>& nodes)
{
    // Indexed by uid so that the identifiers in childrenUIDs can be followed; at() throws if a
    // child names no node in the result, which fails the test.
    std::map<std::int64_t, const Node*> byUID;
    for (const Node& node : nodes)
        byUID[node.uid] = &node;
    std::string text;
    // A std::function lets the lambda call itself for each child, one level deeper.
    std::function<void(const Node&, int)> write = [&](const Node& node, int depth) {
        text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.title.str() + "\n";
        for (std::int64_t child : node.childrenUIDs) {
            const Node& c = *byUID.at(child);
            // The back link must agree with the forward link, or a tree that prints correctly
            // could still be inconsistent.
            EXPECT_EQ(c.parentUID, node.uid) << c.title;
            write(c, depth + 1);
        }
    };
    // Roots are the nodes without a parent, printed in result order, so "Next" in the worked
    // example follows the whole "Plan" tree.
    for (const Node& node : nodes) {
        if (!node.parentUID)
            write(node, 0);
    }
    return text;
}

std::vector<std::string> titles(const std::vector<Node>& nodes)
{
    std::vector<std::string> result;
    for (const Node& node : nodes)
        result.push_back(node.title.str());
    return result;
}

} // namespace

TEST_F(PlainTextImporterTest, WorkedExampleGivesTwoTreesInPreOrderWithConsecutiveIdentifiers)
{
    // Plan is at level 0, A and B at level 1, and A1 at level 2; Next returns to level 0 and
    // starts a second tree.
    const auto nodes = PlainTextImporter::importNodes("Plan\n  A\n    A1\n  B\nNext");
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(titles(nodes), (std::vector<std::string>{"Plan", "A", "A1", "B", "Next"}));
    // Pre-order numbering: Plan 101, A 102, A1 103, B 104, Next 105.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i].uid, 101 + static_cast<std::int64_t>(i));
    EXPECT_EQ(nodes[0].parentUID, std::nullopt);
    EXPECT_EQ(nodes[0].childrenUIDs, (std::vector<std::int64_t>{102, 104}));
    EXPECT_EQ(nodes[1].parentUID, 101);
    EXPECT_EQ(nodes[1].childrenUIDs, (std::vector<std::int64_t>{103}));
    EXPECT_EQ(nodes[2].parentUID, 102);
    EXPECT_EQ(nodes[3].parentUID, 101);
    EXPECT_TRUE(nodes[3].childrenUIDs.empty());
    EXPECT_EQ(nodes[4].parentUID, std::nullopt);
    EXPECT_EQ(nodeUIDCounter(), 105);
    EXPECT_EQ(outline(nodes), "Plan\n  A\n    A1\n  B\nNext\n");
}

TEST_F(PlainTextImporterTest, ImportedNodesHaveTheImportStyleAndDefaults)
{
    const auto nodes = PlainTextImporter::importNodes("Only");
    ASSERT_EQ(nodes.size(), 1u);
    const Node& node = nodes[0];
    // Pinning each field as well means a change to importStyle shows up here, not only as an
    // equality that still holds.
    EXPECT_EQ(node.style, PlainTextImporter::importStyle());
    EXPECT_EQ(node.style.textAlignment, 1);
    EXPECT_EQ(node.style.font, Font::systemFont(32.0));
    EXPECT_EQ(node.style.borderWidth, StrokeThickness::medium);
    EXPECT_EQ(node.style.fillColor, Color::white());
    EXPECT_EQ(node.style.imagePosition, ImagePosition::trailing);
    EXPECT_TRUE(node.style.userOverrides.isEmpty());
    EXPECT_TRUE(node.url.empty());
    EXPECT_TRUE(node.note.empty());
    EXPECT_TRUE(node.autoSize);
    EXPECT_EQ(node.center.x, 0.0);
    EXPECT_EQ(node.size.width, 0.0);
    EXPECT_EQ(node.shape, NodeShape::underline);
}

TEST_F(PlainTextImporterTest, EmptyAndBlankTexts)
{
    // Empty text and a lone bullet give no nodes, but whitespace-only text gives one node with an
    // empty title. Blank lines amid content give none.
    EXPECT_TRUE(PlainTextImporter::importNodes("").empty());
    EXPECT_TRUE(PlainTextImporter::importNodes("-").empty());
    for (const char* blank : {"\n", "   ", " \n\t\n  \r\n", "\u2028"}) {
        const auto nodes = PlainTextImporter::importNodes(blank);
        ASSERT_EQ(nodes.size(), 1u) << blank;
        EXPECT_EQ(nodes[0].title, "");
    }
}

TEST_F(PlainTextImporterTest, BulletsAndIndentation)
{
    // A bullet counts as one indentation level. The first line is a root whatever its level, so
    // the bulleted lines after it nest one level under it.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("• One\n• Two\n• Three")), "One\n  Two\n  Three\n");
    EXPECT_EQ(outline(PlainTextImporter::importNodes("-A")), "A\n");
    // Only one bullet is removed, so the second dash stays in the title.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("Root\n--A")), "Root\n  -A\n");
    // A jump of several levels nests only one deeper. Two, shallower than Four but deeper than
    // Root, lands beside Four.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("Root\n    Four\n  Two")), "Root\n  Four\n  Two\n");
    // Bullets inside a line and trailing white space stay in the title; only the leading
    // indentation goes.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("A • B  \n\tC * D\t")), "A • B  \n  C * D\t\n");
    // Blank and whitespace-only lines between content lines make no nodes and do not break the
    // nesting.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("A\n\n\tB\n   \n\t\tC\n\nD")), "A\n  B\n    C\nD\n");
    // The first line of a tree is a root whatever its indentation.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("\t\tDeep start\n\tOne\nRoot")), "Deep start\n  One\nRoot\n");
    // Tabs and spaces are not converted into each other: one tab and two spaces are levels 1, 2, 2.
    EXPECT_EQ(outline(PlainTextImporter::importNodes("R\n\t  A\n  B\n\t\tC")), "R\n  A\n    B\n    C\n");
}

TEST_F(PlainTextImporterTest, EveryNewlineCharacterSplitsLines)
{
    // CRLF counts as one break, so no empty line appears between b and c; VT, FF, NEL, LS and PS
    // each split as LF does.
    EXPECT_EQ(titles(PlainTextImporter::importNodes("a\nb\rc\r\nd\x0B" "e\x0C" "f\u0085g\u2028h\u2029i")),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST_F(PlainTextImporterTest, StripBulletRemovesOneLeadingBulletOnly)
{
    // Only the bullet character goes; the space after it and any white space before it stay.
    EXPECT_EQ(PlainTextImporter::stripBullet("• Item"), " Item");
    EXPECT_EQ(PlainTextImporter::stripBullet("\t- Item"), "\t Item");
    for (const char* bullet : {"•", "-", "*", "‣", "◦", "⁃", "∙"})
        EXPECT_EQ(PlainTextImporter::stripBullet(std::string("  ") + bullet + "x"), "  x") << bullet;
    // A second bullet right after the first is kept.
    EXPECT_EQ(PlainTextImporter::stripBullet("••x"), "•x");
    EXPECT_EQ(PlainTextImporter::stripBullet("A • B"), "A • B");
    EXPECT_EQ(PlainTextImporter::stripBullet("+ plus"), "+ plus");
    // Non-breaking and ideographic spaces count as leading white space here, although indentLevel
    // gives them no level.
    EXPECT_EQ(PlainTextImporter::stripBullet("\u00A0\u3000- wide"), "\u00A0\u3000 wide");
    EXPECT_EQ(PlainTextImporter::stripBullet("   "), "   ");
    EXPECT_EQ(PlainTextImporter::stripBullet(""), "");
}

TEST_F(PlainTextImporterTest, IndentLevelCountsTabsOrSpaces)
{
    EXPECT_EQ(PlainTextImporter::indentLevel("\t\tA"), 2u);
    EXPECT_EQ(PlainTextImporter::indentLevel("  A"), 2u);
    // Only the run of the first white-space character counts: one tab followed by two spaces is
    // level 1, and one space followed by a tab is also level 1.
    EXPECT_EQ(PlainTextImporter::indentLevel("\t  A"), 1u);
    EXPECT_EQ(PlainTextImporter::indentLevel(" \tA"), 1u);
    // A leading bullet gives level 1, and a double bullet does not give 2.
    EXPECT_EQ(PlainTextImporter::indentLevel("-A"), 1u);
    EXPECT_EQ(PlainTextImporter::indentLevel("--A"), 1u);
    EXPECT_EQ(PlainTextImporter::indentLevel("A"), 0u);
    EXPECT_EQ(PlainTextImporter::indentLevel(""), 0u);
    EXPECT_EQ(PlainTextImporter::indentLevel("\u00A0A"), 0u);
    // A whitespace-only line counts all of its characters.
    EXPECT_EQ(PlainTextImporter::indentLevel("    "), 4u);
}

TEST_F(PlainTextImporterTest, VeryDeepIndentationNeedsNoRecursion)
{
    // Each line is one tab deeper than the one before, so the result is a single chain 5000 nodes
    // deep. The links are checked by index instead of through outline, whose recursion would go
    // that deep.
    constexpr std::size_t depth = 5000;
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += std::string(i, '\t') + "n" + std::to_string(i) + "\n";
    const auto nodes = PlainTextImporter::importNodes(text);
    ASSERT_EQ(nodes.size(), depth);
    for (std::size_t i = 1; i < depth; ++i) {
        ASSERT_EQ(nodes[i].parentUID, nodes[i - 1].uid);
        ASSERT_EQ(nodes[i - 1].childrenUIDs, std::vector<std::int64_t>{nodes[i].uid});
    }
}

TEST_F(PlainTextImporterTest, RtfAndWordOutlinesImportIntoTheirTrees)
{
    // The titles mix characters that are special in RTF and XML with accented, CJK and emoji text,
    // which must survive writing, reading back and importing.
    const std::string expected = "Plan\n  Tom & Jerry's {braces} \\ <tags>\n    Café 日本 😀\n  B\n";
    EXPECT_EQ(outline(PlainTextImporter::importNodes(RtfTextReader::plainText(RtfWriter::write(sampleOutline())))), expected);
    EXPECT_EQ(outline(PlainTextImporter::importNodes(DocxTextReader::plainText(DocxWriter::write(sampleOutline())))), expected);

    const auto fixture = [](const char* name) {
        // Fixtures are read from the test data directory that the build passes in.
        return readFile(QStringLiteral(VELQUINE_TEST_DATA_DIR "/exchange/") + QString::fromLatin1(name));
    };
    EXPECT_EQ(outline(PlainTextImporter::importNodes(RtfTextReader::plainText(fixture("word-list.rtf")))),
              "Trip to Montréal\nDay 1\n  Old town – walk\n    Café stop Москва\nDay 2\t(rest)\n");
    EXPECT_EQ(outline(PlainTextImporter::importNodes(RtfTextReader::plainText(fixture("cocoa-list.rtf")))),
              "Shopping\nFruit\n  Apples – red & green\n  Pears\n    Conference\n日本の酒 “sake”\n");
    EXPECT_EQ(outline(PlainTextImporter::importNodes(RtfTextReader::plainText(fixture("indented-list.rtf")))),
              "Packing list\n  Clothes\n\u2013\tSocks\n  Books: The Trial\nmore\n");
    EXPECT_EQ(outline(PlainTextImporter::importNodes(DocxTextReader::plainText(fixture("word-list.docx")))),
              "Trip to Montréal\nDay 1\n  Old town – walk\n    Café stop\n  Map\t1\nDay 2\nrest day\nNote box\nBudget\t€ 300\nTrain\n9:15\n");
    EXPECT_EQ(outline(PlainTextImporter::importNodes(DocxTextReader::plainText(fixture("style-list.docx")))),
              "Reading\nNovels\n  The Trial\n  Ulysses\nPoems & essays\n  Indented by a tab\n");
}

TEST_F(PlainTextImporterTest, MarkdownListWithWrappedLinesAndCodeBlockImports)
{
    // Markdown is read as an indented outline, not interpreted: continuation lines and code lines
    // become children by their indentation, headings stay titles with their "#".
    const std::string text = readFile(QStringLiteral(VELQUINE_TEST_DATA_DIR "/exchange/wrapped-list.md"));
    // Fails early if the fixture was not read, instead of reporting a misleading outline
    // difference.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(outline(PlainTextImporter::importNodes(text)),
              "# Release notes\n"
              "Some introduction text that is long enough to be\n"
              "wrapped onto a second line in the file.\n"
              "  Build the release:\n"
              "    Update the version number in the\n"
              "      build files and the changelog.\n"
              "    Tag the release:\n"
              "      ```\n"
              "      git tag -a v1.2.0\n"
              "      # a comment inside the code block\n"
              "      ```\n"
              "  Announce it\n"
              "    on the mailing list\n"
              "    on the web site\n"
              "## Known issues\n"
              "1. Large maps are slow to draw.\n");
}

// The nodes of a text are counted without making them, and the count is what the import makes: bullets that leave
// nothing, blank lines of any white space and every kind of line break included.
TEST_F(PlainTextImporterTest, NodeCountIsWhatTheImportMakes)
{
    // Each text is compared with the size of a real import. The texts cover bullets with nothing
    // after them, NEL, LS and PS, no-break and ideographic spaces, and runs of blank lines.
    for (const std::string text :
         {"", "\n", "-", "- ", "\xE2\x80\xA2\n\n", "Home", "Home\n\tGarden\n\t\tSeeds\nShed", "a\r\nb\rc\vd\fe",
          "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", " \t\n\xC2\xA0\n\xE3\x80\x80\nx", "- a\n-\n* \n\xE2\x80\xA2 b",
          "\n\n\n", "  \n\t\n", "x\n\n\n   \ny"}) {
        const std::size_t counted = PlainTextImporter::nodeCount(text);
        EXPECT_EQ(counted, PlainTextImporter::importNodes(text).size()) << text;
    }
    // Counting draws no identifiers.
    const std::int64_t before = nextNodeUID();
    EXPECT_EQ(PlainTextImporter::nodeCount(std::string(1000, '\n') + "a\nb\n\tc"), 3u);
    EXPECT_EQ(nextNodeUID(), before + 1);
}
