// Cut, duplicate, the style clipboard of a document, and the insertion of detached node trees.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "support/OutlineSamples.h"
#include "document/DocumentInsertion.h"
#include "document/VQDocument.h"
#include "document/DocumentClipboard.h"
#include "model/graph/NodeUID.h"
#include "platform/Pasteboard.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

class ClipboardEdit : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base setup runs before the two defaults are set to false. Every test below asserts
        // exact centres and exact pasteboard contents with collision detection and rich-text
        // copying turned off.
        DocumentTest::SetUp();
        settings.defaults().set("isCollisionDetectionEnabled", false);
        settings.defaults().set("copyRichTextToPasteboard", false);
    }

    // R(1) { A(2) { A1(3), A2(4) }, B(5) }.
    void fill()
    {
        // Fixed tree R(1){A(2){A1(3), A2(4)}, B(5)}. Only A has a size and a fill colour, which
        // lets the duplicate test work out the copy's offset from A's 100 x 40 frame and check
        // that its style is kept.
        Node r = makeNode(1, std::nullopt, {2, 5}, {0, 0});
        Node a = makeNode(2, 1, {3, 4}, {200, 300});
        a.size = {100, 40};
        a.style.fillColor = Color::orange();
        Node a1 = makeNode(3, 2, {}, {400, 280});
        Node a2 = makeNode(4, 2, {}, {400, 320});
        Node b = makeNode(5, 1, {}, {200, -300});
        // The nodes are stored through projectForLoading outside an editing session. The cut test
        // checks that no undo step is recorded for this, since one undo leaves nothing to undo.
        document->projectForLoading().graph.storeNodes({r, a, a1, a2, b});
    }

    // A detached source node.
    static Node source(std::int64_t uid, std::optional<std::int64_t> parent, std::vector<std::int64_t> children,
                       std::string title)
    {
        // The node is built without a centre and may list a parent or children that are absent
        // from the input. This lets the insertion tests feed broken or looping lists.
        Node node = makeNode(uid, parent, std::move(children));
        node.title = std::move(title);
        return node;
    }

    std::vector<std::string> titlesOf(const std::vector<Node>& nodes) const
    {
        // Titles are turned into std::string through str(), so whole lists can be compared in one
        // assertion.
        std::vector<std::string> titles;
        for (const Node& node : nodes)
            titles.push_back(node.title.str());
        return titles;
    }
};

} // namespace

// ---- Cut ----

TEST_F(ClipboardEdit, CutIsACopyAndARemovalInOneUndoStep)
{
    fill();
    const VQProject before = document->project();
    Pasteboard board;
    // The cut runs inside a named session, so the copy and the removal become a single undo step
    // that carries that name.
    document->beginEditingSession("Cut Nodes");
    // A node with one of its descendants: the subtree goes once.
    ASSERT_TRUE(DocumentClipboard(*document).cutNodesToPasteBoard(
        {*document->project().graph.node(2), *document->project().graph.node(4)}, board));
    document->commitEditingSession();

    // Node 4 is already in A's subtree, so removing A takes 2, 3 and 4 once each. This leaves 5 -
    // 3 = 2 nodes, and R's child list shrinks from {2, 5} to {5}.
    EXPECT_EQ(document->project().graph.count(), 2u);
    EXPECT_FALSE(document->project().graph.contains(2));
    EXPECT_FALSE(document->project().graph.contains(3));
    EXPECT_FALSE(document->project().graph.contains(4));
    EXPECT_EQ(document->project().graph.node(1)->childrenUIDs, std::vector<std::int64_t>{5});

    // The board lists the subtree in order with its top node detached. The plain-text form puts
    // each descendant on its own line, indented one tab per level below the top.
    const std::vector<Node> onBoard = Node::decodePropertyList(*board.data("io.kelvarn.velquine.pb.nodes.plist"));
    EXPECT_EQ(uidsOf(onBoard), (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_FALSE(onBoard[0].parentUID);
    EXPECT_EQ(board.string(Pasteboard::stringType), "n2\n\tn3\n\tn4");

    ASSERT_TRUE(document->undoManager()->canUndo());
    EXPECT_EQ(document->undoManager()->undoActionName(), "Cut Nodes");
    // A single undo brings back the whole project, and afterwards nothing is left to undo.
    ASSERT_TRUE(document->undoManager()->undo());
    EXPECT_TRUE(sameProject(document->project(), before));
    EXPECT_FALSE(document->undoManager()->canUndo());

    // Pasting it back: the subtree under fresh identifiers at the paste point.
    ASSERT_TRUE(DocumentClipboard(*document).cutNodesToPasteBoard({*document->project().graph.node(2)}, board));
    document->beginEditingSession("Paste");
    // The pasted top node is centred on the paste point. It also gets an identifier above 5, the
    // largest one that fill() used, so it cannot clash with an existing node.
    const auto pasted = DocumentClipboard(*document).pasteFromPasteBoard({-100, -100}, false, board);
    document->commitEditingSession();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(titlesOf(*pasted), (std::vector<std::string>{"n2", "n3", "n4"}));
    EXPECT_EQ((*pasted)[0].center, (Point{-100, -100}));
    EXPECT_GT((*pasted)[0].uid, 5);
}

TEST_F(ClipboardEdit, CutOfNothingRemovesNothing)
{
    fill();
    Pasteboard board;
    board.setString("kept", Pasteboard::stringType);
    document->beginEditingSession("Cut Nodes");
    // With an empty node list the call returns false and writes nothing to the board, so the
    // earlier string survives. The session is cancelled because there is nothing to record.
    EXPECT_FALSE(DocumentClipboard(*document).cutNodesToPasteBoard({}, board));
    document->cancelEditingSession();
    EXPECT_EQ(document->project().graph.count(), 5u);
    EXPECT_EQ(board.string(Pasteboard::stringType), "kept");

    // Outside a session: the warning, and the cut still happens.
    EXPECT_TRUE(DocumentClipboard(*document).cutNodesToPasteBoard({*document->project().graph.node(5)}, board));
    // Outside a session the cut logs a warning named after the method, but it still removes node
    // 5.
    EXPECT_TRUE(logHas(log, "cutNodesToPasteBoard(nodes:)", outsideSessionWarning("cutNodesToPasteBoard(nodes:)")));
    EXPECT_FALSE(document->project().graph.contains(5));
}

// ---- Duplicate ----

TEST_F(ClipboardEdit, DuplicatePlacesTheCopyBelowAndSelectsIt)
{
    fill();
    Pasteboard general;
    general.setString("on the general board", Pasteboard::stringType);
    Pasteboard privateBoard;
    document->projectForLoading().selectedNodeUIDs = {2};
    // The identifier counter is read before duplicating, and the first copy takes the next value,
    // counter + 1.
    const std::int64_t counter = nodeUIDCounter();
    auto listener = listen();

    document->beginEditingSession("Duplicate Nodes");
    // A has two children, so three nodes are copied and the graph grows from 5 to 8.
    const auto copies = DocumentClipboard(*document).duplicateSelectedNodes(privateBoard);
    document->commitEditingSession();
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 3u);
    const Node& copy = (*copies)[0];
    EXPECT_EQ(copy.uid, counter + 1);
    // Half a node right and a node height plus 20 below (100 x 40 at (200, 300)).
    EXPECT_EQ(copy.center, (Point{250, 360}));
    EXPECT_EQ((*copies)[1].center, (Point{450, 340}));
    EXPECT_EQ(copy.style, document->project().graph.node(2)->style);
    EXPECT_EQ(copy.title, "n2");
    // The copy is a new top node with no parent. Only that top copy becomes the selection, and
    // exactly one selection event is sent.
    EXPECT_FALSE(copy.parentUID);
    EXPECT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{copy.uid});
    EXPECT_EQ(document->project().graph.count(), 8u);
    const auto events = deliver();
    EXPECT_EQ(std::count(events.begin(), events.end(), "selection"), 1);
    EXPECT_EQ(document->undoManager()->undoActionName(), "Duplicate Nodes");

    // The copy went through the private board; the general one still pastes what it held.
    EXPECT_TRUE(privateBoard.availableType({"io.kelvarn.velquine.pb.nodes.plist"}));
    document->projectForLoading().selectedNodeUIDs.clear();
    document->beginEditingSession("Paste");
    // The duplicate used the private board passed in, so the general board still pastes its string
    // as a single node titled with it.
    const auto pasted = DocumentClipboard(*document).pasteFromPasteBoard({0, 0}, false, general);
    document->commitEditingSession();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(titlesOf(*pasted), std::vector<std::string>{"on the general board"});
}

TEST_F(ClipboardEdit, DuplicateKeepsStylesThroughTheNamedBoard)
{
    fill();
    // Identifier 77 is not in the graph, so only node 5 is copied. With no board argument the copy
    // goes through the board named below.
    document->projectForLoading().selectedNodeUIDs = {5, 77};
    document->beginEditingSession("Duplicate Nodes");
    const auto copies = DocumentClipboard(*document).duplicateSelectedNodes();
    document->commitEditingSession();
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 1u);
    EXPECT_EQ((*copies)[0].style, document->project().graph.node(5)->style);
    // The named board holds the copied node, marked as this document's.
    Pasteboard& named = Pasteboard::withName("io.kelvarn.velquine.nodeDuplicatorBoard");
    // The named board records the source document's unique handle next to the copied node.
    EXPECT_EQ(named.string("io.kelvarn.velquine.sourceDocument"), document->uniqueHandle());

    // Nothing selected: nothing to duplicate.
    document->projectForLoading().selectedNodeUIDs = {77};
    document->beginEditingSession("Duplicate Nodes");
    // Only an absent identifier is selected, so the call returns nothing. The count stays at 6,
    // which is the five original nodes plus the one earlier copy.
    EXPECT_FALSE(DocumentClipboard(*document).duplicateSelectedNodes());
    document->cancelEditingSession();
    EXPECT_EQ(document->project().graph.count(), 6u);
}

// ---- Styles and shapes ----

TEST_F(ClipboardEdit, NodeStyleAndShapeTravelBetweenDocuments)
{
    fill();
    const Node a = *document->project().graph.node(2);
    Pasteboard board;
    board.setString("earlier", Pasteboard::stringType);
    const VQProject before = document->project();
    // After the copy the board lists exactly the style type and then the shape type. The earlier
    // plain string no longer appears among its types.
    ASSERT_TRUE(DocumentClipboard(*document).copyNodeStyleToPasteBoard(a.style, NodeShape::ellipse, board));
    EXPECT_EQ(board.types(), (std::vector<std::string>{"io.kelvarn.velquine.pb.node_style",
                                                       "io.kelvarn.velquine.pb.node_shape"}));
    // Copying changes nothing and records nothing.
    EXPECT_TRUE(sameProject(document->project(), before));
    EXPECT_FALSE(document->undoManager()->canUndo());

    VQDocument other;
    // A second document reads back the same style and shape, so reading does not depend on which
    // document wrote the board.
    EXPECT_EQ(DocumentClipboard(other).getNodeStyleFromPasteBoard(board), a.style);
    EXPECT_EQ(DocumentClipboard(other).getNodeShapeFromPasteBoard(board), NodeShape::ellipse);
    EXPECT_EQ(DocumentClipboard(*document).getNodeShapeFromPasteBoard(board), NodeShape::ellipse);

    Pasteboard text;
    text.setString("text only", Pasteboard::stringType);
    // A board holding only text gives an empty result for both the style and the shape.
    EXPECT_FALSE(DocumentClipboard(other).getNodeStyleFromPasteBoard(text));
    EXPECT_FALSE(DocumentClipboard(other).getNodeShapeFromPasteBoard(text));
    // Unlike a cut outside a session, copying and reading styles write nothing to the log.
    EXPECT_TRUE(log.lines().empty());
}

// ---- Inserting node trees ----

TEST_F(ClipboardEdit, InsertingNothingCreatesNothing)
{
    // An empty input returns an empty list and leaves the graph empty.
    EXPECT_TRUE(DocumentInsertion(*document).insertNodes({}, {10, 10}).empty());
    EXPECT_TRUE(document->project().graph.isEmpty());
}

TEST_F(ClipboardEdit, InsertionKeepsTitlesAndNotesAndFollowsTheListOrder)
{
    // Root 100 lists its children as 103, 102, 999 (absent); the list holds 102 before 103.
    Node root = source(100, std::nullopt, {103, 102, 999}, "Root");
    root.note = "root note";
    root.url = "https://example.org";
    root.style.fillColor = Color::magenta();
    root.size = {500, 500};
    const std::vector<Node> input{root, source(102, 100, {}, "Second in list"), source(103, 100, {}, "Third in list")};

    document->beginEditingSession("Import");
    const auto inserted = DocumentInsertion(*document).insertNodes(input, {0, 0});
    document->commitEditingSession();
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(document->project().graph.count(), 3u);
    const auto top = std::find_if(inserted.begin(), inserted.end(), [](const Node& n) { return !n.parentUID; });
    ASSERT_NE(top, inserted.end());
    // Title and note are carried over. The url and size are not, the style matches the project's
    // styled form of the node, and the identifier is new.
    EXPECT_EQ(top->title, "Root");
    EXPECT_EQ(top->note, "root note");
    EXPECT_EQ(top->url, "");
    EXPECT_NE(top->size, (Size{500, 500}));
    EXPECT_EQ(top->style, document->project().styledNode(*top).style);
    EXPECT_NE(top->uid, 100);
    EXPECT_EQ(titlesOf(document->project().graph.nodes(top->childrenUIDs)),
              (std::vector<std::string>{"Second in list", "Third in list"}));
}

TEST_F(ClipboardEdit, InsertionOfALoopingListEnds)
{
    // A lists B, B lists A and itself: each source node is created once.
    const std::vector<Node> input{source(1, std::nullopt, {2}, "A"), source(2, 1, {1, 2}, "B")};
    document->beginEditingSession("Import");
    const auto inserted = DocumentInsertion(*document).insertNodes(input, {0, 0});
    document->commitEditingSession();
    EXPECT_EQ(inserted.size(), 2u);
    EXPECT_EQ(document->project().graph.count(), 2u);

    // The same through one tree, and a source listed twice as a root.
    VQDocument other;
    other.beginEditingSession("Import");
    // Starting a single tree from A with no parent gives the same two nodes.
    const auto tree = DocumentInsertion(other).insertNodeTree(input[0], std::nullopt, input);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->title, "A");
    EXPECT_EQ(other.project().graph.count(), 2u);
    // A source listed twice as a root with the same identifier is inserted once, which brings the
    // count to 3.
    const auto twice = DocumentInsertion(other).insertNodes(
        {source(7, std::nullopt, {}, "Once"), source(7, std::nullopt, {}, "Once")}, {0, 0});
    EXPECT_EQ(twice.size(), 1u);
    other.commitEditingSession();
    EXPECT_EQ(other.project().graph.count(), 3u);
}

TEST_F(ClipboardEdit, InsertedTreesArePackedInRowsCentredOnThePoint)
{
    // Five single-node trees of one height and different widths.
    std::vector<Node> input;
    const std::vector<std::string> titles{"a", "a much longer title", "mid title", "b", "the last one"};
    for (std::size_t i = 0; i < titles.size(); ++i)
        input.push_back(source(static_cast<std::int64_t>(i + 1), std::nullopt, {}, titles[i]));
    const Point at{1000, -500};
    document->beginEditingSession("Import");
    const auto inserted = DocumentInsertion(*document).insertNodes(input, at);
    document->commitEditingSession();
    ASSERT_EQ(inserted.size(), 5u);
    EXPECT_EQ(titlesOf(inserted), titles);

    // The frames are grouped per tree; no two trees overlap, and their combined bounds are at most
    // 2.5 times the sum of the tree areas.
    const FramesByTree frames = framesByTree(document->project().graph);
    EXPECT_EQ(firstOverlap(frames), "");
    EXPECT_LE(areaOverTreeAreas(frames), 2.5);
    // The packing is centred on the point, in more than one row, and read row by row in the list's order.
    const Rect bounds = document->project().graph.boundingRect();
    // The bounds are centred on (1000, -500). The order check then requires each tree to sit
    // either lower than the one before or on the same row further right.
    EXPECT_DOUBLE_EQ(bounds.midX(), at.x);
    EXPECT_DOUBLE_EQ(bounds.midY(), at.y);
    EXPECT_LT(inserted.front().center.y, inserted.back().center.y);
    for (std::size_t k = 1; k < inserted.size(); ++k) {
        const Node& before = inserted[k - 1];
        const Node& node = inserted[k];
        EXPECT_TRUE(node.center.y > before.center.y || (node.center.y == before.center.y && node.center.x > before.center.x))
            << k;
    }
}

TEST_F(ClipboardEdit, FourEqualTreesMakeTwoRowsOfTwo)
{
    std::vector<Node> four;
    for (int i = 1; i <= 4; ++i)
        four.push_back(source(i, std::nullopt, {}, "same"));
    document->beginEditingSession("Import");
    // Four equal trees form a 2 x 2 grid centred on (0, 0), so the columns and rows mirror each
    // other: x0 = -x1 and y0 = -y2.
    const auto inserted = DocumentInsertion(*document).insertNodes(four, {0, 0});
    document->commitEditingSession();
    ASSERT_EQ(inserted.size(), 4u);
    EXPECT_EQ(inserted[0].center.y, inserted[1].center.y);
    EXPECT_EQ(inserted[2].center.y, inserted[3].center.y);
    EXPECT_LT(inserted[0].center.y, inserted[2].center.y);
    EXPECT_EQ(inserted[0].center.x, inserted[2].center.x);
    EXPECT_EQ(inserted[1].center.x, inserted[3].center.x);
    EXPECT_LT(inserted[0].center.x, inserted[1].center.x);
    EXPECT_DOUBLE_EQ(inserted[0].center.x, -inserted[1].center.x);
    EXPECT_DOUBLE_EQ(inserted[0].center.y, -inserted[2].center.y);
}

TEST_F(ClipboardEdit, ManualVerticalBaseOptionsLayOutHorizontally)
{
    // The base options are vertical, ascending and manual. In that case the child is placed to the
    // right of the root's right edge, level with the root.
    document->projectForLoading().baseLayoutOptions.layoutType = LayoutOptions::LayoutType::vertical;
    document->projectForLoading().baseLayoutOptions.layoutDirection = LayoutOptions::LayoutDirection::ascending;
    document->projectForLoading().baseLayoutOptions.isManual = true;
    const std::vector<Node> input{source(1, std::nullopt, {2}, "Root"), source(2, 1, {}, "Child")};
    document->beginEditingSession("Import");
    const auto inserted = DocumentInsertion(*document).insertNodes(input, {0, 0});
    document->commitEditingSession();
    const auto root = document->project().graph.node(inserted[0].uid);
    ASSERT_TRUE(root);
    const auto child = document->project().graph.node(root->childrenUIDs.at(0));
    ASSERT_TRUE(child);
    EXPECT_GT(child->center.x, root->center.x + root->size.width / 2);
    EXPECT_DOUBLE_EQ(child->center.y, root->center.y);

    // Not manual: a vertical tree grows downwards.
    VQDocument vertical;
    // The second document copies the same options and changes only isManual. The child then sits
    // below the root's bottom edge, directly under it, which shows the flag alone changes the
    // direction.
    vertical.projectForLoading().baseLayoutOptions = document->project().baseLayoutOptions;
    vertical.projectForLoading().baseLayoutOptions.isManual = false;
    vertical.beginEditingSession("Import");
    const auto down = DocumentInsertion(vertical).insertNodes(input, {0, 0});
    vertical.commitEditingSession();
    const auto vRoot = vertical.project().graph.node(down[0].uid);
    const auto vChild = vertical.project().graph.node(vRoot->childrenUIDs.at(0));
    EXPECT_GT(vChild->center.y, vRoot->center.y + vRoot->size.height / 2);
    EXPECT_DOUBLE_EQ(vChild->center.x, vRoot->center.x);
}
