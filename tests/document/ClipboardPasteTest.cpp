// Pasting into a document: copied nodes into the same and another document, links, images and text into
// the selection, images as new nodes, OPML and plain-text outlines as new trees.

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/VQDocument.h"
#include "document/DocumentClipboard.h"
#include "layout/NodeSizing.h"
#include "model/graph/NodeUID.h"
#include "platform/Pasteboard.h"
#include "support/OutlineSamples.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

class ClipboardPaste : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Exact placement: nothing pushes the pasted nodes apart.
        settings.defaults().set("isCollisionDetectionEnabled", false);
        settings.defaults().set("copyRichTextToPasteboard", true);
        settings.defaults().set("copyNodeTitleColorsToPasteboard", true);
    }

    // R(1) { A(2) { A1(3), A2(4) } } with A2 50 points right of A, and a lone root L(9).
    void fill(VQDocument& doc)
    {
        // makeNode takes uid, parent, children and centre in that order. The paste tests rely on
        // these offsets: A1 sits 100 points below A, and L is far from the tree.
        Node r = makeNode(1, std::nullopt, {2}, {0, 0});
        Node a = makeNode(2, 1, {3, 4}, {300, 100});
        Node a1 = makeNode(3, 2, {}, {300, 200});
        Node a2 = makeNode(4, 2, {}, {350, 100});
        Node l = makeNode(9, std::nullopt, {}, {-500, -500});
        // Only A gets a fill colour, shape, note and link of its own, so a pasted copy of A shows
        // whether these travel with it.
        a.style.fillColor = Color::red();
        a.shape = NodeShape::cloud;
        a.note = "a note";
        a.url = "https://example.org/a";
        // All five nodes are stored in one call on the loading project, before any editing session
        // begins.
        doc.projectForLoading().graph.storeNodes({r, a, a1, a2, l});
    }

    // Wraps one paste in its own editing session named by label. The session is committed when the
    // paste yields nodes and cancelled when it yields none, so a failed paste leaves no session
    // open. keep asks to keep the copied nodes' original style.
    std::optional<std::vector<Node>> paste(VQDocument& doc, Pasteboard& board, Point at, bool keep = false,
                                           const std::string& label = "Paste")
    {
        doc.beginEditingSession(label);
        auto result = DocumentClipboard(doc).pasteFromPasteBoard(at, keep, board);
        if (result)
            doc.commitEditingSession();
        else
            doc.cancelEditingSession();
        return result;
    }

    // Builds a solid blue ARGB image of the given pixel size and returns its PNG encoding, for
    // tests that need image data that really decodes.
    static Bytes pngData(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return Bytes(bytes.begin(), bytes.end());
    }
};

} // namespace

// ---- Copied nodes ----

TEST_F(ClipboardPaste, IntoTheSameDocumentUnderFreshIdentifiers)
{
    fill(*document);
    Pasteboard board;
    ASSERT_TRUE(DocumentClipboard(*document).copyNodesToPasteBoard({*document->project().graph.node(2)}, board));
    // The counter is read before pasting because the pasted nodes are expected to take the next
    // three identifiers: the parent first as counter + 1, then its children in order.
    const std::int64_t counter = nodeUIDCounter();
    // Keeps listening, so deliver() below returns the events this paste raised.
    auto listener = listen();

    const auto pasted = paste(*document, board, {1000, 2000});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 3u);
    const Node& a = (*pasted)[0];
    EXPECT_EQ(uidsOf(*pasted), (std::vector<std::int64_t>{counter + 1, counter + 2, counter + 3}));
    EXPECT_FALSE(a.parentUID);
    // Links are rewritten to the new identifiers. The copy of A has no parent, even though A's
    // parent R still exists in this document.
    EXPECT_EQ(a.childrenUIDs, (std::vector<std::int64_t>{counter + 2, counter + 3}));
    EXPECT_EQ((*pasted)[1].parentUID, std::optional<std::int64_t>(counter + 1));
    EXPECT_EQ((*pasted)[2].parentUID, std::optional<std::int64_t>(counter + 1));

    // The first copied root on the location, the others at their offsets.
    EXPECT_EQ(a.center, (Point{1000, 2000}));
    // A1 was at (300, 200), 100 below A at (300, 100). With A placed on (1000, 2000), A1 lands at
    // (1000, 2100), and A2, 50 to the right of A, lands at (1050, 2000).
    EXPECT_EQ((*pasted)[1].center, (Point{1000, 2100}));
    EXPECT_EQ((*pasted)[2].center, (Point{1050, 2000}));

    // Same document: everything else as copied, styles included.
    const Node original = *document->project().graph.node(2);
    EXPECT_EQ(a.style, original.style);
    EXPECT_EQ(a.shape, NodeShape::cloud);
    EXPECT_EQ(a.title, "n2");
    EXPECT_EQ(a.note, "a note");
    EXPECT_EQ(a.url, "https://example.org/a");
    EXPECT_EQ(a.size, original.size);

    // Five filled nodes plus the three pasted.
    EXPECT_EQ(document->project().graph.count(), 8u);
    // Only the pasted root ends up selected, not its children.
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{counter + 1});
    const auto events = deliver();
    EXPECT_NE(std::find(events.begin(), events.end(), "selection"), events.end());
    // The source is untouched.
    EXPECT_EQ(document->project().graph.node(2)->childrenUIDs, (std::vector<std::int64_t>{3, 4}));

    // Again: another set of identifiers, links kept inside it.
    const auto again = paste(*document, board, {0, 0});
    ASSERT_TRUE(again);
    EXPECT_EQ(uidsOf(*again), (std::vector<std::int64_t>{counter + 4, counter + 5, counter + 6}));
    EXPECT_EQ((*again)[0].childrenUIDs, (std::vector<std::int64_t>{counter + 5, counter + 6}));
    // Eight plus three more: a second paste of the same board creates new nodes again.
    EXPECT_EQ(document->project().graph.count(), 11u);
}

TEST_F(ClipboardPaste, IntoAnotherDocumentTakesItsStylesUnlessKept)
{
    fill(*document);
    Pasteboard board;
    ASSERT_TRUE(DocumentClipboard(*document).copyNodesToPasteBoard({*document->project().graph.node(2)}, board));

    // The fresh document holds only what is pasted into it, so its count is just the three copies.
    VQDocument other;
    const auto pasted = paste(other, board, {10, 20});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 3u);
    EXPECT_EQ(other.project().graph.count(), 3u);
    for (const Node& node : *pasted) {
        // Restyled for its level in the target document, and sized afresh.
        EXPECT_EQ(node.style, other.project().styledNode(node).style) << node.title;
        EXPECT_EQ(node.size, autosizeNode(node).size) << node.title;
    }
    // A's red fill does not survive into the other document's styling.
    EXPECT_NE((*pasted)[0].style, document->project().graph.node(2)->style);
    EXPECT_EQ((*pasted)[0].title, "n2");
    EXPECT_EQ((*pasted)[0].center, (Point{10, 20}));

    // With the original style kept: as copied.
    VQDocument keeping;
    // With keep set to true, style and size stay as they were in the source document.
    const auto kept = paste(keeping, board, {10, 20}, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)[0].style, document->project().graph.node(2)->style);
    EXPECT_EQ((*kept)[0].size, document->project().graph.node(2)->size);
}

TEST_F(ClipboardPaste, ANodeListThatCannotBeReadFallsThroughToTheText)
{
    // The node-list type holds bytes the node reader cannot parse. The string on the same board is
    // what gets pasted instead.
    Pasteboard board;
    board.setData(Bytes{'x', 'y'}, "io.kelvarn.velquine.pb.nodes.plist");
    board.setString("Outline", Pasteboard::stringType);
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 1u);
    EXPECT_EQ((*pasted)[0].title, "Outline");
    // The failed node read is logged under the node-paste function's name.
    EXPECT_TRUE(logHas(log, "pasteNodesFromPasteBoard(pasteLocation:keepOriginalStyle:pasteBoard:)", ""));
}

TEST_F(ClipboardPaste, NothingPasteableFails)
{
    fill(*document);
    // A snapshot, used below to show that the failed pastes changed nothing.
    const VQProject before = document->project();
    Pasteboard board;
    // An empty pasteboard is neither pasteable nor pasted: the paste returns no nodes, and the
    // helper cancels its session.
    EXPECT_FALSE(DocumentClipboard(*document).canPaste(board));
    EXPECT_FALSE(paste(*document, board, {0, 0}));

    // A node style alone is no map content.
    ASSERT_TRUE(DocumentClipboard(*document).copyNodeStyleToPasteBoard(NodeStyle(), NodeShape::rect, board));
    EXPECT_FALSE(DocumentClipboard(*document).canPaste(board));
    EXPECT_FALSE(paste(*document, board, {0, 0}));
    EXPECT_TRUE(sameProject(document->project(), before));
}

TEST_F(ClipboardPaste, OutsideASessionWarnsAndPastes)
{
    Pasteboard board;
    board.setString("Alone", Pasteboard::stringType);
    // Called directly, with no editing session begun. The paste still returns nodes, and the
    // warning below is logged.
    const auto pasted = DocumentClipboard(*document).pasteFromPasteBoard({0, 0}, false, board);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(logHas(log, "pasteFromPasteBoard(pasteLocation:keepOriginalStyle:)",
                       outsideSessionWarning("pasteFromPasteBoard(pasteLocation:keepOriginalStyle:)")));
}

// ---- Into the selection ----

TEST_F(ClipboardPaste, ALinkGoesIntoTheSelectionAndKeepsTheTitles)
{
    fill(*document);
    // 77 names no node in the map. The paste below returns only 3 and 4, so selected identifiers
    // that name no node are skipped.
    document->projectForLoading().selectedNodeUIDs = {3, 4, 77};
    Pasteboard board;
    // The link is offered both as a URL and as its string. With a selection, the URL is set on the
    // nodes and the string does not replace their titles.
    board.setString("https://example.org/new", Pasteboard::urlType);
    board.setString("https://example.org/new", Pasteboard::stringType);

    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    EXPECT_EQ(uidsOf(*pasted), (std::vector<std::int64_t>{3, 4}));
    for (std::int64_t uid : {3, 4}) {
        const Node node = *document->project().graph.node(uid);
        EXPECT_EQ(node.url, "https://example.org/new");
        EXPECT_EQ(node.title, "n" + std::to_string(uid));
    }
    // After the paste the selection narrows to its first existing node, 3.
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{3});
    // No nodes were created, so the count is still the five from fill.
    EXPECT_EQ(document->project().graph.count(), 5u);

    // A link alone does not fail.
    board.clearContents();
    // URL type only, with no string, and the selection is now the lone root L.
    board.setString("https://example.org/alone", Pasteboard::urlType);
    document->projectForLoading().selectedNodeUIDs = {9};
    const auto alone = paste(*document, board, {0, 0});
    ASSERT_TRUE(alone);
    EXPECT_EQ(uidsOf(*alone), std::vector<std::int64_t>{9});
    EXPECT_EQ(document->project().graph.node(9)->url, "https://example.org/alone");
    EXPECT_EQ(document->project().graph.node(9)->title, "n9");
    // The committed session's label becomes the undo action's name.
    EXPECT_EQ(document->undoManager()->undoActionName(), "Paste");
}

TEST_F(ClipboardPaste, ALinkWithNothingSelectedPastesTheTextThatComesWithIt)
{
    fill(*document);
    Pasteboard board;
    // With nothing selected, the URL has no node to go into. The string offered with it becomes a
    // new node's title, and the URL is not attached to that node.
    board.setString("https://example.org/x", Pasteboard::urlType);
    board.setString("Link text", Pasteboard::stringType);
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 1u);
    EXPECT_EQ((*pasted)[0].title, "Link text");
    EXPECT_EQ((*pasted)[0].url, "");
    // A link alone with nothing selected has nothing to go into.
    document->projectForLoading().selectedNodeUIDs.clear();
    board.clearContents();
    board.setString("https://example.org/x", Pasteboard::urlType);
    // A URL alone with nothing selected makes the paste fail.
    EXPECT_FALSE(paste(*document, board, {0, 0}));
}

TEST_F(ClipboardPaste, TextReplacesTheTitlesOfTheSelection)
{
    fill(*document);
    // Selected in the order 4, 3. The returned nodes follow that order, and the selection narrows
    // to 4, the first of them, not the lower identifier.
    document->projectForLoading().selectedNodeUIDs = {4, 3};
    Pasteboard board;
    board.setString("New title", Pasteboard::stringType);
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    EXPECT_EQ(uidsOf(*pasted), (std::vector<std::int64_t>{4, 3}));
    for (const Node& node : *pasted) {
        EXPECT_EQ(node.title, "New title");
        // Each retitled node is resized to fit its new title and gets a modification time.
        EXPECT_EQ(node.size, autosizeNode(node).size);
        EXPECT_GT(node.modifiedTimestamp, 0.0);
    }
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{4});
    EXPECT_EQ(document->project().graph.count(), 5u);
}

TEST_F(ClipboardPaste, RichTextReplacesTheTitlesWithItsCharacters)
{
    fill(*document);
    document->projectForLoading().selectedNodeUIDs = {9};
    Pasteboard board;
    // Only the characters of the RTF reach the title; the bold group and the control words leave
    // nothing behind.
    board.setString("{\\rtf1\\ansi {\\b Bold} words}", Pasteboard::rtfType);
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    EXPECT_EQ((*pasted)[0].title, "Bold words");

    // Not RTF at all: the paste fails and the title stays.
    board.clearContents();
    // The rich-text type here holds text that is not RTF. The paste fails, and node 9 keeps the
    // title from the paste above.
    board.setString("plain words", Pasteboard::rtfType);
    EXPECT_FALSE(paste(*document, board, {0, 0}));
    EXPECT_EQ(document->project().graph.node(9)->title, "Bold words");
}

TEST_F(ClipboardPaste, AnImageGoesIntoEachSelectedNode)
{
    fill(*document);
    document->projectForLoading().selectedNodeUIDs = {3, 4};
    Pasteboard board;
    // A PNG pasted with a selection goes into each selected node. No node is created, so the count
    // stays five.
    board.setData(pngData(40, 20), Pasteboard::pngType);
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 2u);
    // PNG data states its resolution, which sets the size in points.
    const Size points = Image::fromData(pngData(40, 20))->size();
    for (const Node& node : *pasted) {
        ASSERT_TRUE(node.image()) << node.title;
        EXPECT_EQ(node.image()->size(), points);
        // Each node is resized for its picture.
        EXPECT_EQ(node.size, autosizeNode(node).size);
    }
    EXPECT_EQ(document->project().graph.count(), 5u);

    // Bytes that are no image: the paste fails.
    board.clearContents();
    // The PNG type here holds bytes that decode as no image.
    board.setData(Bytes{1, 2, 3}, Pasteboard::pngType);
    EXPECT_FALSE(paste(*document, board, {0, 0}));
}

TEST_F(ClipboardPaste, OutlinesAreNotPastedIntoASelection)
{
    fill(*document);
    // Even with a node selected, OPML is not applied to the selection, and nothing is added.
    document->projectForLoading().selectedNodeUIDs = {9};
    Pasteboard board;
    board.setString("<opml version=\"1.0\"><body><outline text=\"X\"/></body></opml>", "org.opml.opml");
    EXPECT_FALSE(paste(*document, board, {0, 0}));
    EXPECT_EQ(document->project().graph.count(), 5u);
}

// ---- New nodes ----

TEST_F(ClipboardPaste, AnImageAloneBecomesANodeTitledImage)
{
    // In a fresh document with nothing selected, the image becomes a new root at the paste
    // location.
    Pasteboard board;
    board.setData(pngData(30, 60), Pasteboard::pngType);
    auto listener = listen();
    const auto pasted = paste(*document, board, {400, 300});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 1u);
    const Node& node = (*pasted)[0];
    EXPECT_EQ(node.title, "Image");
    EXPECT_FALSE(node.parentUID);
    EXPECT_EQ(node.center, (Point{400, 300}));
    ASSERT_TRUE(node.image());
    EXPECT_EQ(node.image()->size(), Image::fromData(pngData(30, 60))->size());
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{node.uid});
    const auto events = deliver();
    // Among the delivered events is an add event naming the new node's identifier.
    EXPECT_NE(std::find(events.begin(), events.end(), listEvent("add", {node.uid})), events.end());

    // Offered with a string, the image node takes it as its title.
    document->projectForLoading().selectedNodeUIDs.clear();
    Pasteboard titled;
    titled.setData(pngData(30, 60), Pasteboard::pngType);
    titled.setString("Holiday", Pasteboard::stringType);
    const auto named = paste(*document, titled, {0, 0});
    ASSERT_TRUE(named);
    EXPECT_EQ((*named)[0].title, "Holiday");
    ASSERT_TRUE((*named)[0].image());

    // A TIFF is read when there is no PNG.
    document->projectForLoading().selectedNodeUIDs.clear();
    Pasteboard tiff;
    // TIFF bytes made from an 8 × 8 PNG. There is no PNG on this board, so the TIFF is read.
    tiff.setData(*Image::fromData(pngData(8, 8))->tiffData(), Pasteboard::tiffType);
    const auto fromTiff = paste(*document, tiff, {0, 0});
    ASSERT_TRUE(fromTiff);
    EXPECT_EQ((*fromTiff)[0].title, "Image");
    EXPECT_EQ((*fromTiff)[0].image()->size(), Image::fromData(pngData(8, 8))->size());
}

TEST_F(ClipboardPaste, PlainTextBecomesTreesAroundTheLocation)
{
    fill(*document);
    Pasteboard board;
    // Tab indentation nests: One.1 and One.2 become children of One, while Two and Three are roots
    // of their own. That makes 5 nodes in 3 trees.
    board.setString("One\n\tOne.1\n\tOne.2\nTwo\nThree\n", Pasteboard::stringType);
    auto listener = listen();
    const auto pasted = paste(*document, board, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 5u);
    // The trees as stored: One { One.1, One.2 }, Two, Three, each created anew.
    std::vector<Node> roots;
    for (const Node& node : *pasted) {
        // Every pasted identifier is above 9, the largest in the filled map.
        EXPECT_GT(node.uid, 9);
        if (!node.parentUID)
            roots.push_back(node);
    }
    ASSERT_EQ(roots.size(), 3u);
    const Node one = roots[0];
    EXPECT_EQ(one.title, "One");
    EXPECT_EQ(roots[1].title, "Two");
    EXPECT_EQ(roots[2].title, "Three");
    const std::vector<Node> children = document->project().graph.nodes(one.childrenUIDs);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].title, "One.1");
    EXPECT_EQ(children[1].title, "One.2");
    // The first returned node is the first tree's root.
    EXPECT_EQ((*pasted)[0].uid, one.uid);
    // Styled for this document's levels.
    EXPECT_EQ(one.style, document->project().styledNode(one).style);
    EXPECT_EQ(children[1].style, document->project().styledNode(children[1]).style);
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{one.uid});
    // Five filled nodes plus five pasted.
    EXPECT_EQ(document->project().graph.count(), 10u);
    // Three trees apart from one another; Two and Three, as high as each other, read in their order.
    FramesByTree frames = framesByTree(document->project().graph);
    // Drops the trees of the filled map, leaving only the three pasted trees.
    std::erase_if(frames, [&](const auto& tree) {
        return std::none_of(roots.begin(), roots.end(), [&](const Node& root) { return root.uid == tree.first; });
    });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(firstOverlap(frames), "");
    const Node two = *document->project().graph.node(roots[1].uid);
    const Node three = *document->project().graph.node(roots[2].uid);
    // Reading order: Two lies above Three, or at the same height and to its left.
    EXPECT_TRUE(two.center.y < three.center.y || (two.center.y == three.center.y && two.center.x < three.center.x));
    const auto events = deliver();
    EXPECT_NE(std::find(events.begin(), events.end(), "selection"), events.end());
}

TEST_F(ClipboardPaste, OpmlTextIsImportedAsOpml)
{
    const std::string opml = "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head><title>T</title></head><body>"
                             "<outline text=\"Top\" _note=\"first\"><outline text=\"Inner\"/></outline>"
                             "</body></opml>";
    // The same OPML is pasted under the OPML type and under the plain string type, each time into
    // a fresh document. Both are imported as OPML, giving Top and its child Inner.
    for (const std::string& type : {std::string("org.opml.opml"), Pasteboard::stringType}) {
        VQDocument doc;
        Pasteboard board;
        board.setString(opml, type);
        const auto pasted = paste(doc, board, {0, 0});
        ASSERT_TRUE(pasted) << type;
        ASSERT_EQ(pasted->size(), 2u) << type;
        const auto top = std::find_if(pasted->begin(), pasted->end(), [](const Node& n) { return !n.parentUID; });
        ASSERT_NE(top, pasted->end());
        EXPECT_EQ(top->title, "Top");
        // The importer's note line of the other attribute.
        EXPECT_NE(top->note.str().find("Note: first"), std::string::npos) << top->note;
        const std::vector<Node> inner = doc.project().graph.nodes(top->childrenUIDs);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0].title, "Inner");
        // Only the two outline nodes exist; the OPML head and its title make no node.
        EXPECT_EQ(doc.project().graph.count(), 2u);
    }
}

TEST_F(ClipboardPaste, TextThatIsNotUtf8Fails)
{
    Pasteboard board;
    // The byte 0xff never occurs in UTF-8, so these bytes are not decodable text. The paste fails,
    // and the empty document stays empty.
    board.setData(Bytes{'a', 0xff, 'b'}, Pasteboard::stringType);
    EXPECT_FALSE(paste(*document, board, {0, 0}));
    EXPECT_TRUE(document->project().graph.isEmpty());
}

// A pasted picture the reader refuses is named for the user with the reason: an image into the selection, and the
// picture of a pasted node, which keeps its bytes.
TEST_F(ClipboardPaste, PicturesTheReaderRefusesAreToldWithTheReason)
{
    fill(*document);
    document->projectForLoading().selectedNodeUIDs = {3};
    Pasteboard board;
    board.setData(Bytes{'n', 'o', 't', 'e', 's'}, Pasteboard::pngType);
    // One clipboard object is kept across both pastes because the refusal messages are read from
    // it afterwards. The paste helper would build a new one each time.
    DocumentClipboard clipboard(*document);
    // The session is begun by hand for the same reason.
    document->beginEditingSession("Paste");
    EXPECT_FALSE(clipboard.pasteFromPasteBoard({0, 0}, false, board));
    document->cancelEditingSession();
    // Pasted into the selected node 3, the unreadable PNG makes the paste fail and leaves a
    // refusal reason on the clipboard.
    EXPECT_EQ(clipboard.pictureRefusal(), "It is not a picture Velquine can read.");

    // A node whose picture bytes were never read as a picture.
    Node pictured = makeNode(20, std::nullopt, {}, {0, 0});
    pictured.title = "Holiday";
    pictured.setUnreadPicture(Bytes{'n', 'o', 't', 'e', 's'});
    board.clearContents();
    // Encoded as a node list under the document's own node-list pasteboard type.
    board.setData(Node::encodePropertyList({pictured}),
                  VQDocumentPasteboard::pasteboardType(VQDocumentPasteboard::Type::nodesPlist));
    document->beginEditingSession("Paste");
    const auto pasted = clipboard.pasteFromPasteBoard({0, 0}, false, board);
    document->commitEditingSession();
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 1u);
    // The node is pasted with its picture bytes kept, although they cannot be shown.
    ASSERT_TRUE(pasted->front().keptPictureBytes());
    // The earlier refusal is gone after this paste. The unshown picture is reported by the node's
    // title through picturesNotShown instead.
    EXPECT_TRUE(clipboard.pictureRefusal().empty());
    EXPECT_EQ(clipboard.picturesNotShown(),
              "The picture of \u201cHoliday\u201d is not shown: It is not a picture Velquine can read. It stays in the "
              "map as it came, and is saved with it.");
}
