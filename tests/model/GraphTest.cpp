/*
 * Checks the tree queries and edits of Graph on a small fixed tree built by sampleTree, reading
 * results back through uidsOf, titlesOf and stored. stored throws when a node is absent, so a
 * missing node fails the test as an exception instead of being dereferenced as null. The query
 * tests cover look-ups, node types, depths, root ancestors, subtree and descendant orders,
 * grouping by depth and dumped lines. The edit tests cover setting, updating, storing, adding,
 * inserting and removing nodes, with a fixed clock and a reset identifier counter where results
 * depend on them. Later tests store circles, a node that lists itself and a chain of a hundred
 * thousand nodes, and check that a copied graph changes on its own.
 */
#include "model/graph/Graph.h"
#include "model/graph/NodeUID.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace velquine;

namespace {

// The children are moved into the node; leaving them out gives a leaf.
Node makeNode(std::int64_t uid, std::optional<std::int64_t> parent, const std::string& title,
              std::vector<std::int64_t> children = {})
{
    Node node(uid, parent, NodeStyle());
    node.title = title;
    node.childrenUIDs = std::move(children);
    return node;
}

std::vector<std::int64_t> uidsOf(const std::vector<Node>& nodes)
{
    std::vector<std::int64_t> uids;
    for (const Node& node : nodes)
        uids.push_back(node.uid);
    return uids;
}

std::vector<std::string> titlesOf(const std::vector<Node>& nodes)
{
    std::vector<std::string> titles;
    for (const Node& node : nodes)
        titles.push_back(node.title.str());
    return titles;
}

// R holds A and B, A holds A1 and A2, A1 holds A1x, B holds B1.
enum : std::int64_t { R = 1, A = 2, B = 3, A1 = 4, A2 = 5, A1x = 6, B1 = 7 };

// All seven nodes go in through one storeNodes call, and every parentUID agrees with its parent's
// childrenUIDs, so the tests below start from consistent links.
Graph sampleTree()
{
    Graph graph;
    graph.storeNodes({makeNode(R, std::nullopt, "R", {A, B}), makeNode(A, R, "A", {A1, A2}),
                      makeNode(B, R, "B", {B1}), makeNode(A1, A, "A1", {A1x}), makeNode(A2, A, "A2"),
                      makeNode(A1x, A1, "A1x"), makeNode(B1, B, "B1")});
    return graph;
}

// Throws rather than returning null, so a test that expects a node to be stored fails cleanly when
// it is not.
const Node& stored(const Graph& graph, std::int64_t uid)
{
    const Node* node = graph.findNode(uid);
    if (!node)
        throw std::runtime_error("node " + std::to_string(uid) + " is not stored");
    return *node;
}

} // namespace

TEST(GraphQueries, LookupsSkipAbsentIdentifiersAndKeepRepeats)
{
    const Graph graph = sampleTree();
    // 99 is not stored and is skipped, while A asked for twice comes back twice, in the order
    // asked.
    EXPECT_EQ(uidsOf(graph.nodes({A, 99, A})), (std::vector<std::int64_t>{A, A}));
    EXPECT_FALSE(graph.node(std::int64_t{99}).has_value());
    EXPECT_FALSE(graph.node(std::optional<std::int64_t>()).has_value());
    ASSERT_TRUE(graph.node(std::optional<std::int64_t>(B)).has_value());
    EXPECT_EQ(graph.node(std::optional<std::int64_t>(B))->title, "B");
    EXPECT_EQ(graph.parent(stored(graph, A1))->uid, A);
    EXPECT_FALSE(graph.parent(stored(graph, R)).has_value());
    // The orphan is not stored and names parent 99, which is not stored either, so there is no
    // parent to return.
    EXPECT_FALSE(graph.parent(makeNode(50, 99, "orphan")).has_value());
    EXPECT_EQ(uidsOf(graph.allNodes()), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(graph.connections().empty());
}

// The stored nodes are listed in place, each once in identifier order, and a walk finds what a look-up finds,
// in any order, over the thousands of nodes that fill several blocks of the store.
TEST(GraphQueries, StoredNodesAndWalksAgreeWithLookups)
{
    Graph graph = sampleTree();
    std::vector<std::int64_t> listed;
    // storedNodes yields the stored nodes themselves, which is why each address matches what
    // findNode returns.
    for (const Node& node : graph.storedNodes()) {
        EXPECT_EQ(&node, graph.findNode(node.uid));
        listed.push_back(node.uid);
    }
    EXPECT_EQ(listed, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    const Graph empty;
    EXPECT_TRUE(empty.storedNodes().begin() == empty.storedNodes().end());

    std::vector<Node> many;
    // Only even identifiers from 100 to 5098, each under the node (uid - 102) / 8 * 2 + 100, so
    // every parent has four children: 110 gives 8 / 8 * 2 + 100 = 102, and 102 to 108 all give
    // 100.
    for (std::int64_t uid = 100; uid < 5100; uid += 2)
        many.push_back(makeNode(uid, uid > 100 ? std::optional<std::int64_t>((uid - 102) / 8 * 2 + 100) : R,
                                std::to_string(uid)));
    graph.storeNodes(many);
    Graph::Walk walk = graph.walk();
    // The walk jumps back and forth and asks for odd 101, negative -3 and 5100 past the end, none
    // of them stored, as well as nodes of the sample tree.
    for (std::int64_t uid : {std::int64_t{R}, std::int64_t{4000}, std::int64_t{101}, std::int64_t{102},
                             std::int64_t{104}, std::int64_t{5098}, std::int64_t{5100}, std::int64_t{A1x},
                             std::int64_t{-3}, std::int64_t{2500}, std::int64_t{2502}})
        EXPECT_EQ(walk.find(uid), graph.findNode(uid)) << uid;
    // A descending sweep from 5199 to 0 covers every stored and every absent identifier in reverse
    // order.
    for (std::int64_t uid = 5200; uid-- > 0;)
        ASSERT_EQ(walk.find(uid), graph.findNode(uid)) << uid;
}

TEST(GraphQueries, NodeTypesAndDepths)
{
    Graph graph = sampleTree();
    // Node 20 names parent 99, which is not stored, so it is an orphan with one child.
    graph.storeNodes({makeNode(20, 99, "orphan", {21}), makeNode(21, 20, "orphan's child")});
    EXPECT_EQ(graph.nodeType(stored(graph, R)), NodeType::root);
    EXPECT_EQ(graph.nodeType(stored(graph, A)), NodeType::main);
    EXPECT_EQ(graph.nodeType(stored(graph, A1)), NodeType::sub);
    EXPECT_EQ(graph.nodeType(stored(graph, A1x)), NodeType::sub);
    // The orphan counts as sub, not root, although its depth below is 0: the type needs no parent
    // at all to be root.
    EXPECT_EQ(graph.nodeType(stored(graph, 20)), NodeType::sub);
    EXPECT_EQ(graph.nodeType(stored(graph, 21)), NodeType::sub);

    EXPECT_EQ(graph.depth(stored(graph, R)), 0);
    EXPECT_EQ(graph.depth(stored(graph, B)), 1);
    EXPECT_EQ(graph.depth(stored(graph, A1)), 2);
    EXPECT_EQ(graph.depth(stored(graph, A1x)), 3);
    EXPECT_EQ(graph.depth(stored(graph, 20)), 0);
    EXPECT_EQ(graph.depth(stored(graph, 21)), 1);
    // The parent named by the value passed in counts, not the stored one.
    Node moved = stored(graph, A1x);
    moved.parentUID = R;
    EXPECT_EQ(graph.depth(moved), 1);
    EXPECT_EQ(graph.nodeType(moved), NodeType::main);
}

TEST(GraphQueries, RootAncestor)
{
    Graph graph = sampleTree();
    graph.storeNodes({makeNode(20, 99, "orphan", {21}), makeNode(21, 20, "orphan's child")});
    // The climb follows stored parents; from 21 it stops at 20, because 20's parent 99 is not
    // stored.
    EXPECT_EQ(graph.rootAncestor(stored(graph, A1x)).uid, R);
    EXPECT_EQ(graph.rootAncestor(stored(graph, 21)).uid, 20);
    EXPECT_EQ(graph.rootAncestor(stored(graph, 20)).uid, 20);
    // A root passed in comes back as stored.
    Node stale = stored(graph, R);
    stale.title = "stale";
    EXPECT_EQ(graph.rootAncestor(stale).title, "R");
    // Not stored and no stored parent: the value itself.
    EXPECT_EQ(graph.rootAncestor(makeNode(70, std::nullopt, "loose")).title, "loose");
}

TEST(GraphQueries, SubtreeAndDescendantOrders)
{
    const Graph graph = sampleTree();
    // subtree lists depth first, each node before its children, while descendants lists level by
    // level: A and B, then A1 and A2, then A1x and B1.
    EXPECT_EQ(titlesOf(graph.subtree(stored(graph, R))),
              (std::vector<std::string>{"R", "A", "A1", "A1x", "A2", "B", "B1"}));
    EXPECT_EQ(titlesOf(graph.descendants(stored(graph, R))),
              (std::vector<std::string>{"A", "B", "A1", "A2", "A1x", "B1"}));
    EXPECT_EQ(titlesOf(graph.subtree(stored(graph, A2))), (std::vector<std::string>{"A2"}));
    EXPECT_TRUE(graph.descendants(stored(graph, A2)).empty());
    // A node that is not stored has no subtree, even though it names the stored A as a child.
    EXPECT_TRUE(graph.subtree(makeNode(99, std::nullopt, "absent", {A})).empty());

    // The first element is the stored node; the children come from the value passed in.
    Node stale = stored(graph, R);
    stale.title = "stale";
    stale.childrenUIDs = {B, 99};
    // The stale children {B, 99} are followed, 99 is skipped as absent, and A's branch is left
    // out.
    EXPECT_EQ(titlesOf(graph.subtree(stale)), (std::vector<std::string>{"R", "B", "B1"}));
    EXPECT_EQ(titlesOf(graph.descendants(stale)), (std::vector<std::string>{"B", "B1"}));
}

TEST(GraphQueries, NodesGroupedByDepthKeepInputOrderAndPassedValues)
{
    const Graph graph = sampleTree();
    Node b1 = stored(graph, B1);
    b1.title = "B1 as passed";
    // Groups are keyed by depth; the orphan with absent parent 99 falls at depth 0, and within
    // each group the order passed in is kept, so B1 comes before A1.
    const auto groups = graph.nodesGroupedByDepth(
        {b1, stored(graph, A), stored(graph, R), stored(graph, A1), stored(graph, B), makeNode(40, 99, "orphan")});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(titlesOf(groups.at(0)), (std::vector<std::string>{"R", "orphan"}));
    EXPECT_EQ(titlesOf(groups.at(1)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(titlesOf(groups.at(2)), (std::vector<std::string>{"B1 as passed", "A1"}));
}

TEST(GraphQueries, DumpLines)
{
    Graph graph;
    Node root = makeNode(1, std::nullopt, "Root", {2});
    Node idea = makeNode(2, 1, "Idea");
    idea.center = {150, 20.5};
    graph.storeNodes({root, idea, makeNode(3, 99, "orphan")});
    // Only trees that start at a node without a parent are dumped, so orphan 3 is missing; each
    // line holds the title, the identifier and the center to one decimal, with one tab per level
    // of depth and the parent's title after a tab.
    EXPECT_EQ(graph.dumpLines(),
              (std::vector<std::string>{"Root [1] ((0.0, 0.0))", "\tIdea [2] ((150.0, 20.5))\tparent: Root"}));
    EXPECT_EQ(sampleTree().dumpLines().size(), 7u);
    EXPECT_EQ(sampleTree().dumpLines()[3], "\t\t\tA1x [6] ((0.0, 0.0))\tparent: A1");
}

TEST(GraphEdits, SetUpdateAndStore)
{
    Graph graph = sampleTree();
    // Setting nothing removes the node under that identifier, and nothing happens when none is
    // stored, as with 99.
    graph.setNode(std::nullopt, 99);
    EXPECT_EQ(graph.count(), 7u);
    graph.setNode(std::nullopt, B1);
    EXPECT_EQ(graph.count(), 6u);
    EXPECT_FALSE(graph.contains(B1));
    // The node is stored under the key passed, 31, so it is found there although its own uid is
    // 30.
    graph.setNode(makeNode(30, std::nullopt, "thirty"), 31);
    EXPECT_EQ(graph.node(std::int64_t{31})->title, "thirty");

    // The time is read once for the whole call.
    double ticks = 1000.0;
    // Every read of the clock adds one to ticks, so ticks counts the reads as well as giving each
    // one a new time.
    ScopedClock clock([&ticks] { return ticks += 1.0; });
    Node fresh = makeNode(40, std::nullopt, "fresh");
    fresh.createdTimestamp = -1.0;
    Node other = makeNode(41, std::nullopt, "other");
    other.createdTimestamp = -5.0;
    Node zero = makeNode(42, std::nullopt, "zero");
    zero.createdTimestamp = 0.0;
    const double before = ticks;
    // Negative creation times, -1 and -5 alike, are replaced by the one time read for the call,
    // 1001 here, while 0.0 is kept as a real time and the modification time is not stamped.
    graph.updateNodes({fresh, zero, other});
    EXPECT_EQ(ticks, before + 1.0);
    EXPECT_EQ(stored(graph, 40).createdTimestamp, before + 1.0);
    EXPECT_EQ(stored(graph, 41).createdTimestamp, before + 1.0);
    EXPECT_EQ(stored(graph, 42).createdTimestamp, 0.0);
    EXPECT_EQ(stored(graph, 40).modifiedTimestamp, -1.0);

    Node again = makeNode(43, std::nullopt, "again");
    again.createdTimestamp = -1.0;
    // storeNodes writes the values as given, without stamping, and returns them.
    const std::vector<Node> result = graph.storeNodes({again});
    EXPECT_EQ(result.front().createdTimestamp, -1.0);
    EXPECT_EQ(stored(graph, 43).createdTimestamp, -1.0);
}

TEST(GraphEdits, AddChildNode)
{
    Graph graph;
    graph.storeNodes({makeNode(1, std::nullopt, "P", {2}), makeNode(2, 1, "a")});
    // With the counter at 100, the next identifier handed out is 101.
    resetNodeUIDCounterForTesting(100);
    NodeStyle style;
    style.isUnderlined = true;
    const Node child = graph.addChildNode(stored(graph, 1), "new", style, {5, 6}, {70, 30});
    EXPECT_EQ(child.uid, 101);
    EXPECT_EQ(child.parentUID, std::optional<std::int64_t>(1));
    EXPECT_EQ(child.title, "new");
    EXPECT_EQ(child.center, (Point{5, 6}));
    EXPECT_EQ(child.size, (Size{70, 30}));
    EXPECT_TRUE(child.style.isUnderlined);
    EXPECT_EQ(stored(graph, 1).childrenUIDs, (std::vector<std::int64_t>{2, 101}));
    // The node stored does not differ from the one returned to the caller.
    EXPECT_FALSE(stored(graph, 101).differs(child));
}

TEST(GraphEdits, InsertIntermediateNodeBecomesTheLastChild)
{
    Graph graph;
    Node y = makeNode(2, 1, "Y");
    y.shape = NodeShape::hexagon;
    graph.storeNodes({makeNode(1, std::nullopt, "P", {2, 3}), y, makeNode(3, 1, "b")});
    // The new node is appended as P's last child rather than taking Y's place, adopts Y, and takes
    // Y's shape although a default style is passed.
    const Node inserted = graph.insertIntermediateNode(stored(graph, 1), stored(graph, 2), "N", NodeStyle(), {}, {});
    EXPECT_EQ(stored(graph, 1).childrenUIDs, (std::vector<std::int64_t>{3, inserted.uid}));
    EXPECT_EQ(stored(graph, inserted.uid).childrenUIDs, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(stored(graph, inserted.uid).parentUID, std::optional<std::int64_t>(1));
    EXPECT_EQ(stored(graph, inserted.uid).shape, NodeShape::hexagon);
    EXPECT_EQ(stored(graph, 2).parentUID, std::optional<std::int64_t>(inserted.uid));
}

TEST(GraphEdits, RemoveNodesTakesDescendantsOnce)
{
    Graph graph = sampleTree();
    // A1 lies below A, so asking for both removes it and A1x once, along with A2, and R no longer
    // lists A.
    graph.removeNodes({stored(graph, A), stored(graph, A1)});
    EXPECT_EQ(uidsOf(graph.allNodes()), (std::vector<std::int64_t>{R, B, B1}));
    EXPECT_EQ(stored(graph, R).childrenUIDs, (std::vector<std::int64_t>{B}));

    // A node that is not stored removes nothing, not even children it names.
    graph.removeNodes({makeNode(99, R, "absent", {B})});
    EXPECT_EQ(graph.count(), 3u);
}

TEST(GraphEdits, RemoveNodeKeepingChildrenTakesItsPlace)
{
    Graph graph;
    graph.storeNodes({makeNode(1, std::nullopt, "P", {2, 3, 4}), makeNode(2, 1, "a"), makeNode(3, 1, "X", {5, 6}),
                      makeNode(4, 1, "b"), makeNode(5, 3, "k1"), makeNode(6, 3, "k2")});
    // X's children are put in X's place among P's children, in their own order: {2, 5, 6, 4}.
    graph.removeNodeKeepingChildren(stored(graph, 3));
    EXPECT_FALSE(graph.contains(3));
    EXPECT_EQ(stored(graph, 1).childrenUIDs, (std::vector<std::int64_t>{2, 5, 6, 4}));
    EXPECT_EQ(stored(graph, 5).parentUID, std::optional<std::int64_t>(1));
    EXPECT_EQ(stored(graph, 6).parentUID, std::optional<std::int64_t>(1));

    // The children of a root become roots.
    graph.removeNodeKeepingChildren(stored(graph, 1));
    EXPECT_EQ(graph.nodeType(stored(graph, 2)), NodeType::root);
    EXPECT_EQ(graph.nodeType(stored(graph, 5)), NodeType::root);
    // Left are 2, 4, 5 and 6, all now without a parent.
    EXPECT_EQ(graph.count(), 4u);
}

TEST(GraphEdits, RemoveKeepingChildrenWithAParentThatDoesNotListTheNode)
{
    Graph graph;
    graph.storeNodes({makeNode(1, std::nullopt, "P", {2}), makeNode(2, 1, "a"), makeNode(3, 1, "X", {5, 6}),
                      makeNode(5, 3, "k1"), makeNode(6, 3, "k2")});
    // P does not list X, so X's children are added at the end of P's list.
    graph.removeNodeKeepingChildren(stored(graph, 3));
    EXPECT_EQ(stored(graph, 1).childrenUIDs, (std::vector<std::int64_t>{2, 5, 6}));
    EXPECT_EQ(stored(graph, 5).parentUID, std::optional<std::int64_t>(1));
}

TEST(GraphEdits, RemovingANodeWithItsChildKeepingChildrenLeavesNoDanglingLink)
{
    Graph graph = sampleTree();
    // Both values were read before either removal, as a delete command collects them.
    const Node a = stored(graph, A);
    const Node a1 = stored(graph, A1);
    // The second A is a repeat and the values are stale; removal reads the stored nodes, so after
    // A goes R lists {A1, A2, B}, and A1 is then replaced by its child, giving {A1x, A2, B}.
    graph.removeNodesKeepingChildren({a, a1, a});
    EXPECT_FALSE(graph.contains(A));
    EXPECT_FALSE(graph.contains(A1));
    EXPECT_EQ(stored(graph, R).childrenUIDs, (std::vector<std::int64_t>{A1x, A2, B}));
    EXPECT_EQ(stored(graph, A1x).parentUID, std::optional<std::int64_t>(R));
    EXPECT_EQ(stored(graph, A2).parentUID, std::optional<std::int64_t>(R));
    for (const Node& node : graph.allNodes()) {
        if (node.parentUID) {
            EXPECT_TRUE(graph.contains(*node.parentUID)) << node.title;
        }
        for (std::int64_t child : node.childrenUIDs)
            EXPECT_TRUE(graph.contains(child)) << node.title;
    }
    // The single removal reads afresh too: a stale value changes nothing more.
    graph.removeNodeKeepingChildren(a1);
    // Left are R, B, B1, A1x and A2.
    EXPECT_EQ(graph.count(), 5u);
}

TEST(GraphDamagedLinks, CirclesAreWalkedOnce)
{
    Graph graph;
    // 10 and 11 are each other's parent and child; 12 lists itself; 13 hangs below the circle.
    graph.storeNodes({makeNode(10, 11, "ten", {11}), makeNode(11, 10, "eleven", {10, 13}),
                      makeNode(12, std::nullopt, "self", {12, 14}), makeNode(13, 11, "thirteen"),
                      makeNode(14, 12, "fourteen")});
    // From 10 the walk reaches 11, then 13, and does not go back to 10 through 11's list, so each
    // node of the circle is listed once.
    EXPECT_EQ(titlesOf(graph.subtree(stored(graph, 10))), (std::vector<std::string>{"ten", "eleven", "thirteen"}));
    EXPECT_EQ(titlesOf(graph.descendants(stored(graph, 10))), (std::vector<std::string>{"eleven", "thirteen"}));
    EXPECT_EQ(titlesOf(graph.subtree(stored(graph, 12))), (std::vector<std::string>{"self", "fourteen"}));
    EXPECT_EQ(titlesOf(graph.descendants(stored(graph, 12))), (std::vector<std::string>{"fourteen"}));
    // Climbing stops at a node already met: 10's parent 11 has parent 10 again, giving depth 1 and
    // root ancestor 11; from 13 the climb goes 11, 10, giving depth 2 and root ancestor 10.
    EXPECT_EQ(graph.depth(stored(graph, 10)), 1);
    EXPECT_EQ(graph.depth(stored(graph, 13)), 2);
    EXPECT_EQ(graph.rootAncestor(stored(graph, 10)).uid, 11);
    EXPECT_EQ(graph.rootAncestor(stored(graph, 13)).uid, 10);

    const auto groups = graph.nodesGroupedByDepth(graph.allNodes());
    for (const auto& [depth, nodes] : groups) {
        for (const Node& node : nodes)
            EXPECT_EQ(graph.depth(node), depth) << node.title;
    }
    // Only 12 has no parent, so only its tree is dumped, and 14 appears once although 12 lists
    // itself as well.
    EXPECT_EQ(graph.dumpLines(), (std::vector<std::string>{"self [12] ((0.0, 0.0))", "\tfourteen [14] ((0.0, 0.0))\tparent: self"}));

    // Removing 10 takes its descendants 11 and 13 with it, leaving 12 and 14.
    graph.removeNodes({stored(graph, 10)});
    EXPECT_EQ(uidsOf(graph.allNodes()), (std::vector<std::int64_t>{12, 14}));
    // 14 moves up to the root level, and 12, listed among its own children, is not put back.
    graph.removeNodeKeepingChildren(stored(graph, 12));
    EXPECT_EQ(uidsOf(graph.allNodes()), (std::vector<std::int64_t>{14}));
    EXPECT_FALSE(stored(graph, 14).parentUID.has_value());
}

TEST(GraphDamagedLinks, RemovingKeepingChildrenNeverMakesANodeItsOwnChild)
{
    Graph graph;
    // 2 lists its own parent 1 among its children.
    graph.storeNodes({makeNode(1, std::nullopt, "P", {2}), makeNode(2, 1, "X", {3, 1}), makeNode(3, 2, "k")});
    graph.removeNodeKeepingChildren(stored(graph, 2));
    // The parent 1 listed by X is dropped, so P neither lists itself as a child nor gains a
    // parent.
    EXPECT_EQ(stored(graph, 1).childrenUIDs, (std::vector<std::int64_t>{3}));
    EXPECT_FALSE(stored(graph, 1).parentUID.has_value());
    EXPECT_EQ(stored(graph, 3).parentUID, std::optional<std::int64_t>(1));
}

TEST(GraphDamagedLinks, DeepChainsNeedNoRecursion)
{
    // Every query below runs down or up a chain a hundred thousand deep, so none of them may walk
    // it by recursion.
    constexpr std::int64_t count = 100000;
    Graph graph;
    std::vector<Node> nodes;
    for (std::int64_t uid = 1; uid <= count; ++uid) {
        Node node = makeNode(uid, uid > 1 ? std::optional<std::int64_t>(uid - 1) : std::nullopt, "n");
        if (uid < count)
            node.childrenUIDs = {uid + 1};
        nodes.push_back(std::move(node));
    }
    graph.storeNodes(nodes);
    EXPECT_EQ(graph.subtree(stored(graph, 1)).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(graph.descendants(stored(graph, 1)).size(), static_cast<std::size_t>(count - 1));
    // The last node lies 99999 levels below the first.
    EXPECT_EQ(graph.depth(stored(graph, count)), count - 1);
    EXPECT_EQ(graph.rootAncestor(stored(graph, count)).uid, 1);
    const auto groups = graph.nodesGroupedByDepth(nodes);
    // Each of the hundred thousand depths forms its own group, and the deepest holds the last
    // node.
    EXPECT_EQ(groups.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(groups.at(count - 1).front().uid, count);
    // Removing 2 takes the rest of the chain with it, and 1 no longer lists a child.
    graph.removeNodes({stored(graph, 2)});
    EXPECT_EQ(graph.count(), 1u);
    EXPECT_TRUE(stored(graph, 1).childrenUIDs.empty());
}

TEST(GraphValue, CopiesAreIndependent)
{
    Graph original = sampleTree();
    Graph copy = original;
    // Removing A from the copy also takes A1, A2 and A1x, leaving R, B and B1, while the original
    // keeps all seven.
    copy.removeNodes({stored(copy, A)});
    EXPECT_EQ(original.count(), 7u);
    EXPECT_EQ(copy.count(), 3u);
}
