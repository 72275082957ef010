// Keeping the canvas's layers in line with the graph: one layer per node and per link, the lock, reloads that
// touch only what changed and still end where a full reload ends.
#include <gtest/gtest.h>

#include <QDir>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <random>

#include "GraphViewTestSupport.h"
#include "kit/ScrollView.h"
#include "layout/VQProjectEdits.h"
#include "platform/layer/Transaction.h"
#include "canvas/CanvasSync.h"

namespace velquine::testing {
namespace {

std::size_t edgeCount(const Graph& graph)
{
    std::size_t edges = 0;
    for (const auto& [uid, node] : graph.nodeBin())
        if (node.parentUID && graph.contains(*node.parentUID))
            ++edges;
    return edges;
}

void expectOneLayerPerNodeAndLink(GraphView& view)
{
    const Graph& graph = view.graph();
    ASSERT_EQ(view.nodeLayers().size(), graph.count());
    ASSERT_EQ(view.branchLayers().size(), edgeCount(graph));
    for (const auto& [uid, node] : graph.nodeBin()) {
        const NodeLayer* layer = view.nodeLayer(uid);
        ASSERT_NE(layer, nullptr) << uid;
        EXPECT_EQ(layer->node().uid, uid);
        EXPECT_EQ(layer->position(), node.center);
        EXPECT_EQ(layer->superlayer(), &view.viewLayer());
        if (node.parentUID && graph.contains(*node.parentUID)) {
            EXPECT_NE(view.branchLayer(*node.parentUID, uid), nullptr) << uid;
        }
    }
    // Node layers, branch layers, background, selection rectangle and badge: nothing else hangs on the view.
    EXPECT_EQ(view.viewLayer().sublayers().size(), graph.count() + edgeCount(graph) + 3);
}

TEST(GraphViewSync, GraphStyleAndGridEachGiveOneLayerPerNodeAndLink)
{
    VQProject project = sampleProject(2, 3, 2);
    GraphView view(Rect(0, 0, 2000, 800));
    view.setGraph(project.graph);
    expectOneLayerPerNodeAndLink(view);
    const NodeLayer* root = view.nodeLayer(project.graph.nodeBin().begin()->first);
    view.setProjectStyle(ProjectStyle::midnight());
    view.setGrid(Grid{GridType::dots, {16, 16}});
    expectOneLayerPerNodeAndLink(view);
    // Layers keep their identity across reloads.
    EXPECT_EQ(view.nodeLayer(project.graph.nodeBin().begin()->first), root);
    EXPECT_EQ(view.backgroundLayer().backgroundColor(), ProjectStyle::midnight().current.backgroundColor.toQColor());

    view.setGraph(Graph());
    EXPECT_TRUE(view.nodeLayers().empty());
    EXPECT_TRUE(view.branchLayers().empty());
    EXPECT_EQ(view.viewLayer().sublayers().size(), 3u);
}

TEST(GraphViewSync, TheLockHoldsEveryReloadUntilItEnds)
{
    VQProject project = sampleProject(1, 2, 1);
    GraphView view(Rect(0, 0, 800, 800));
    view.beginSyncLock();
    view.setGraph(project.graph);
    view.setProjectStyle(ProjectStyle::dark());
    view.setGrid(Grid{GridType::quad, {20, 20}});
    LayoutOptions vertical = view.baseLayoutOptions();
    vertical.layoutType = LayoutOptions::LayoutType::vertical;
    view.setBaseLayoutOptions(vertical);
    EXPECT_TRUE(view.nodeLayers().empty());
    EXPECT_NE(view.backgroundLayer().backgroundColor(), ProjectStyle::dark().current.backgroundColor.toQColor());
    view.endSyncLock();
    EXPECT_FALSE(view.sync().isSynclocked());
    expectOneLayerPerNodeAndLink(view);
    for (const auto& branch : view.branchLayers())
        EXPECT_EQ(branch->layoutType, LayoutOptions::LayoutType::vertical);

    // Base options alone change nothing until the next reload; endSyncLock reloads even when not locked.
    LayoutOptions horizontal = view.baseLayoutOptions();
    horizontal.layoutType = LayoutOptions::LayoutType::horizontal;
    view.setBaseLayoutOptions(horizontal);
    EXPECT_EQ(view.branchLayers().front()->layoutType, LayoutOptions::LayoutType::vertical);
    view.endSyncLock();
    EXPECT_EQ(view.branchLayers().front()->layoutType, LayoutOptions::LayoutType::horizontal);
}

TEST(GraphViewSync, OneChangedNodeTouchesOnlyItsLayerAndItsBranches)
{
    VQProject project = sampleProject(1, 4, 3);
    GraphView view(Rect(0, 0, 1200, 900));
    view.setGraph(project.graph);

    // A main node with a parent and children.
    const Node& main = *project.graph.findNode(project.graph.nodeBin().begin()->second.childrenUIDs[1]);
    std::unordered_map<const Layer*, std::uint64_t> revisions;
    for (const auto& layer : view.nodeLayers())
        revisions[layer.get()] = layer->contentRevision();
    for (const auto& layer : view.branchLayers())
        revisions[layer.get()] = layer->contentRevision();

    Node edited = main;
    edited.title = "Edited";
    edited.center.x += 40;
    project.graph.setNode(edited, edited.uid);
    view.setGraph(project.graph);

    std::size_t touchedNodes = 0, touchedBranches = 0;
    for (const auto& layer : view.nodeLayers())
        if (layer->contentRevision() != revisions[layer.get()]) {
            ++touchedNodes;
            EXPECT_EQ(layer->node().uid, main.uid);
        }
    for (const auto& layer : view.branchLayers())
        if (layer->contentRevision() != revisions[layer.get()]) {
            ++touchedBranches;
            EXPECT_TRUE(layer->parentNodeUID == main.uid || layer->childNodeUID == main.uid);
        }
    EXPECT_EQ(touchedNodes, 1u);
    EXPECT_EQ(touchedBranches, 1 + main.childrenUIDs.size());
    EXPECT_EQ(view.nodeLayer(main.uid)->node().title, "Edited");
    EXPECT_EQ(view.nodeLayer(main.uid)->position(), edited.center);
}

// The canvas's node layers hold the graph's own nodes rather than copies of them, also where a node's stored
// sides of its parent are out of date (a horizontal layout keeps only the left or right side): the layer keeps
// the sides the node lies on beside it.
TEST(GraphViewSync, NodeLayersShareTheGraphsNodes)
{
    const VQProject project = sampleProject(1, 3, 2);
    GraphView view(Rect(0, 0, 1200, 900));
    view.setGraph(project.graph);
    std::size_t shared = 0, current = 0;
    for (const auto& [uid, node] : project.graph.nodeBin()) {
        const NodeLayer* layer = view.nodeLayer(uid);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->node().title, node.title);
        const Node* parent = node.parentUID ? project.graph.findNode(*node.parentUID) : nullptr;
        if (parent) {
            EXPECT_EQ(std::pair(layer->horizontalSide(), layer->verticalSide()), node.affinityTo(*parent));
        }
        current += !parent || node.hasAffinity(*parent);
        shared += &layer->node() == &node;
    }
    EXPECT_LT(current, project.graph.count()) << "no stored sides are out of date: the map does not test that";
    EXPECT_EQ(shared, project.graph.count());
}

TEST(GraphViewSync, ReparentingSwapsTheBranchInOneReload)
{
    VQProject project = sampleProject(1, 2, 1);
    GraphView view(Rect(0, 0, 1200, 900));
    view.setGraph(project.graph);
    const Node root = project.graph.nodeBin().begin()->second;
    Node first = *project.graph.findNode(root.childrenUIDs[0]);
    Node second = *project.graph.findNode(root.childrenUIDs[1]);
    const std::int64_t leaf = first.childrenUIDs[0];
    BranchLayer* old = view.branchLayer(first.uid, leaf);
    ASSERT_NE(old, nullptr);

    Node moved = *project.graph.findNode(leaf);
    moved.parentUID = second.uid;
    first.childrenUIDs.clear();
    second.childrenUIDs.push_back(leaf);
    project.graph.updateNodes({first, second, moved});
    view.setGraph(project.graph);
    EXPECT_EQ(view.branchLayer(first.uid, leaf), nullptr);
    EXPECT_NE(view.branchLayer(second.uid, leaf), nullptr);
    expectOneLayerPerNodeAndLink(view);
}

// Random edits reloaded by looking at the changed nodes only end where reloads that revisit every layer end.
TEST(GraphViewSync, EditsReloadedByChangeMatchFullReloads)
{
    VQProject project = sampleProject(2, 3, 2);
    GraphView live(Rect(0, 0, 2000, 900));
    GraphView full(Rect(0, 0, 2000, 900));
    live.setGraph(project.graph);
    full.setGraph(project.graph);
    std::mt19937 random(7);
    for (int step = 0; step < 150; ++step) {
        const std::vector<std::int64_t> uids = nodeUIDs(project.graph);
        const Node pick = *project.graph.findNode(uids[random() % uids.size()]);
        const unsigned kind = random() % 6;
        SCOPED_TRACE(kind);
        switch (kind) {
        case 0: {
            Node node = pick;
            node.center.y += 17;
            project.graph.setNode(node, node.uid);
            break;
        }
        case 1: {
            Node node = pick;
            node.title += "!";
            node.size.width += 8;
            project.graph.setNode(node, node.uid);
            break;
        }
        case 2:
            insertChildNode(project, pick, "New", {pick.center.x + 150, pick.center.y + 40});
            break;
        case 3:
            if (pick.parentUID)
                project.graph.removeNodes({pick});
            break;
        case 4: {
            const Node root = project.graph.rootAncestor(pick);
            Node node = root;
            LayoutOptions options;
            options.layoutType = (step % 2) ? LayoutOptions::LayoutType::vertical : LayoutOptions::LayoutType::horizontal;
            options.branchType = LayoutOptions::BranchType::angular;
            node.layoutOptions = options;
            project.graph.setNode(node, node.uid);
            break;
        }
        default:
            if (pick.parentUID)
                project.graph.removeNodeKeepingChildren(pick);
            break;
        }
        live.setSelectedNodeUIDs({uids[random() % uids.size()]});
        if (step % 3 == 0)
            for (GraphView* canvas : {&live, &full})
                sendMouse(*canvas, QEvent::MouseMove, pick.center, Qt::NoButton, Qt::NoButton);
        ASSERT_TRUE(reloadedAlike(live, full, project.graph)) << "after step " << step;
        expectOneLayerPerNodeAndLink(live);
    }
}

TEST(GraphViewSync, PrintingCanvasesHoverNothingAndSelectionFollowsThePush)
{
    VQProject project = sampleProject(1, 2, 0);
    const Node root = project.graph.nodeBin().begin()->second;
    GraphView view(Rect(0, 0, 1200, 900));
    sendMouse(view, QEvent::MouseMove, root.center, Qt::NoButton, Qt::NoButton);
    view.setGraph(project.graph);
    EXPECT_TRUE(view.nodeLayer(root.uid)->isHovered());
    GraphView printing(Rect(0, 0, 1200, 900));
    printing.setPrintingMode(true);
    sendMouse(printing, QEvent::MouseMove, root.center, Qt::NoButton, Qt::NoButton);
    printing.setGraph(project.graph);
    EXPECT_FALSE(printing.nodeLayer(root.uid)->isHovered());
    // The reload engine is asked directly: a printing canvas takes no pointer input that could ask it.
    printing.sync().setHoverButtonShown(*printing.nodeLayer(root.uid), true);
    EXPECT_FALSE(printing.nodeLayer(root.uid)->isHoverButtonShown());
    view.sync().setHoverButtonShown(*view.nodeLayer(root.uid), true);
    EXPECT_TRUE(view.nodeLayer(root.uid)->isHoverButtonShown());
    EXPECT_EQ(view.nodeLayer(root.uid)->hoverButtonLayer().documentColor(), project.projectStyle.current.backgroundColor);

    // A pushed selection marks the named layers only; unknown identifiers mark nothing.
    view.showSelection({root, Node(987654321, std::nullopt, NodeStyle())});
    for (const auto& layer : view.nodeLayers())
        EXPECT_EQ(layer->isSelected(), layer->node().uid == root.uid);
    EXPECT_TRUE(view.nodeLayer(root.uid)->areHandlesShown());
    view.setSelectedNodeUIDs({root.childrenUIDs[0]});
    view.reloadLayers();
    EXPECT_FALSE(view.nodeLayer(root.uid)->isSelected());
    EXPECT_TRUE(view.nodeLayer(root.childrenUIDs[0])->isSelected());
}

} // namespace
} // namespace velquine::testing

namespace velquine::testing {
namespace {

// A reload of the very graph shown (the document told the canvas of a change elsewhere) walks no node and
// touches no layer but the newly selected one; the next real change is found as before.
TEST(GraphViewSync, ReloadingTheGraphAsShownTouchesNoLayer)
{
    VQProject project = sampleProject(1, 4, 3);
    GraphView view(Rect(0, 0, 1200, 900));
    view.setGraph(project.graph);
    std::unordered_map<const Layer*, std::uint64_t> revisions;
    for (const auto& layer : view.nodeLayers())
        revisions[layer.get()] = layer->contentRevision();
    for (const auto& layer : view.branchLayers())
        revisions[layer.get()] = layer->contentRevision();

    const std::int64_t picked = project.graph.nodeBin().begin()->second.childrenUIDs[2];
    view.setSelectedNodeUIDs({picked});
    view.setGraph(Graph(project.graph));
    for (const auto& layer : view.nodeLayers()) {
        EXPECT_EQ(layer->isSelected(), layer->node().uid == picked);
        if (layer->node().uid != picked) {
            EXPECT_EQ(layer->contentRevision(), revisions[layer.get()]);
        }
    }
    for (const auto& layer : view.branchLayers())
        EXPECT_EQ(layer->contentRevision(), revisions[layer.get()]);

    Node moved = *project.graph.findNode(picked);
    moved.center.y += 30;
    project.graph.placeNodes({{picked, moved.center}});
    view.setGraph(project.graph);
    EXPECT_EQ(view.nodeLayer(picked)->position(), moved.center);
}

// On a map whose store spans many leaves, reloads that pass the runs of nodes shared with the shown store
// still end where full reloads end: moves of a few nodes as a layout makes them, new nodes splitting a run,
// removals, and going back to an earlier graph as undo does.
TEST(GraphViewSync, LargeMapReloadsByChangeMatchFullReloads)
{
    VQProject project = sampleProject(2, 6, 14);
    ASSERT_GT(project.graph.count(), 150u);
    GraphView live(Rect(0, 0, 1600, 900));
    GraphView full(Rect(0, 0, 1600, 900));
    live.setGraph(project.graph);
    full.setGraph(project.graph);
    std::vector<Graph> history{project.graph};
    std::mt19937 random(11);
    for (int step = 0; step < 80; ++step) {
        const std::vector<std::int64_t> uids = nodeUIDs(project.graph);
        const Node pick = *project.graph.findNode(uids[random() % uids.size()]);
        switch (random() % 4) {
        case 0: {
            std::vector<NodePlacement> moves;
            for (int i = 0; i < 3; ++i) {
                const Node& node = *project.graph.findNode(uids[random() % uids.size()]);
                moves.push_back({node.uid, {node.center.x + 13, node.center.y - 29}});
            }
            project.graph.placeNodes(moves);
            break;
        }
        case 1:
            insertChildNode(project, pick, "New", {pick.center.x + 150, pick.center.y + 40});
            break;
        case 2:
            if (pick.parentUID)
                project.graph.removeNodes({pick});
            break;
        default:
            project.graph = history[random() % history.size()];
            break;
        }
        history.push_back(project.graph);
        live.setSelectedNodeUIDs({pick.uid});
        ASSERT_TRUE(reloadedAlike(live, full, project.graph)) << "after step " << step;
    }
}

} // namespace
} // namespace velquine::testing
