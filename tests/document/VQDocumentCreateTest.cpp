// Creating roots, children and parents: tree, styling, placement and who is told.

#include "DocumentTestSupport.h"

namespace velquine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds helpers that read nodes back from the document's graph and set the base layout options. The
// tests compare what a create call returned with what the graph actually stored.
class CreateTest : public DocumentTest {
protected:
    // Reads the node as the graph holds it now, not the value a create call returned. It assumes
    // the uid is stored. Tests pass this fresh value as the parent so its childrenUIDs include the
    // earlier children.
    Node stored(std::int64_t uid) const { return document->project().graph.node(uid).value(); }
    std::vector<std::int64_t> children(std::int64_t uid) const { return stored(uid).childrenUIDs; }
    // Writes straight into the project's base layout options, outside any session, so it must run
    // before the nodes it should place are created. Each test here calls it before
    // beginEditingSession.
    void setBase(LayoutOptions::LayoutType type, LayoutOptions::LayoutDirection direction, bool manual = false)
    {
        document->projectForLoading().baseLayoutOptions.layoutType = type;
        document->projectForLoading().baseLayoutOptions.layoutDirection = direction;
        document->projectForLoading().baseLayoutOptions.isManual = manual;
    }
};

// A root asked for at a centre another root already has moves down 72 points per taken centre:
// 100, then 172, then 244. Only an exact match counts, so 100.5 keeps its own centre. Only the two
// roots created with notify true post an "add"; the graph still counts all four.
TEST_F(CreateTest, RootLandsStepsOf72BelowTakenCentresOnly)
{
    auto listener = listen();
    document->beginEditingSession("New Root Node");
    const Node first = document->createRootNode("A", {100, 100}, true);
    EXPECT_EQ(first.center, (Point{100, 100}));
    const Node second = document->createRootNode("B", {100, 100}, true);
    EXPECT_EQ(second.center, (Point{100, 172}));
    const Node third = document->createRootNode("C", {100, 100}, false);
    EXPECT_EQ(third.center, (Point{100, 244}));
    const Node near = document->createRootNode("D", {100.5, 100}, false);
    EXPECT_EQ(near.center, (Point{100.5, 100}));

    const ProjectStyle::Values& v = document->project().projectStyle.current;
    EXPECT_FALSE(first.parentUID.has_value());
    EXPECT_EQ(first.style, v.rootNodeStyle);
    EXPECT_EQ(first.shape, v.rootNodeShape);
    EXPECT_EQ(first.title, "A");
    EXPECT_EQ(document->project().graph.count(), 4u);
    // Each "add" names only the node created by that call.
    EXPECT_THAT(deliver(), ElementsAre("begin", listEvent("add", {first.uid}),
                                       listEvent("add", {second.uid})));
    // The listener gets a node with no differing fields from the one createRootNode returned.
    EXPECT_TRUE(listener->added[0].differs(first) == false);
}

// With a centre given, affinity comes from the child's place relative to its parent. At x -300 the
// child is left of the parent. At y 0, level with the parent, it counts as below, while y -40
// counts as above. Children take the main node style and shape, not the root's.
TEST_F(CreateTest, ChildWithCentreGetsAffinitiesEqualCountingAsRightAndBelow)
{
    setBase(LayoutOptions::LayoutType::horizontal, LayoutOptions::LayoutDirection::balanced);
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto left = document->createChildNode(root, "L", Point{-300, 0}, false, false);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->horizontalAffinity, HorizontalAffinity::left);
    EXPECT_EQ(left->verticalAffinity, VerticalAffinity::below);
    EXPECT_EQ(left->center, (Point{-300, 0}));
    const auto above = document->createChildNode(stored(root.uid), "R", Point{300, -40}, false, false);
    EXPECT_EQ(above->horizontalAffinity, HorizontalAffinity::right);
    EXPECT_EQ(above->verticalAffinity, VerticalAffinity::above);
    EXPECT_EQ(above->parentUID, root.uid);
    EXPECT_EQ(above->style.font, document->project().projectStyle.current.mainNodeStyle.font);
    EXPECT_EQ(above->shape, document->project().projectStyle.current.mainNodeShape);
}

// In an automatic horizontal ascending tree, a child without a centre is appended after its
// siblings and placed by the layouter. Notify is off, so only the session's "begin" is posted.
TEST_F(CreateTest, ChildWithoutCentreInAutomaticTreeIsLastWhereTheLayouterPutsIt)
{
    setBase(LayoutOptions::LayoutType::horizontal, LayoutOptions::LayoutDirection::ascending);
    auto listener = listen();
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto a = document->createChildNode(root, "a", Point{300, 500}, false, false);
    const auto b = document->createChildNode(stored(root.uid), "b", std::nullopt, false, false);
    ASSERT_TRUE(b.has_value());
    // The child created with a centre does not change this order: b, created second, stays last.
    EXPECT_EQ(children(root.uid), (std::vector<std::int64_t>{a->uid, b->uid}));
    // One generation gap (60 points) right of the parent's frame.
    const Node parent = stored(root.uid);
    EXPECT_DOUBLE_EQ(b->center.x, parent.center.x + parent.size.width / 2 + 60.0 + b->size.width / 2);
    EXPECT_EQ(b->horizontalAffinity, HorizontalAffinity::right);
    // The returned centre is the one written to the graph, not a value computed before layout.
    EXPECT_EQ(stored(b->uid).center, b->center);
    EXPECT_THAT(deliver(), ElementsAre("begin")); // notify off
}

// In a vertical tree, a child given a centre is inserted among its siblings by position. Middle is
// created last but lands between left and right. A descending direction reverses the order.
TEST_F(CreateTest, ChildWithCentreIsOrderedAmongSiblingsByPosition)
{
    for (auto direction : {LayoutOptions::LayoutDirection::ascending, LayoutOptions::LayoutDirection::descending}) {
        // A fresh document for each direction, so the children from the previous pass do not stay
        // under a root.
        document = std::make_unique<VQDocument>();
        setBase(LayoutOptions::LayoutType::vertical, direction);
        document->beginEditingSession("New Child Node");
        const Node root = document->createRootNode("Root", {0, 0}, false);
        const auto left = document->createChildNode(root, "left", Point{-200, 150}, false, false);
        const auto right = document->createChildNode(stored(root.uid), "right", Point{200, 150}, false, false);
        const auto middle = document->createChildNode(stored(root.uid), "middle", Point{0, 150}, false, false);
        const bool ascending = direction == LayoutOptions::LayoutDirection::ascending;
        const std::vector<std::int64_t> expected =
            ascending ? std::vector<std::int64_t>{left->uid, middle->uid, right->uid}
                      : std::vector<std::int64_t>{right->uid, middle->uid, left->uid};
        EXPECT_EQ(children(root.uid), expected);
        document->commitEditingSession();
    }
}

// A manual tree still orders a new child by where the layouter puts it. It moves no existing node
// and drops uids in childrenUIDs that name no node. Here 9999 is gone from the result.
TEST_F(CreateTest, ManualTreeReordersWithoutCentreKeepsPositionsAndDropsDanglingUids)
{
    setBase(LayoutOptions::LayoutType::horizontal, LayoutOptions::LayoutDirection::ascending, true);
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto low = document->createChildNode(root, "low", Point{300, 400}, false, false);
    Node parent = stored(root.uid);
    parent.childrenUIDs.push_back(9999); // names no node
    // storeNodes writes straight into the graph, bypassing the session and posting nothing, so the
    // dangling uid reaches createChildNode unchecked.
    document->projectForLoading().graph.storeNodes({parent});
    const Point lowBefore = stored(low->uid).center;

    const auto placed = document->createChildNode(stored(root.uid), "new", std::nullopt, true, false);
    ASSERT_TRUE(placed.has_value());
    // The layouter places the new child near the parent, above the low one: it comes first.
    EXPECT_LT(placed->center.y, lowBefore.y);
    EXPECT_EQ(children(root.uid), (std::vector<std::int64_t>{placed->uid, low->uid}));
    // Compares the stored centre taken before the call with the one after.
    EXPECT_EQ(stored(low->uid).center, lowBefore); // manual: the layout moved nothing
}

// Once the parent is deleted, createChildNode returns nothing whether or not a centre is given. It
// leaves the project equal and posts nothing beyond the session's "begin".
TEST_F(CreateTest, ChildOfParentNoLongerInGraphReturnsNothingAndChangesNothing)
{
    auto listener = listen();
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    document->deleteNodes({root}, false, false);
    const VQProject before = document->project();
    EXPECT_FALSE(document->createChildNode(root, "x", std::nullopt, true, true).has_value());
    EXPECT_FALSE(document->createChildNode(root, "x", Point{5, 5}, true, true).has_value());
    EXPECT_TRUE(sameProject(document->project(), before));
    EXPECT_THAT(deliver(), ElementsAre("begin"));
}

// The root passed in predates the rename, yet the test expects the stored root's title and note to
// survive. Only the child's uid is added to the stored children.
TEST_F(CreateTest, ChildOfAnOutdatedParentValueKeepsTheStoredParentFields)
{
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    Node renamed = stored(root.uid);
    renamed.title = "Renamed";
    renamed.note = "kept";
    document->updateNodes({renamed}, NodeUpdateOperation::title, false);
    const auto child = document->createChildNode(root, "c", Point{200, 0}, false, false); // old value passed
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(stored(root.uid).title, "Renamed");
    EXPECT_EQ(stored(root.uid).note, "kept");
    EXPECT_EQ(children(root.uid), (std::vector<std::int64_t>{child->uid}));
}

// With notify on, the one "add" carries a node equal to the returned one, and the graph stores
// that same value.
TEST_F(CreateTest, ChildNotifiesWithTheNodeAsReturned)
{
    auto listener = listen();
    document->beginEditingSession("New Child Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto child = document->createChildNode(root, "c", std::nullopt, true, true);
    document->commitEditingSession();
    EXPECT_THAT(deliver(), ElementsAre("begin", listEvent("add", {child->uid}), "commit"));
    ASSERT_EQ(listener->added.size(), 1u);
    EXPECT_FALSE(listener->added[0].differs(*child));
    EXPECT_FALSE(stored(child->uid).differs(*child));
}

// A parent created for a root becomes the new root with root style. The old root becomes its only
// child and takes the main style and shape. In an ascending horizontal tree it lands right of the
// new root, and its subtree moves with it, so kid keeps its offset.
TEST_F(CreateTest, ParentAboveRootBecomesNewRootAndOldRootMovesAsOnePiece)
{
    setBase(LayoutOptions::LayoutType::horizontal, LayoutOptions::LayoutDirection::ascending);
    auto listener = listen();
    document->beginEditingSession("Insert Parent Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto kid = document->createChildNode(root, "kid", std::nullopt, true, false);
    const Node oldRoot = stored(root.uid);
    const Point offsetBefore = stored(kid->uid).center - oldRoot.center;

    const auto top = document->createParentNode(oldRoot, "Top");
    ASSERT_TRUE(top.has_value());
    const ProjectStyle::Values& v = document->project().projectStyle.current;
    EXPECT_FALSE(top->parentUID.has_value());
    EXPECT_EQ(top->childrenUIDs, (std::vector<std::int64_t>{root.uid}));
    EXPECT_EQ(top->style.font, v.rootNodeStyle.font);
    EXPECT_EQ(stored(root.uid).parentUID, top->uid);
    EXPECT_EQ(stored(root.uid).shape, v.mainNodeShape);
    EXPECT_EQ(stored(root.uid).style.font, v.mainNodeStyle.font);
    // The old root now sits right of the new one, its child still the same offset away.
    EXPECT_GT(stored(root.uid).center.x, top->center.x);
    EXPECT_EQ(stored(kid->uid).center - stored(root.uid).center, offsetBefore);
    // Kid was created with notify off, so the one "add" is the new parent's. createParentNode
    // posts without a notify argument.
    EXPECT_THAT(deliver(), ElementsAre("begin", listEvent("add", {top->uid})));
}

// A parent inserted above a middle child takes that child's slot, giving a, between, c, and adopts
// b as its only child. Unlike the root case, b keeps its own style and shape.
TEST_F(CreateTest, ParentAboveMiddleNodeTakesItsIndexAndLeavesItsStyle)
{
    document->beginEditingSession("Insert Parent Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto a = document->createChildNode(root, "a", std::nullopt, true, false);
    const auto b = document->createChildNode(stored(root.uid), "b", std::nullopt, true, false);
    const auto c = document->createChildNode(stored(root.uid), "c", std::nullopt, true, false);
    const Node middle = stored(b->uid);

    const auto inserted = document->createParentNode(middle, "between");
    ASSERT_TRUE(inserted.has_value());
    EXPECT_EQ(children(root.uid), (std::vector<std::int64_t>{a->uid, inserted->uid, c->uid}));
    EXPECT_EQ(inserted->childrenUIDs, (std::vector<std::int64_t>{b->uid}));
    EXPECT_EQ(inserted->parentUID, root.uid);
    EXPECT_EQ(stored(b->uid).parentUID, inserted->uid);
    EXPECT_EQ(stored(b->uid).style, middle.style);
    EXPECT_EQ(stored(b->uid).shape, middle.shape);
}

// Both a node whose parent 4999 is not stored and a node never stored make createParentNode return
// nothing and leave the project equal.
TEST_F(CreateTest, ParentOfNodeOrParentNoLongerInGraphReturnsNothing)
{
    auto listener = listen();
    document->beginEditingSession("Insert Parent Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    Node stray = makeNode(5000, 4999); // its parent is not stored
    document->projectForLoading().graph.storeNodes({stray});
    const Node gone = makeNode(6000, std::nullopt); // not stored at all
    const VQProject before = document->project();
    EXPECT_FALSE(document->createParentNode(stray, "p").has_value());
    EXPECT_FALSE(document->createParentNode(gone, "p").has_value());
    EXPECT_TRUE(sameProject(document->project(), before));
    EXPECT_THAT(deliver(), ElementsAre("begin"));
    (void)root;
}

// All three create calls outside a session still add their node. Each logs a warning under its own
// name, so the graph ends with three nodes.
TEST_F(CreateTest, CreatingOutsideSessionWarnsAndStillCreates)
{
    const Node root = document->createRootNode("Root", {0, 0}, false);
    const auto child = document->createChildNode(root, "c", std::nullopt, false, false);
    const auto parent = document->createParentNode(root, "p");
    EXPECT_TRUE(child.has_value());
    EXPECT_TRUE(parent.has_value());
    EXPECT_EQ(document->project().graph.count(), 3u);
    for (const char* name : {"createRootNode(title:center:notify:)",
                             "createChildNode(parent:title:center:autolayoutTree:notify:)",
                             "createParentNode(for:title:)"})
        EXPECT_TRUE(logHas(log, name, outsideSessionWarning(name))) << name;
}

// A title of 1 MiB is created once. Its character buffer must keep the same address after a child
// is added and after undo and redo.
TEST_F(CreateTest, AChildAddedUndoneAndRedoneUnderALongTitleLeavesItsCharactersWhereTheyWere)
{
    // A title a file brought may be millions of characters: an edit of its node must not copy them.
    document->beginEditingSession("New Root Node");
    const Node root = document->createRootNode(std::string(1 << 20, 'x'), {0, 0}, false);
    document->commitEditingSession();
    // Keeps the buffer's address; sameCharacters compares pointers, not contents, along with the
    // length 1 << 20.
    const char* characters = stored(root.uid).title.str().data();
    const auto sameCharacters = [&] {
        const Node* now = document->project().graph.findNode(root.uid);
        return now && now->title.str().data() == characters && now->title.size() == std::size_t(1) << 20;
    };

    document->beginEditingSession("New Child Node");
    const auto child = document->createChildNode(stored(root.uid), "c", std::nullopt, true, true);
    document->commitEditingSession();
    ASSERT_TRUE(child.has_value());
    EXPECT_TRUE(sameCharacters());
    ASSERT_TRUE(document->undoManager()->undo());
    EXPECT_TRUE(children(root.uid).empty());
    EXPECT_TRUE(sameCharacters());
    ASSERT_TRUE(document->undoManager()->redo());
    EXPECT_EQ(children(root.uid), std::vector<std::int64_t>{child->uid});
    EXPECT_TRUE(sameCharacters());

    // A copy given a title of its own leaves the stored one as it was.
    Node renamed = stored(root.uid);
    // Appending to a copy gives it its own buffer of 1 << 20 plus 1 characters, while the stored
    // node still points at the old one.
    renamed.title += "!";
    EXPECT_TRUE(sameCharacters());
    EXPECT_EQ(renamed.title.size(), (std::size_t(1) << 20) + 1);
}

} // namespace
} // namespace velquine::testing
