/*
 * Checks the OPML exporter and importer against exact expected text and trees. It covers the
 * exporter's escaping, its handling of cycles, repeated documents and very deep chains, and the
 * importer's titles, notes, recovery from damaged input, refusal of entities, oversized elements
 * and files, and its node bound. Round-trip tests export a graph with opml, read it back with
 * imported, and compare both through treeText. That comparison requires the same titles, nesting
 * and sibling order, while UIDs may differ. A fixture resets the global node UID counter to zero
 * after each test.
 */
#include "exchange/OPMLExporter.h"
#include "exchange/OPMLImporter.h"
#include "platform/Log.h"

#include "ExchangeTestSupport.h"
#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

using namespace velquine;
using namespace velquine::testing;

namespace {

class OPMLTest : public ::testing::Test {
protected:
    // Resetting after every test keeps one test's use of the counter from reaching the next, which
    // matters to the nodeUIDCounter check in the importer's worked example.
    void TearDown() override { resetNodeUIDCounterForTesting(0); }
};

// Dereferences exportData's result without checking it, so each caller expects the export to
// succeed.
std::string opml(const Graph& graph, const std::string& title = "Doc")
{
    return *OPMLExporter(graph, title).exportData();
}

// Returns the importer itself, so a test can read graph, damage and documentTitle from one call. A
// TextError thrown by parseData passes through to the caller, as the EXPECT_THROW checks need.
OPMLImporter imported(std::string_view data)
{
    OPMLImporter importer;
    importer.parseData(data);
    return importer;
}

} // namespace

TEST_F(OPMLTest, ExporterWritesTheWorkedExampleLineByLine)
{
    // Each outline opens on its parent's line and its closing tag ends a line, so a subtree writes
    // one closing line per node.
    EXPECT_EQ(opml(planGraph()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<opml version=\"1.0\">\n"
              "<head>\n"
              "<title>Doc</title>\n"
              "</head>\n"
              "<body>\n"
              "<outline text=\"Plan\"><outline text=\"A\"><outline text=\"A1\"></outline>\n"
              "</outline>\n"
              "<outline text=\"B\"></outline>\n"
              "</outline>\n"
              "</body>\n"
              "</opml>\n");
    // An empty graph with an empty title still gives the eight fixed lines, from the XML
    // declaration to the closing opml tag; the deep-tree test adds these eight to its count.
    EXPECT_EQ(opml(Graph(), ""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">\n<head>\n<title></title>\n</head>\n<body>\n</body>\n</opml>\n");
}

TEST_F(OPMLTest, ExporterEscapesTitlesAndKeepsLineBreaksAsReferences)
{
    // Markup characters become decimal character references rather than named entities: & is 38, <
    // is 60 and > is 62; the next line adds the quote as 34 and the apostrophe as 39.
    EXPECT_EQ(OPMLExporter::escaped("R&D <2>"), "R&#38;D &#60;2&#62;");
    EXPECT_EQ(OPMLExporter::escaped("\"quoted\" it's"), "&#34;quoted&#34; it&#39;s");
    EXPECT_EQ(OPMLExporter::escaped("line\nbreak\ttab\rcr"), "line&#10;break&#9;tab&#13;cr");
    // Control characters other than tab, line feed and carriage return are dropped. The length of
    // 23 takes in the literal's terminating NUL as well as the inner one, and both are gone from
    // the result.
    EXPECT_EQ(OPMLExporter::escaped(std::string("nul\0 bell\x07 vt\x0b ff\x0c end", 23)), "nul bell vt ff end");
    // U+FFFE and U+FFFF are dropped like the controls, while other non-ASCII text, including a
    // combining mark right after &, is kept; only the & itself is escaped.
    EXPECT_EQ(OPMLExporter::escaped("\uFFFE\uFFFF kept é 日本 &\u0301"), " kept é 日本 &#38;\u0301");

    Graph graph;
    graph.updateNodes({makeNode(1, std::nullopt, "R&D <2>\nsecond line\tand tab \x01!", {2}), makeNode(2, 1, "&\u0301 \"x\"")});
    const std::string document = opml(graph, "Title & <more>");
    EXPECT_NE(document.find("<title>Title &#38; &#60;more&#62;</title>"), std::string::npos);
    // Line break and tab inside the attribute are written as references, because an XML reader
    // normalizes literal ones in attribute values to spaces and the round trip below would lose
    // them.
    EXPECT_NE(document.find("<outline text=\"R&#38;D &#60;2&#62;&#10;second line&#9;and tab &#33;\">"), std::string::npos) << document;

    // Read back, every title is whole again (the control character is gone).
    const OPMLImporter back = imported(document);
    // The importer numbers nodes 0, 1, … in document order, whatever UIDs the exported graph had.
    ASSERT_EQ(back.graph.count(), 2u);
    EXPECT_EQ(back.graph.node(std::int64_t{0})->title, "R&D <2>\nsecond line\tand tab !");
    EXPECT_EQ(back.graph.node(std::int64_t{1})->title, "&\u0301 \"x\"");
    EXPECT_EQ(back.documentTitle, "Title & <more>");

    // xmllint with --noout and - reads the document from standard input and prints nothing, so its
    // exit code alone tells whether the escaped output is well-formed.
    const auto lint = runTool("xmllint", {"--noout", "-"}, QByteArray::fromStdString(document));
    VQ_REQUIRE_TOOL(lint, "xmllint");
    EXPECT_EQ(lint->exitCode, 0) << lint->err;
}

TEST_F(OPMLTest, ExporterWritesDocumentsAnewAndCyclesOnce)
{
    // Each writeDocument starts the builder over instead of appending, so after two calls only the
    // second document is there.
    OPMLExporter exporter(planGraph(), "Doc");
    exporter.writeDocument({makeNode(10, std::nullopt, "First")});
    exporter.writeDocument({makeNode(11, std::nullopt, "Second")});
    EXPECT_EQ(exporter.builder.toString().find("First"), std::string::npos);
    EXPECT_NE(exporter.builder.toString().find("<outline text=\"Second\"></outline>\n</body>"), std::string::npos);

    Graph cycle;
    // Node 2 lists its parent and itself as children. The expected text writes each node once,
    // leaves A with no children, and still writes the unrelated root Other after it.
    cycle.updateNodes({makeNode(1, std::nullopt, "Root", {2}), makeNode(2, 1, "A", {1, 2}), makeNode(3, std::nullopt, "Other")});
    EXPECT_NE(opml(cycle).find("<body>\n<outline text=\"Root\"><outline text=\"A\"></outline>\n</outline>\n<outline text=\"Other\"></outline>\n</body>"),
              std::string::npos);
}

TEST_F(OPMLTest, DeepTreesAreWrittenAndReadBack)
{
    // Each node is the only child of the one before, nesting 100000 levels. The document then has
    // one closing line per node plus the eight fixed lines, hence depth + 8.
    constexpr int depth = 100000;
    Graph deep;
    std::vector<Node> chain;
    for (int i = 1; i <= depth; ++i)
        chain.push_back(makeNode(i, i == 1 ? std::nullopt : std::optional<std::int64_t>(i - 1), "n",
                                 i < depth ? std::vector<std::int64_t>{i + 1} : std::vector<std::int64_t>{}));
    deep.updateNodes(chain);
    const std::string document = opml(deep);
    EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), depth + 8);
    const OPMLImporter back = imported(document);
    EXPECT_EQ(back.graph.count(), static_cast<std::size_t>(depth));
    // Imported UIDs run from 0 in document order, so every node but the first must have the UID
    // just before it as parent.
    for (const auto& [uid, node] : back.graph.nodeBin()) {
        if (uid > 0) {
            // ASSERT rather than EXPECT stops at the first wrong parent instead of reporting up to
            // 100000 failures.
            ASSERT_EQ(node.parentUID, uid - 1);
        }
    }
}

TEST_F(OPMLTest, ImporterWorkedExampleWithVerbatimValues)
{
    // Attributes other than text become note lines of the form "Name: value", with the name
    // capitalized and the value kept verbatim. An outline with no other attributes gets an empty
    // note.
    const OPMLImporter importer = imported("<opml version=\"2.0\"><body><outline text=\"Trip\" type=\"link\" status=\"done\">"
                                           "<outline text=\"Day 1\"/></outline></body></opml>");
    ASSERT_EQ(importer.graph.count(), 2u);
    const Node trip = *importer.graph.node(std::int64_t{0});
    const Node day = *importer.graph.node(std::int64_t{1});
    EXPECT_EQ(trip.title, "Trip");
    EXPECT_EQ(trip.childrenUIDs, std::vector<std::int64_t>{1});
    EXPECT_EQ(trip.note, "Type: link\nStatus: done\n");
    EXPECT_EQ(trip.parentUID, std::nullopt);
    EXPECT_EQ(day.title, "Day 1");
    EXPECT_EQ(day.parentUID, 0);
    EXPECT_EQ(day.note, "");
    // Imported nodes carry PlainTextImporter's import style, the same style the plain-text import
    // uses.
    EXPECT_EQ(trip.style, PlainTextImporter::importStyle());
    // nodeID is the next UID to hand out, 2 after two outlines. parentStack is empty once every
    // outline has closed.
    EXPECT_EQ(importer.nodeID, 2);
    EXPECT_TRUE(importer.parentStack.empty());
    EXPECT_GE(nodeUIDCounter(), 2);
}

TEST_F(OPMLTest, ImporterNamesValuesAndEdgeCases)
{
    // Outline elements are matched in any case, but only the lowercase text attribute gives the
    // title; TEXT becomes a note line like any other attribute. The names follow capitalized with
    // underscores then turned to spaces: html_url gives Html_Url, then "Html Url", and _note gives
    // _Note, then " Note" with a leading space. The stray closing tags after </opml> add no nodes.
    const OPMLImporter importer = imported(
        "<opml><body>"
        "<OUTLINE text=\"upper\" TEXT=\"other text\" xmlUrl=\"https://rss.example.org/Feed/mainFeed\" _note=\"Keep THIS as is\" html_url=\"x\"/>"
        "<Outline><outline text=\"child of untitled\"></outline></Outline>"
        "<outline text=\"last\"/>"
        "</body></opml></outline></outline>");
    ASSERT_EQ(importer.graph.count(), 4u);
    const Node upper = *importer.graph.node(std::int64_t{0});
    EXPECT_EQ(upper.title, "upper");
    EXPECT_EQ(upper.note, "Text: other text\nXmlurl: https://rss.example.org/Feed/mainFeed\n Note: Keep THIS as is\nHtml Url: x\n");
    const Node untitled = *importer.graph.node(std::int64_t{1});
    EXPECT_EQ(untitled.title, "");
    EXPECT_EQ(untitled.childrenUIDs, std::vector<std::int64_t>{2});
    EXPECT_EQ(importer.graph.node(std::int64_t{2})->parentUID, 1);
    // "last" is a root, so the mixed-case closing tag of the untitled outline popped it off the
    // parent stack.
    EXPECT_EQ(importer.graph.node(std::int64_t{3})->parentUID, std::nullopt);

    // Read into a list instead: the same nodes in document order, and no graph.
    std::vector<Node> listed;
    // With a vector given, nodes go there in document order instead of into graph. UIDs still
    // count from 0, so c, the third outline, gets 2.
    OPMLImporter intoList;
    intoList.parseData("<opml><body><outline text=\"a\"><outline text=\"b\"/></outline><outline text=\"c\"/></body></opml>",
                       &listed);
    EXPECT_TRUE(intoList.graph.isEmpty());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].title, "a");
    EXPECT_EQ(listed[0].childrenUIDs, std::vector<std::int64_t>{1});
    EXPECT_EQ(listed[1].parentUID, 0);
    EXPECT_EQ(listed[2].title, "c");
    EXPECT_EQ(listed[2].uid, 2);

    // A letter starting a word is raised and the rest lowered, where a word starts after any
    // non-letter such as an apostrophe, hyphen or underscore. é rises to É, while ß is left as it
    // is.
    EXPECT_EQ(OPMLImporter::capitalized("xmlUrl"), "Xmlurl");
    EXPECT_EQ(OPMLImporter::capitalized("_note"), "_Note");
    EXPECT_EQ(OPMLImporter::capitalized("don't stop-me now"), "Don'T Stop-Me Now");
    EXPECT_EQ(OPMLImporter::capitalized("éCOLE ßig"), "École ßig");
}

TEST_F(OPMLTest, ImporterKeepsWhatItReadFromDamagedDocuments)
{
    // The bare & stops the reader in the third outline. The two outlines already opened stay, with
    // Two as One's child, and their missing closing tags are not needed.
    const OPMLImporter importer = imported("<opml><body><outline text=\"One\">\n<outline text=\"Two\"><outline text=\"Broken & here\">");
    ASSERT_EQ(importer.graph.count(), 2u);
    EXPECT_EQ(importer.graph.node(std::int64_t{0})->childrenUIDs, std::vector<std::int64_t>{1});
    // Where the reading broke off (counted from 1: at the bare "&" of the third outline), in the XML reader's
    // words.
    ASSERT_TRUE(importer.damage);
    EXPECT_EQ(importer.damage->line, 2);
    EXPECT_GE(importer.damage->column, 43);
    EXPECT_LE(importer.damage->column, 46);
    EXPECT_FALSE(importer.damage->reason.empty());
    EXPECT_EQ(imported("").graph.count(), 0u);
    // Text that is not XML gives no nodes and sets damage. The well-formed document below with an
    // empty body does not set damage.
    EXPECT_EQ(imported("not xml").graph.count(), 0u);
    EXPECT_TRUE(imported("not xml").damage);
    // A well-formed document without outlines is not damaged.
    EXPECT_FALSE(imported("<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body/></opml>").damage);

    OPMLImporter missing;
    try {
        // An unopenable path throws a TextError whose text carries the path, and the graph stays
        // empty.
        missing.parseFile("/nonexistent/folder/list.opml");
        FAIL() << "an unreadable file was read";
    } catch (const TextError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(" parseFile(_:) - can not open url: /nonexistent/folder/list.opml"), std::string::npos) << text;
    }
    EXPECT_EQ(missing.graph.count(), 0u);
}

TEST_F(OPMLTest, ImporterRefusesDeclaredEntitiesAndEntityTricks)
{
    // Declared entities, internal or external, are refused before any is expanded, with the file named.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("laughs.opml").toStdString();
    // The 300000 references to one declared entity make a large file. The refusal must come from
    // the ENTITY declaration in the document type, before any &a; is expanded, and its message
    // ends with the file's path.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY a \"haha\">]><opml><body>";
    for (int i = 0; i < 300000; ++i)
        laughs += "&a;";
    laughs += "<outline text=\"x\"/></body></opml>";
    std::ofstream(path, std::ios::binary) << laughs;
    OPMLImporter fromFile;
    try {
        fromFile.parseFile(path);
        FAIL() << "declared entities were read";
    } catch (const TextError& error) {
        EXPECT_EQ(error.what(), "The OPML file declares entities in its document type, which are not read: " + path);
    }
    // An external entity naming a local file is refused the same way when the text is parsed
    // directly.
    EXPECT_THROW(imported("<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                          "<opml><body><outline text=\"c&x;d\"/></body></opml>"),
                 TextError);
    // An undeclared entity that leaves nothing is an error too; a plain document type is fine.
    EXPECT_THROW(imported("<opml><body><outline text=\"&nothing;\"/></body></opml>"), TextError);
    // A document type with no internal subset is read normally.
    EXPECT_EQ(treeText(imported("<!DOCTYPE opml><opml><body><outline text=\"a\"/></body></opml>").graph), "a\n");
}

TEST_F(OPMLTest, ImporterRefusesAnElementOfMoreAttributesThanOutlinesHave)
{
    // The most an element may have, with "=" and ">" in values and comments, which count nothing.
    const auto outline = [](std::size_t attributes) {
        // Builds an outline with exactly the given number of attributes: text plus a1 onward. Its
        // quoted values, the comment and the CDATA section all hold = and >, so the bound must
        // count attributes, not those characters.
        std::string text = "<opml><!-- a=1 b=2 > --><body><outline text=\"a=b>c\"";
        for (std::size_t i = 1; i < attributes; ++i)
            text += " a" + std::to_string(i) + "='x=y>'";
        return text + "/><![CDATA[ c=d ]]></body></opml>";
    };
    // maximumAttributes itself is allowed, and the message below shows it as 1000.
    const OPMLImporter full = imported(outline(OPMLImporter::maximumAttributes));
    ASSERT_EQ(full.graph.count(), 1u);
    EXPECT_EQ(full.graph.node(std::int64_t{0})->title, "a=b>c");

    // One more is refused before the reader sees any.
    try {
        // One attribute over is refused with a TextError. Text given to parseData is named "pasted
        // OPML" in the message, where a file would be named by its path.
        imported(outline(OPMLImporter::maximumAttributes + 1));
        FAIL() << "the element was read";
    } catch (const TextError& error) {
        EXPECT_STREQ(error.what(), "The OPML file holds an element with more than 1000 attributes, which is not "
                                   "read: pasted OPML");
    }
}

TEST_F(OPMLTest, ExportThenImportGivesTheSameTree)
{
    Graph graph = planGraph();
    // A second root with quotes, &, angle brackets, a tab and a line break must survive the round
    // trip through escaping.
    graph.updateNodes({makeNode(5, std::nullopt, "Second root: \"quotes\" & <tags>", {6}), makeNode(6, 5, "Tab\there\nand a line")});
    const OPMLImporter back = imported(opml(graph, "My map"));
    EXPECT_EQ(treeText(back.graph), treeText(graph));
    EXPECT_EQ(back.documentTitle, "My map");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("map.opml").toStdString();
    // The same round trip through a file on disk: exportTo, then parseFile, also keeping the
    // document title.
    OPMLExporter(graph, "File").exportTo(path);
    OPMLImporter fromFile;
    fromFile.parseFile(path);
    EXPECT_EQ(treeText(fromFile.graph), treeText(graph));
    EXPECT_EQ(fromFile.documentTitle, "File");
}

TEST_F(OPMLTest, FixturesInTheShapesOtherProgramsWrite)
{
    OPMLImporter feeds;
    feeds.parseFile(VELQUINE_TEST_DATA_DIR "/exchange/feeds-1.0.opml");
    EXPECT_EQ(feeds.documentTitle, "Feed list");
    // Non-ASCII titles such as the Hebrew one come through unchanged, and attribute values keep
    // their own case in the notes. An attribute with an empty value still gives a line ending in
    // ": ".
    EXPECT_EQ(treeText(feeds.graph), "Example Feeds\n  Debian News\n  Planet\n  עברית\nUnread\n");
    const Node debian = *feeds.graph.node(std::int64_t{1});
    EXPECT_EQ(debian.note, "Type: rss\nXmlurl: https://www.debian.org/News/news\nHtmlurl: https://www.debian.org/\nDescription: \n");

    OPMLImporter outliner;
    outliner.parseFile(VELQUINE_TEST_DATA_DIR "/exchange/outliner-2.0.opml");
    EXPECT_EQ(outliner.documentTitle, "Projects");
    // Titles keep markup such as <b> as literal text, and an outline without text shows as an
    // empty line at its depth.
    EXPECT_EQ(treeText(outliner.graph), "Garden\n  Buy <b>seeds</b>\n  Fence\n    Posts & rails\n  \nReading\n  The Trial\n");
    const Node seeds = *outliner.graph.node(std::int64_t{1});
    EXPECT_EQ(seeds.note, "Created: 2024-03-05T10:00:00Z\n Status: checked\n Note: Tomatoes,\nbasil.\n");
    const Node trial = *outliner.graph.node(std::int64_t{6});
    EXPECT_EQ(trial.note, "Type: link\nUrl: https://example.org/Books?id=The%20Trial&amp=1\n");
}

// Past the most nodes a reading may make, its outline elements are counted and no more nodes made, however they
// nest.
TEST_F(OPMLTest, PastTheMostNodesOutlinesAreCountedNotMade)
{
    std::string data = "<opml version=\"2.0\"><head><title>Many</title></head><body>";
    for (int i = 0; i < 300; ++i)
        data += "<outline text=\"flat\"/>";
    for (int i = 0; i < 200; ++i)
        data += "<outline text=\"deep\">";
    for (int i = 0; i < 200; ++i)
        data += "</outline>";
    data += "</body></opml>";

    OPMLImporter importer;
    // With mostNodes at 10, only the first ten flat outlines become nodes. The other 290 flat and
    // 200 nested ones are still counted in outlineCount, and reaching the bound is not damage.
    importer.mostNodes = 10;
    std::vector<Node> nodes;
    importer.parseData(data, &nodes);
    EXPECT_EQ(nodes.size(), 10u);
    EXPECT_EQ(importer.outlineCount, 500u);
    EXPECT_FALSE(importer.damage);
    EXPECT_EQ(importer.documentTitle, "Many");

    // Without a bound every element is made, as before.
    OPMLImporter whole;
    std::vector<Node> all;
    whole.parseData(data, &all);
    EXPECT_EQ(all.size(), 500u);
    EXPECT_EQ(whole.outlineCount, 500u);
}

// A file read as OPML is an outline file: one larger than the bound, or no regular file, is refused with the
// reason for the user before its bytes reach the reader.
TEST_F(OPMLTest, AFileLargerThanTheBoundOrNoFileIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("list.opml").toStdString();
    std::ofstream(path) << "<opml version=\"2.0\"><body><outline text=\"Home\"/></body></opml>";
    // Returns the error text, or an empty string when the file was read; the third argument to
    // parseFile is the size bound in bytes.
    const auto refusal = [](const std::string& file, std::int64_t most) {
        try {
            OPMLImporter importer;
            importer.parseFile(file, nullptr, most);
        } catch (const TextError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // The written file is 62 bytes, so a bound of 20 refuses it with OutlineFile::tooLarge's
    // message for that bound, and 1000 lets it through.
    EXPECT_EQ(refusal(path, 20), OutlineFile::tooLarge(20));
    EXPECT_EQ(refusal(path, 1000), "");
    EXPECT_EQ(refusal(dir.path().toStdString(), 1000), "It is a folder, not a file.");
    EXPECT_EQ(OutlineFile::tooLarge(), "It is larger than 64 MB, more than Velquine reads as an outline.");
}
