// A real editor window opens centred on its map and shows the selected node with a margin around it as it
// zooms (see MapStaysInViewTest).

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

namespace {

// The part of the canvas visible when the canvas is first painted.
struct FirstPaint : QObject {
    explicit FirstPaint(ScrollView* scroll) : scroll(scroll) { scroll->documentView()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !visible)
            visible = scroll->documentVisibleRect();
        return false;
    }
    ScrollView* scroll;
    std::optional<Rect> visible;
};

} // namespace

// A new window on an empty map: the canvas is the map's rectangle on the 4-point grid, with no room kept for a
// horizontal scroll bar that cannot go away (the canvas is wider than the view); the view comes to rest centred.
TEST(MapStaysInView, ANewWindowOpensCentredOnACanvasOfTheMapsSize)
{
    ScopedStandardUserDefaults settings;
    registerFactoryDefaults();
    const std::shared_ptr<VQDocument> document = DocumentFactory::makeUntitledDocument();
    MindMapEditorWindowController window(document, QStringLiteral("map"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EditorContentViewController* content = window.contentViewController()->editorContentViewController();
    ScrollView* scroll = content->scrollView();
    FirstPaint firstPaint(scroll);
    std::optional<Rect>& firstPainted = firstPaint.visible;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    // The window's own event loop runs the deferred calls, as the program's does.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return firstPainted && RunLoop::pendingCount() == 0 && !scroll->isAnimatingScroll(); }, waitPatience));
    QApplication::processEvents();
    const Rect canvas = content->graphView()->boundsRect();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const Rect needed = document->project().graph.canvasRect(Size{double(screen.width()), double(screen.height())});
    ASSERT_GT(canvas.width(), scroll->largestVisibleSize().width);
    EXPECT_TRUE(canvas.contains(needed) && canvas.insetBy(4, 4).size.height < needed.height()
                && canvas.insetBy(4, 4).size.width < needed.width())
        << describeRect(canvas) << " for " << describeRect(needed);
    const Rect rest = scroll->documentVisibleRect();
    EXPECT_TRUE(rest.insetBy(rest.width() / 4, rest.height() / 4).contains(Point{0, 0})) << describeRect(rest);
    // The first frame already shows it there: the view does not start elsewhere and glide to the centre.
    ASSERT_TRUE(firstPainted);
    EXPECT_LT(std::hypot(firstPainted->center().x - rest.center().x, firstPainted->center().y - rest.center().y), 2.0)
        << "first painted " << describeRect(*firstPainted) << ", at rest " << describeRect(rest);
}

namespace {

// Between a node a command brings into view, as the canvas draws it (its ring, handles and the hover button's
// stub with it), and each edge of the visible part stand at least this many pixels of the view.
constexpr double marginPixels = 12;

// The selected node as the canvas draws it, in canvas points.
Rect drawnSelection(const OpenedMap& map)
{
    const auto& selection = map.document->project().selectedNodeUIDs;
    EXPECT_EQ(selection.size(), 1u);
    return selection.empty() ? Rect::null() : test::drawnNode(map.canvas(), selection.front());
}

// Whether the visible part shows the rectangle with the margin around it.
::testing::AssertionResult showsWithMargin(const OpenedMap& map, const Rect& shown)
{
    const Rect visible = map.visible();
    const double margin = marginPixels / map.scrollView()->magnification();
    if (visible.insetBy(margin, margin).contains(shown))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describeRect(shown) << " is not " << marginPixels
                                         << " px inside the visible " << describeRect(visible);
}

// Whether the map lies in the middle of the visible part along each axis where it fits, to that many pixels.
::testing::AssertionResult centresWhereItFits(const OpenedMap& map, double pixels = 1)
{
    const Rect visible = map.visible();
    const Rect whole = map.document->project().graph.boundingRect();
    const double pixel = pixels / map.scrollView()->magnification() + 1e-9;
    if (whole.width() <= visible.width() && std::abs(visible.midX() - whole.midX()) > pixel)
        return ::testing::AssertionFailure() << "across: " << describeRect(whole) << " in " << describeRect(visible);
    if (whole.height() <= visible.height() && std::abs(visible.midY() - whole.midY()) > pixel)
        return ::testing::AssertionFailure() << "down: " << describeRect(whole) << " in " << describeRect(visible);
    return ::testing::AssertionSuccess();
}

// Zooms with the window's zoom pop-up to the magnification, the view at rest.
void zoomWithPopUp(OpenedMap& map, double magnification)
{
    const auto& factors = MindMapEditorWindowController::zoomFactors;
    const auto factor = std::find(std::begin(factors), std::end(factors), magnification);
    ASSERT_NE(factor, std::end(factors));
    map.window->zoomLevelSelectorButton()->setCurrentIndex(int(factor - std::begin(factors)));
    map.window->changeZoomLevel();
    ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
    ASSERT_EQ(map.scrollView()->magnification(), magnification);
}

} // namespace

// Zoomed out to 50 %, the nodes at the map's far left, far right and bottom in turn are clicked, and Actual Size
// (Ctrl+0) is pressed: each stands in view as the canvas draws it, with a margin, not at the view's edge.
TEST(MapStaysInView, ActualSizeShowsANodeAtTheMapsEdgeWithAMargin)
{
    OpenedMap map(300);
    const Graph& graph = map.document->project().graph;
    const auto extreme = [&graph](auto better) {
        std::optional<Node> found;
        for (const auto& [uid, node] : graph.nodeBin())
            if (!found || better(node, *found))
                found = node;
        return *found;
    };
    using test::frameOfNode;
    const std::vector<std::pair<const char*, Node>> edges{
        {"far left", extreme([](const Node& a, const Node& b) { return frameOfNode(a).minX() < frameOfNode(b).minX(); })},
        {"far right", extreme([](const Node& a, const Node& b) { return frameOfNode(a).maxX() > frameOfNode(b).maxX(); })},
        {"bottom", extreme([](const Node& a, const Node& b) { return frameOfNode(a).maxY() > frameOfNode(b).maxY(); })}};
    for (const auto& [where, node] : edges) {
        SCOPED_TRACE(where);
        zoomWithPopUp(map, 0.5);
        map.scrollView()->scrollRectToVisible(test::frameOfNode(node).insetBy(-100, -100));
        map.settle();
        EXPECT_TRUE(clickThenActualSize(map, node));
        test::saveScreenshot(map.window.get(),
                             QStringLiteral("actual-size-edge-%1").arg(QString(where).replace(' ', '-')));
        EXPECT_TRUE(showsWithMargin(map, drawnSelection(map)));
    }
}

// A child made with Tab of a node near the view's right edge, its long title typed and committed with Return:
// the new node stands in view with its handles and a margin.
TEST(MapStaysInView, ANewNodeNearTheRightEdgeComesWithItsHandlesAndAMargin)
{
    OpenedMap map(10);
    const Rect frame = map.selectedFrame();
    const Rect visible = map.visible();
    map.scrollView()->scrollToPoint({frame.maxX() + 150 - visible.width(), frame.midY() - visible.height() / 2});
    map.settle();
    map.canvas()->setFocus();
    QTest::keyClick(map.canvas(), Qt::Key_Tab);
    map.settle();
    QTest::keyClicks(map.canvas()->titleEditor(), QStringLiteral("Car rental at the airport"));
    QTest::keyClick(map.canvas()->titleEditor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
    test::saveScreenshot(map.window.get(), QStringLiteral("new-node-near-the-right-edge"));
    EXPECT_EQ(map.document->project().graph.count(), 11u);
    EXPECT_TRUE(showsWithMargin(map, drawnSelection(map)));
}

// A map saved with its selection at the bottom, opened: the selected node stands in view with its handles and a
// margin, above the horizontal scroll bar.
TEST(MapStaysInView, AMapSavedWithItsSelectionAtTheBottomOpensShowingItWithAMargin)
{
    VQProject project = test::makeTreeMap(300);
    std::optional<Node> lowest;
    for (const auto& [uid, node] : project.graph.nodeBin())
        if (!lowest || node.center.y + node.size.height / 2 > lowest->center.y + lowest->size.height / 2)
            lowest = node;
    project.setSelectedNodes({*lowest});
    OpenedMap map(project);
    ASSERT_TRUE(test::waitForRest(map.window.get(), map.canvas(), map.scrollView()));
    test::saveScreenshot(map.window.get(), QStringLiteral("opened-with-the-selection-at-the-bottom"));
    ASSERT_TRUE(map.scrollView()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(showsWithMargin(map, drawnSelection(map)));
}

// Zoomed out to 25 %, a map that fits stands in the middle of the view, down as well as across.
TEST(MapStaysInView, ZoomingOutToAQuarterCentresAMapThatFits)
{
    OpenedMap map(tripWithThreeBranches());
    zoomWithPopUp(map, 0.25);
    test::saveScreenshot(map.window.get(), QStringLiteral("zoomed-out-to-a-quarter"));
    const Rect whole = map.document->project().graph.boundingRect();
    ASSERT_TRUE(map.visible().contains(whole)) << describeRect(whole) << " in " << describeRect(map.visible());
    EXPECT_TRUE(centresWhereItFits(map));
}

// Zoomed out a step at a time to 25 %, a map that fits brings no scroll bar: the canvas holds no strip of the
// earlier view that a bar would cover. The view centres the canvas, shorter than it, and the map stands as near
// the middle as whole pixels allow: the canvas's edges, on their grid, are chosen for it.
TEST(MapStaysInView, ZoomingOutStandsAFittingMapInTheMiddleToHalfAPixel)
{
    OpenedMap map(tripWithThreeBranches());
    for (const double magnification : {0.75, 0.5, 0.25})
        zoomWithPopUp(map, magnification);
    test::saveScreenshot(map.window.get(), QStringLiteral("zoomed-out-step-by-step"));
    const QWidget* canvas = map.scrollView()->documentView();
    EXPECT_LT(canvas->width(), map.scrollView()->viewport()->width());
    EXPECT_LT(canvas->height(), map.scrollView()->viewport()->height());
    EXPECT_TRUE(centresWhereItFits(map, 0.5));
}

// A tall map a little wider than the view, opened at 100 % on a node at its right side, zoomed out to 50 %: it
// then fits across but not down, and stands in the middle across, its left titles in view.
TEST(MapStaysInView, ZoomingOutCentresAMapThatFitsAcrossButNotDown)
{
    VQDocument document;
    document.beginEditingSession("Build");
    const Node root = document.createRootNode("Plan for the café at the old harbour", {0, 0}, false);
    for (int item = 1; item <= 60; ++item)
        document.createChildNode(root.uid, "Step " + std::to_string(item) + " of the plan, with everyone who helps");
    DocumentLayout(document).autoLayoutGraph(true);
    const Graph& graph = document.project().graph;
    document.projectForLoading().setSelectedNodes({graph.nodes(graph.node(root.uid)->childrenUIDs).at(0)});
    document.commitEditingSession();
    OpenedMap map(document.project());
    const Rect whole = map.document->project().graph.boundingRect();
    ASSERT_GT(map.visible().midX(), whole.midX() + 100);
    ASSERT_GT(whole.height(), map.visible().height() * 2);
    zoomWithPopUp(map, 0.5);
    test::saveScreenshot(map.window.get(), QStringLiteral("zoomed-out-fitting-across"));
    ASSERT_LE(whole.width(), map.visible().width());
    EXPECT_TRUE(centresWhereItFits(map));
    EXPECT_TRUE(showsWithMargin(map, drawnSelection(map)));
}
