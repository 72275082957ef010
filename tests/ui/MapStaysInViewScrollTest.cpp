// The map stays in view in a real editor window while scroll bars come and go, titles wrap and the view narrows
// or zooms (see MapStaysInViewTest).

#include <QComboBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include "DrawnNode.h"
#include "MapInView.h"
#include "OpenedMapWindow.h"
#include "ScreenCheck.h"
#include "UiTestSupport.h"
#include "canvas/NodeTitleEditor.h"
#include "inspector/DocumentStyleInspector.h"
#include "platform/RunLoop.h"
#include "platform/UndoManager.h"
#include "support/QtWait.h"

using namespace velquine;
using namespace velquine::test;

// Zoomed out to 25 %, a node far below the rest makes the canvas taller than the view and one far to the right
// wider. With the view at the canvas's top and right edges, the node below is deleted: the vertical scroll bar
// goes away and the view grows to the right, where it stands, not pushed back from the canvas's right edge.
TEST(MapStaysInView, AScrollBarThatGoesAwayLeavesTheViewWhereItStands)
{
    OpenedMap map(1);
    ScrollView* scroll = zoomOutToAQuarter(map);
    ASSERT_EQ(scroll->magnification(), 0.25);
    QScrollBar* verticalBar = scroll->verticalScrollBar();
    // The largest view, without scroll bars.
    const Size largest = scroll->largestVisibleSize();
    // The canvas reaches half a screen beyond the map on every side: Below stands low enough to take it past the
    // view's bottom edge, and high enough for the view at the canvas's top to hold it.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const Node below = [&] {
        VQDocument& document = *map.document;
        document.beginEditingSession("Place");
        Node made = document.createRootNode("Below", {0, map.visible().maxY() - screen.height() / 2 + 200}, true);
        document.createRootNode("Far right", {largest.width - screen.width() + 200, 0}, true);
        document.commitEditingSession();
        return made;
    }();
    map.settle();
    const Rect canvas = map.canvas()->boundsRect();
    scroll->scrollToPoint({canvas.maxX() - map.visible().width(), canvas.minY()});
    map.settle();
    ASSERT_TRUE(verticalBar->isVisible());
    ASSERT_TRUE(map.visible().contains(map.document->project().graph.boundingRect()))
        << describeRect(map.document->project().graph.boundingRect()) << " in " << describeRect(map.visible());
    const Rect before = map.visible();
    QTest::mouseClick(map.canvas(), Qt::LeftButton, {},
                      map.canvas()->widgetRectFromLayer(Rect(below.center.x, below.center.y, 0, 0)).topLeft().toPoint());
    map.settle();
    ASSERT_EQ(map.document->project().selectedNodeUIDs, std::vector<std::int64_t>{below.uid});
    QTest::keyClick(map.canvas(), Qt::Key_Delete);
    map.settle();
    ASSERT_EQ(map.document->project().graph.count(), 2u);
    ASSERT_FALSE(verticalBar->isVisible());
    EXPECT_EQ(map.visible().origin, before.origin) << describeRect(before) << " became " << describeRect(map.visible());
    test::saveScreenshot(map.window.get(), QStringLiteral("scroll-bar-gone"));
}

// Zoomed out to 25 %, a map seen whole grows a little past the view's left edge while a node moved far down makes
// the canvas taller: the vertical scroll bar that comes narrows the view below the map's new width. The map no longer
// fits, and the view, which still holds the selected node, stays where it stands (it moved to show the map whole
// by the width it had before the scroll bar came).
TEST(MapStaysInView, AMapThatNoLongerFitsOnceAScrollBarComesLeavesTheViewWhereItStands)
{
    OpenedMap map(1);
    ScrollView* scroll = zoomOutToAQuarter(map);
    ASSERT_EQ(scroll->magnification(), 0.25);
    QScrollBar* verticalBar = scroll->verticalScrollBar();
    const double bar = verticalBar->sizeHint().width() / 0.25;
    VQDocument& document = *map.document;
    const Rect view = map.visible();
    ASSERT_FALSE(verticalBar->isVisible());
    // Two roots spanning all the view but a scroll bar and a margin.
    const Rect root = map.selectedFrame();
    const double y = view.midY();
    document.beginEditingSession("Place");
    const Node left = document.createRootNode("Left", {view.minX() + root.width(), y}, true);
    const Node right = document.createRootNode("Right", {view.maxX() - bar - 20 - root.width(), y}, true);
    const Node below = document.createRootNode("Below", {view.midX(), y + 2 * root.height()}, true);
    document.commitEditingSession();
    map.settle();
    QTest::mouseClick(map.canvas(), Qt::LeftButton, {},
                      map.canvas()->widgetRectFromLayer(Rect(right.center.x, right.center.y, 0, 0)).topLeft().toPoint());
    map.settle();
    ASSERT_EQ(document.project().selectedNodeUIDs, std::vector<std::int64_t>{right.uid});
    const Rect whole = document.project().graph.boundingRect();
    scroll->scrollToPoint({whole.minX() - 10, view.minY()});
    map.settle();
    const Rect before = map.visible();
    ASSERT_TRUE(before.contains(whole)) << describeRect(whole) << " in " << describeRect(before);
    // A canvas no taller than the view shows no vertical scroll bar.
    EXPECT_LE(map.canvas()->boundsRect().height(), before.height());
    EXPECT_FALSE(verticalBar->isVisible());

    // Left moves out past the view's edge, the map a little narrower than the view without a scroll bar.
    const double widest = scroll->largestVisibleSize().width;
    ASSERT_EQ(whole.minX(), test::frameOfNode(document.project().graph.node(left.uid).value()).minX());
    document.beginEditingSession("Move");
    Node moved = document.project().graph.node(left.uid).value();
    moved.center.x -= widest - bar / 2 - whole.width();
    Node down = document.project().graph.node(below.uid).value();
    down.center.y += scroll->largestVisibleSize().height - QGuiApplication::primaryScreen()->size().height();
    document.updateNodes({moved, down}, NodeUpdateOperation::position, false);
    document.commitEditingSession();
    map.settle();
    const Rect grown = document.project().graph.boundingRect();
    ASSERT_TRUE(verticalBar->isVisible());
    ASSERT_GT(grown.width(), map.visible().width());
    ASSERT_LE(grown.width(), widest);
    EXPECT_EQ(map.visible().origin, before.origin) << describeRect(before) << " became " << describeRect(map.visible());
}

// A title typed on a new child at the right of a map shown whole grows the map past the view, then wraps and
// narrows it again: the view follows the growing node while the map does not fit, and shows the whole map again
// once it does, instead of staying where the widest title took it.
TEST(MapStaysInView, ATitleThatWrapsBringsTheWholeMapBackIntoView)
{
    OpenedMap map(1);
    ScrollView* scroll = map.scrollView();
    const QString title = QStringLiteral("Write a business planWrite a business plan");
    // The map's width at its widest while the title is typed, and once it is typed.
    const auto typeTitle = [&] {
        QTest::keyClick(map.canvas(), Qt::Key_Home);
        QTest::keyClick(map.canvas(), Qt::Key_Tab);
        map.settle();
        double widest = 0;
        for (const QChar letter : title) {
            QTest::keyClicks(map.canvas()->titleEditor(), letter);
            RunLoop::drain();
            widest = std::max(widest, map.document->project().graph.boundingRect().width());
        }
        map.settle();
        return std::pair{widest, map.document->project().graph.boundingRect().width()};
    };
    const auto [widest, typed] = typeTitle();
    ASSERT_GT(widest, typed + 10);
    QTest::keyClick(map.canvas()->titleEditor(), Qt::Key_Escape);
    map.settle();
    ASSERT_EQ(map.document->project().graph.count(), 1u);
    // Magnified so that the view is wider than the typed map and narrower than the widest.
    scroll->setMagnification(scroll->viewport()->width() / ((widest + typed) / 2));
    map.settle();
    const Rect whole = map.document->project().graph.boundingRect();
    scroll->scrollToPoint({whole.minX() - 1, whole.center().y - map.visible().height() / 2});
    map.settle();
    ASSERT_GT(map.visible().width(), typed);
    ASSERT_LT(map.visible().width(), widest);
    typeTitle();
    const Rect grown = map.document->project().graph.boundingRect();
    const double pixel = 1 / scroll->magnification();
    EXPECT_TRUE(map.visible().insetBy(-pixel, -pixel).contains(grown))
        << describeRect(grown) << " in " << describeRect(map.visible());
    test::saveScreenshot(map.window.get(), QStringLiteral("title-wrapped-map-whole"));
}

// The window narrowed until the map's right edge stands two pixels inside the view's: the view, which still
// holds the map and its selected node, does not move to make room for a margin beside them.
TEST(MapStaysInView, ANarrowedViewThatStillHoldsTheMapStaysWhereItStands)
{
    OpenedMap map(10);
    ScrollView* scroll = map.scrollView();
    ASSERT_EQ(scroll->magnification(), 1.0);
    const QSize size = map.window->size();
    const auto viewportWidth = [scroll] { return scroll->viewport()->width(); };
    // How much narrower the view gets with the window.
    const int wide = viewportWidth();
    map.window->resize(size.width() - 40, size.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewportWidth() != wide; }, waitPatience));
    map.settle();
    const int narrowed = wide - viewportWidth();
    map.window->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewportWidth() == wide; }, waitPatience));
    map.settle();

    const Rect whole = map.document->project().graph.boundingRect();
    scroll->scrollToPoint({std::ceil(whole.maxX()) + 2 - (wide - narrowed), map.visible().minY()});
    map.settle();
    ASSERT_TRUE(map.visible().contains(whole)) << describeRect(whole) << " in " << describeRect(map.visible());
    const Rect before = map.visible();
    map.window->resize(size.width() - 40, size.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewportWidth() == wide - narrowed; }, waitPatience));
    map.settle();
    EXPECT_EQ(map.visible().origin, before.origin) << describeRect(before) << " became " << describeRect(map.visible());
    EXPECT_TRUE(map.visible().contains(map.selectedFrame()));
}

// A scroll under way that brings the selected node in from beyond the view's right edge, and the view narrowing
// before the scroll ends (a scroll bar that comes, a window made narrower): the node still ends wholly in view.
TEST(MapStaysInView, AViewThatNarrowsDuringAScrollKeepsTheNodeItBringsIn)
{
    OpenedMap map(10);
    ScrollView* scroll = map.scrollView();
    const Rect node = map.selectedFrame();
    const Size size = map.visible().size;
    scroll->scrollToPoint({node.minX() - size.width - 100, map.visible().minY()});
    map.settle();
    ASSERT_FALSE(map.visible().intersects(node)) << describeRect(node) << " in " << describeRect(map.visible());
    scroll->scrollRectToVisible(Rect(node.maxX() - size.width, map.visible().minY(), size.width, size.height), 0.5);
    ASSERT_TRUE(scroll->isAnimatingScroll());
    const QSize windowSize = map.window->size();
    map.window->resize(windowSize.width() - 40, windowSize.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.visible().width() < size.width; }, waitPatience));
    map.settle();
    EXPECT_TRUE(map.visible().contains(node)) << describeRect(node) << " in " << describeRect(map.visible());
}

// Zoomed out to 50 %, the rightmost node in view that has children is selected; at Actual Size (Ctrl+0) it
// stands in view with room for its selection ring, its children beside it, not pushed to the view's edge.
TEST(MapStaysInView, ActualSizeFromHalfBringsTheSelectedNodeInWithItsRingAndChildren)
{
    OpenedMap map(300);
    map.window->zoomLevelSelectorButton()->setCurrentIndex(1);
    map.window->changeZoomLevel();
    map.settle();
    ASSERT_EQ(map.scrollView()->magnification(), 0.5);
    const Graph& graph = map.document->project().graph;
    const auto subtreeFrame = [&graph](const Node& node) {
        Rect frame = test::frameOfNode(node);
        for (const Node& child : graph.nodes(node.childrenUIDs))
            frame = frame.unionWith(test::frameOfNode(child));
        return frame;
    };
    std::optional<Node> picked;
    for (const auto& [uid, node] : graph.nodeBin())
        if (!node.childrenUIDs.empty() && map.visible().contains(subtreeFrame(node))
            && (!picked || node.center.x > picked->center.x))
            picked = node;
    ASSERT_TRUE(picked);
    EXPECT_TRUE(clickThenActualSize(map, *picked));
    const Rect ringed = map.selectedFrame().insetBy(-8, -8);
    ASSERT_LT(subtreeFrame(*picked).width(), map.visible().width() / 2);
    EXPECT_TRUE(map.visible().contains(ringed)) << describeRect(ringed) << " in " << describeRect(map.visible());
    EXPECT_TRUE(map.visible().contains(subtreeFrame(*picked)))
        << describeRect(subtreeFrame(*picked)) << " in " << describeRect(map.visible());
    test::saveScreenshot(map.window.get(), QStringLiteral("actual-size-from-half"));
}

// A saved map of 37 nodes, a root with a branch of eleven items above it on the right, one to the left and one
// below on the right, its last item selected, is opened at 100 %: it does not fit, and the view stands over the
// lower branch. Zoomed out twice, to 50 %, the map fits and is shown whole and centred, not cut at its top branch
// with the lower part of the view empty.
TEST(MapStaysInView, ZoomingOutUntilAMapFitsShowsItWholeAndCentred)
{
    const VQProject project = tripWithThreeBranches();
    ASSERT_EQ(project.graph.count(), 37u);
    OpenedMap map(project);
    const Rect whole = map.document->project().graph.boundingRect();
    ASSERT_GT(whole.height(), map.visible().height());
    ASSERT_GT(map.visible().center().y, whole.center().y + 100)
        << describeRect(map.visible()) << " on " << describeRect(whole);
    for (const double magnification : {0.75, 0.5}) {
        map.triggerMenuItem(QStringLiteral("Zoom &Out"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return map.scrollView()->magnification() == magnification
                && test::windowAtRest(map.window.get(), map.canvas(), map.scrollView());
        }, waitPatience));
    }
    test::saveScreenshot(map.window.get(), QStringLiteral("zoomed-out-until-the-map-fits"));
    const Rect visible = map.visible();
    // A pixel is 2 points at 50 %.
    EXPECT_TRUE(visible.insetBy(-2, -2).contains(whole)) << describeRect(whole) << " in " << describeRect(visible);
    for (const double off : {visible.center().x - whole.center().x, visible.center().y - whole.center().y})
        EXPECT_LE(std::abs(off), 2) << describeRect(whole) << " in " << describeRect(visible);
}
