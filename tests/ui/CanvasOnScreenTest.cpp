// The canvas shows the map truly and keeps it in view, in a real editor window.
//
// The random sessions, what makes each check fail and the sessions kept for their seeds are in RandomSession.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "RandomSession.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::test;
using velquine::testing::xdotool;

// The ten-node default seed met a fault since mended: scroll bars that came back cut a new root off.
TEST(RandomSession, TenNodes) { runSession(10, 48, 120); }
TEST(RandomSession, ThreeHundredNodes) { runSession(300, 2, 80); }
// Seeds that met faults since mended: Actual Size leaving the far edge of a map that fits out of view to make room
// for the selected node's ring; a new root a whole pixel from the view's edge counted out of view, by the check
// or by the view, which then centred it.
TEST(RandomSession, TenNodesActualSizeKeepsAWholeMapWhole) { runSession(10, 20068, 8); }
TEST(RandomSession, TenNodesANewRootAPixelFromTheEdge) { runSession(10, 20137, 77); }
// A line on a pixel's edge, repainted in a small area after a drag, took a column a whole paint leaves.
TEST(RandomSession, TenNodesALineOnAPixelsEdgeRepaintedInPart) { runSession(10, 20155, 29); }
TEST(RandomSession, ThreeHundredNodesANewRootAtTheEdge) { runSession(300, 30004, 64); }
// A click on a node at 125 %, then a new root near the right edge of a map that still fits: the root's margin
// was given at the cost of the map's left edge, 10 points of it cut.
TEST(RandomSession, TenNodesANewRootsMarginLeavesAWholeMapWhole) { runSession(10, 73007, 3); }
// At 25 %, a layout switch and a new sibling that take a scroll bar away, or bring one, as the canvas grows: the
// canvas, now shorter than the view, was centred in it and the map moved 7 pixels; a reframe answering the scroll
// bars inside another took the canvas the other had set for its own.
TEST(RandomSession, TenNodesScrollBarsThatGoLeaveTheViewInPlace) { runSession(10, 73004, 57); }
// A zoom out to 25 % that takes a scroll bar away centres a map that fits: the view answering the scroll bar as
// one that keeps its place left the map 7 pixels off the middle.
TEST(RandomSession, TenNodesAZoomThatTakesAScrollBarAwayCentresTheMap) { runSession(10, 81066, 82); }
// The same zoom whose canvas, grown to where the zoom heads, brought both scroll bars back one after the other
// (on a busy machine, where the last frame of the zoom falls elsewhere): the view stood where the first bar left it.
TEST(RandomSession, TenNodesAZoomWhoseScrollBarsComeBackOneByOneCentresTheMap) { runSession(10, 81186, 107); }
// At 25 %, a new root far to the right brings a horizontal scroll bar: the canvas held the strip that bar covers
// too, which brought the vertical bar, and the view, narrowed, moved 16 pixels to hold the map.
TEST(RandomSession, TenNodesABarThatComesBringsNotTheOther) { runSession(10, 85056, 71); }
// Zoom Out to 50 % with a map that fits down: the canvas, shorter than the view and on the grid, stood the map
// 1.25 pixels off the middle.
TEST(RandomSession, TenNodesAZoomCentresAMapOnACanvasShorterThanTheView) { runSession(10, 85092, 19); }

// Seeds kept as they came, tuned to nothing. tests/CMakeLists.txt runs them apart from the rest, in shards.
class KeptSeeds : public ::testing::TestWithParam<std::pair<int, int>> {};
TEST_P(KeptSeeds, RandomSession)
{
    const auto [nodeCount, seed] = GetParam();
    runSession(nodeCount, std::uint64_t(seed), nodeCount == 10 ? 80 : 50);
}
std::vector<std::pair<int, int>> keptSeeds()
{
    std::vector<std::pair<int, int>> seeds;
    for (int i = 1; i <= 30; ++i) {
        seeds.emplace_back(10, 81000 + i);
        seeds.emplace_back(300, 82000 + i);
    }
    return seeds;
}
INSTANTIATE_TEST_SUITE_P(TenAndThreeHundredNodes, KeptSeeds, ::testing::ValuesIn(keptSeeds()),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "Nodes_Seed" + std::to_string(info.param.second);
                         });

// Sessions that also resize the window now and then, at once or as a drag of its corner does it, on seeds kept as
// they came.
class KeptSeedsWithResizes : public ::testing::TestWithParam<std::pair<int, int>> {};
TEST_P(KeptSeedsWithResizes, RandomSession)
{
    const auto [nodeCount, seed] = GetParam();
    runSession(nodeCount, std::uint64_t(seed), 50, true);
}
INSTANTIATE_TEST_SUITE_P(TenAndThreeHundredNodes, KeptSeedsWithResizes,
                         ::testing::Values(std::pair(10, 93001), std::pair(10, 93002), std::pair(10, 93003),
                                         std::pair(300, 94001), std::pair(300, 94002), std::pair(300, 94003)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "Nodes_Seed" + std::to_string(info.param.second);
                         });

// A new child's title typed long in a narrow window, wider than the view, which shows what it can of it; the window
// then made larger at once: the view, now wide enough, shows the node whole (it stayed where it was, the node 15
// points out of view: only a node the view held whole was kept through a resize).
TEST(RandomSession, TenNodesWithResizesANodeWiderThanTheViewIsShownWholeOnceTheWindowHoldsIt)
{
    runSession(10, 73205, 136, true);
}

// At 25 %, the window of a map shown whole made wider and shorter in one step, the view at the canvas's right end:
// the view moved down to keep the map whole, and stopped where the old height's scroll range ended, the map's
// bottom cut (Qt had clamped the horizontal offset to the new width and told it before it gave the vertical bar
// the new height's range).
TEST(RandomSession, TenNodesWithResizesAWindowMadeWiderAndShorterKeepsAWholeMapWhole)
{
    runSession(10, 91006, 152, true);
}

// On the ten-node map, a node's font made larger, the root's tree laid out vertically (and undone), the root
// deleted with its whole tree (Up from the root selects no other node), the view zoomed in and back to 100 % over
// the empty canvas: Ctrl+Z brings the map back, which fits, and the view shows it whole (it left the map's right
// edge 11 points out of view: an empty map did not count as shown whole).
TEST(RandomSession, TenNodesAMapThatAnUndoBringsBackIsShownWhole)
{
    using C = Command;
    RandomSession session(10, 0);
    EXPECT_TRUE(session.replay({{C::undo, ""}, {C::changeFontSize, "40"}, {C::select, "Trip to Lisbon"},
                                {C::switchLayout, ""}, {C::zoomIn, ""}, {C::select, "Flights 2"}, {C::undo, ""},
                                {C::arrowKey, "Up"}, {C::deleteNodes, ""}, {C::redo, ""}, {C::redo, ""},
                                {C::select, "Home"}, {C::zoomIn, ""}, {C::zoomDefault, ""}, {C::select, "Home"},
                                {C::select, "Home"}, {C::undo, ""}},
                               QStringLiteral("undo-brings-the-map-back-whole")));
}

// The map the user tried, opened from an indented text outline, switched from the horizontal layout to the
// vertical one and back: once the nodes have come to rest, nothing of the old drawing is left on the screen.
TEST(CanvasOnScreen, ALayoutSwitchLeavesNothingOfTheOldDrawing)
{
    test::OpenedMapWindow map("Plan.txt", "Plan\n\tResearch the market\n\tWrite a business plan\n\tLaunch\n\t\tParty\n"
                                          "\tFind investors\n\tHire a small team\n");
    ASSERT_EQ(map.document->project().graph.count(), 7u);
    auto* pane = map.window->findChild<DocumentStyleInspector*>();
    ASSERT_NE(pane, nullptr);
    pane->loadViewIfNeeded();
    for (const QString& layout : {QStringLiteral("Vertical"), QStringLiteral("Horizontal"), QStringLiteral("Vertical")}) {
        const int index = pane->layoutTypeSelector->findText(layout);
        pane->layoutTypeSelector->setCurrentIndex(index);
        emit pane->layoutTypeSelector->activated(index);
        ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
        std::string problem;
        EXPECT_TRUE(test::screenShowsFreshPaint(map.scrollView(), map.canvas(), QStringLiteral("plan-") + layout, problem))
            << "after switching to " << layout.toStdString() << ", " << problem;
    }
    test::saveScreenshot(map.window.get(), QStringLiteral("plan-vertical"));
}

// A pasted list: a node with three hundred children, every branch line in view starting at it. Tab adds a child
// at the far end of the list, the children glide to their new places and the view scrolls to the new one; Escape
// and Left bring the view back to the node, where the lines converge. After each, the screen is a fresh paint.
TEST(CanvasOnScreen, ANewChildOfANodeWithManyChildrenLeavesTheScreenAsAFreshPaint)
{
    std::string outline = "Pasted\n\tList\n";
    for (int i = 1; i <= 300; ++i)
        outline += "\t\tItem " + std::to_string(i) + "\n";
    test::OpenedMapWindow map("List.txt", outline);
    ASSERT_EQ(map.document->project().graph.count(), 302u);
    QApplication::setCursorFlashTime(0); // the caret stays drawn: a blink is no stale pixel
    const auto key = [&map](int key) {
        map.canvas()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(map.canvas(), Qt::Key(key));
        ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
    };
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    ASSERT_EQ(map.document->project().selectedNodeUIDs.size(), 1u);
    const std::int64_t list = map.document->project().selectedNodeUIDs.front();
    for (int press = 1; press <= 2; ++press) {
        const std::size_t children = map.document->project().graph.node(list)->childrenUIDs.size();
        key(Qt::Key_Tab);
        EXPECT_EQ(map.document->project().graph.node(list)->childrenUIDs.size(), children + 1);
        std::string problem;
        EXPECT_TRUE(test::screenShowsFreshPaint(map.scrollView(), map.canvas(),
                                                QStringLiteral("list-new-child-%1").arg(press), problem))
            << "after Tab " << press << ", " << problem;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        key(Qt::Key_Left);
        EXPECT_TRUE(test::screenShowsFreshPaint(map.scrollView(), map.canvas(),
                                                QStringLiteral("list-back-%1").arg(press), problem))
            << "back at the list after Tab " << press << ", " << problem;
    }
    test::saveScreenshot(map.window.get(), QStringLiteral("list-back"));
    QApplication::setCursorFlashTime(1000);
}

// The window of a map of 50,000 nodes made larger by the window manager (as a drag of its frame asks it), then again
// in steps as a drag of its corner does it, then zoomed in twice: after each, every node, title and line in view
// stands where the map has it, and the screen is a fresh paint. After each enlargement the nodes in the area the
// view gained are on the screen, as its pixels show them: a fresh paint that drew too little would agree with a
// screen left so.
TEST(CanvasOnScreen, AWindowOfALargeMapMadeLargerShowsTheMapInItsNewArea)
{
    velquine::testing::WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    test::OpenedMapWindow map(50000);
    map.window->move(0, 0);
    map.window->resize(1000, 700);
    const auto showsTheMap = [&map](const QString& name) {
        ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
        std::string problem;
        EXPECT_TRUE(test::screenShowsFreshPaint(map.scrollView(), map.canvas(), QStringLiteral("large-map-") + name, problem))
            << name.toStdString() << ": " << problem;
    };
    const auto showsTheNodesGained = [&map](const Rect& before, const QString& name) {
        const Rect grown = map.visible();
        ASSERT_GT(grown.width() * grown.height(), before.width() * before.height() * 1.5);
        int checked = 0;
        const std::string missing = test::nodesNotOnScreen(map.scrollView(), map.canvas(), map.document->project(),
                                                           grown, before, QStringLiteral("large-map-") + name, &checked);
        EXPECT_TRUE(missing.empty()) << name.toStdString() << ": " << missing;
        EXPECT_GE(checked, 2) << name.toStdString() << ": too few nodes wholly in the area gained, beside "
                               << test::describeRect(before) << " in " << test::describeRect(grown);
    };
    showsTheMap(QStringLiteral("small"));

    Rect before = map.visible();
    xdotool({QStringLiteral("windowsize"), QString::number(map.window->winId()), QStringLiteral("1400"),
             QStringLiteral("950")});
    ASSERT_TRUE(QTest::qWaitFor([&map] { return map.window->size() == QSize(1400, 950); }, waitPatience))
        << "the window manager made the window " << map.window->width() << "x" << map.window->height();
    showsTheMap(QStringLiteral("larger-by-the-window-manager"));
    showsTheNodesGained(before, QStringLiteral("larger-by-the-window-manager"));

    before = map.visible();
    const QSize from = map.window->size(), to(1800, 1150);
    for (int step = 1; step <= 20; ++step) {
        map.window->resize(from + (to - from) * step / 20);
        QApplication::processEvents();
    }
    showsTheMap(QStringLiteral("larger"));
    showsTheNodesGained(before, QStringLiteral("larger"));
    for (int zoom = 1; zoom <= 2; ++zoom) {
        map.triggerMenuItem(QStringLiteral("Zoom &In"));
        showsTheMap(QStringLiteral("zoomed-in-%1").arg(zoom));
    }
    test::saveScreenshot(map.window.get(), QStringLiteral("large-map-larger"));
}
