// Where a zoom leaves the view and its canvas, with the placement driven directly in a real window: the zoom's
// last step has changed the magnification and the scroll bars that go with it have not settled yet (Qt settles
// them on a later turn), so they settle while the placement works, every time, whatever the machine's load.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <cmath>

#include "ControllerEditor.h"
#include "OpenedMapWindow.h"
#include "UiTestSupport.h"
#include "editor/ViewPlacement.h"
#include "support/QtWait.h"

using namespace velquine;

namespace {

using test::describeRect;

::testing::AssertionResult centresWhereItFits(const ScrollView& scroll, const Rect& map)
{
    const Rect visible = scroll.documentVisibleRect();
    const double pixel = 1 / scroll.magnification() + 1e-9;
    if (map.width() <= visible.width() && std::abs(visible.midX() - map.midX()) > pixel)
        return ::testing::AssertionFailure() << "across: " << describeRect(map) << " in " << describeRect(visible);
    if (map.height() <= visible.height() && std::abs(visible.midY() - map.midY()) > pixel)
        return ::testing::AssertionFailure() << "down: " << describeRect(map) << " in " << describeRect(visible);
    return ::testing::AssertionSuccess();
}

// The canvas grows only where the view now goes: an edge of it that the view does not pass stays where it was.
::testing::AssertionResult grewOnlyTowardTheView(const Rect& before, const Rect& after, const Rect& visible)
{
    const auto kept = [](double was, double is, bool passed) { return passed || was == is; };
    if (kept(before.minX(), after.minX(), visible.minX() < before.minX())
        && kept(before.maxX(), after.maxX(), visible.maxX() > before.maxX())
        && kept(before.minY(), after.minY(), visible.minY() < before.minY())
        && kept(before.maxY(), after.maxY(), visible.maxY() > before.maxY()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "canvas " << describeRect(before) << " became " << describeRect(after)
                                         << " for the view " << describeRect(visible);
}

// An editor of a map of ten nodes, laid out and shown at 100 %.
struct TenNodeMap {
    TenNodeMap() : scroll(*editor.scrollView), placement(editor.controller->placement())
    {
        editor.document->projectForLoading() = test::makeTreeMap(10);
        editor.controller->layoutView().forceReloadModel();
        RunLoop::drain();
        map = editor.document->project().graph.boundingRect();
    }
    test::ControllerEditor editor;
    ScrollView& scroll;
    ViewPlacement& placement;
    Rect map;
};

// A map of ten nodes; at 100 % the view stands away from it (by the offset, in points), the canvas holding that
// part too. The zoom to 25 % ends there: the map fits and is centred, the canvas shorter than the view down and
// wider across, so that the horizontal scroll bar stays and the vertical one goes as the placement settles them.
// Answered as a view resized in place, that bar kept the view where it stood before the placement and widened
// the canvas toward it, away from the map.
TEST(ViewPlacement, AZoomsPlacementHoldsWhileItsScrollBarsSettle)
{
    for (const Point offset : {Point{1200, 0}, Point{-1200, 600}}) {
        TenNodeMap shown;
        auto& [editor, scroll, placement, map] = shown;
        const Rect opened = scroll.documentVisibleRect();
        ASSERT_TRUE(opened.contains(map)) << describeRect(map) << " in " << describeRect(opened);
        placement.showView(Rect(opened.minX() + offset.x, opened.minY() + offset.y, opened.width(), opened.height()), 0);
        RunLoop::drain();
        ViewPlacement::ZoomedView kept = placement.zoomedView(scroll.documentVisibleRect());
        kept.zooms = true;
        scroll.setMagnification(0.25);
        const Rect canvas = editor.graphView->boundsRect();
        // The vertical scroll bar of 100 % is still there: it goes as the placement settles the bars.
        EXPECT_TRUE(scroll.verticalScrollBar()->isVisible());
        placement.placeZoom(kept);
        test::saveScreenshot(&editor.window, QStringLiteral("placed-zoom-%1-%2").arg(offset.x).arg(offset.y));
        EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
        EXPECT_TRUE(centresWhereItFits(scroll, map)) << offset.x << ", " << offset.y;
        EXPECT_TRUE(grewOnlyTowardTheView(canvas, editor.graphView->boundsRect(), scroll.documentVisibleRect()))
            << offset.x << ", " << offset.y;
    }
}

// A zoom to 25 % whose canvas brings both scroll bars only as the placement widens it: at 100 % the view has stood
// at the left edge of where the zoom heads, then a little beyond its right edge (by two to three breadths of a
// scroll bar) and one breadth below it. The canvas then fits the view at 25 % with no bar, so the view there is
// wider than where the zoom headed, and the canvas, widened evenly about the map's middle to reach it, passes the
// view across: the horizontal bar comes and brings the vertical one. The view, placed for the size it had, was
// left where the bars put it, the map 7 pixels off the middle across and 4 down.
TEST(ViewPlacement, AZoomPlacesTheViewAgainForTheScrollBarsItsCanvasBrings)
{
    for (const double beyond : {2.0, 2.5, 3.0}) {
        TenNodeMap shown;
        auto& [editor, scroll, placement, map] = shown;
        // At 100 % points are pixels; the zoom heads for a view of this size about the map's middle.
        ASSERT_TRUE(scroll.horizontalScrollBar()->isVisible() && scroll.verticalScrollBar()->isVisible());
        const Size size = scroll.documentVisibleRect().size;
        const Size heading{size.width / 0.25, size.height / 0.25};
        const double bar = scroll.verticalScrollBar()->sizeHint().width();
        placement.showView(Rect({map.midX() - heading.width / 2, map.midY() - size.height / 2}, size), 0);
        RunLoop::drain();
        placement.showView(Rect({map.midX() + heading.width / 2 + beyond * bar - size.width,
                                 map.midY() + heading.height / 2 + bar - size.height},
                                size),
                           0);
        RunLoop::drain();
        editor.controller->layoutView().zoomTo(0.25, false);
        RunLoop::drain();
        test::saveScreenshot(&editor.window, QStringLiteral("zoom-brings-both-bars-%1").arg(beyond));
        EXPECT_EQ(scroll.magnification(), 0.25);
        EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible()) << beyond;
        EXPECT_TRUE(scroll.verticalScrollBar()->isVisible()) << beyond;
        EXPECT_TRUE(centresWhereItFits(scroll, map)) << beyond;
    }
}

} // namespace

// A map opened on a busy machine: its window is on screen before the centring that follows the first load runs.
// The view goes there at once: gliding, it would move the node the user is about to click from under the pointer.
TEST(ViewPlacement, TheCentringAfterTheFirstLoadGoesAtOnce)
{
    TenNodeMap shown;
    auto& [editor, scroll, placement, map] = shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.window, waitPatience));
    const Rect opened = scroll.documentVisibleRect();
    placement.showView(Rect(opened.minX() + 900, opened.minY() + 500, opened.width(), opened.height()), 0);
    RunLoop::drain();
    ASSERT_FALSE(scroll.documentVisibleRect().intersects(map));
    placement.centreAfterForcedReload();
    RunLoop::drain();
    EXPECT_FALSE(scroll.isAnimatingScroll());
    EXPECT_TRUE(scroll.documentVisibleRect().intersects(map)) << describeRect(scroll.documentVisibleRect());
}
