#include "editor/ViewPlacement.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "canvas/GraphView.h"
#include "canvas/layers/NodeGeometry.h"
#include "editor/GraphViewController.h"
#include "kit/ScrollView.h"
#include "platform/RunLoop.h"

namespace velquine {

namespace {

// Scroll offsets are whole pixels. A canvas whose edges lie on a grid of this many points moves by whole pixels
// when its rectangle changes, at every magnification in quarter steps, so putting the visible part back after
// a change lands exactly where it was.
constexpr double canvasGrid = 4;

double gridBelow(double v) { return std::floor(v / canvasGrid) * canvasGrid; }
double gridAbove(double v) { return std::ceil(v / canvasGrid) * canvasGrid; }

Rect onCanvasGrid(const Rect& r)
{
    const double minX = gridBelow(r.minX()), minY = gridBelow(r.minY());
    return Rect(minX, minY, gridAbove(r.maxX()) - minX, gridAbove(r.maxY()) - minY);
}

// The canvas widened to hold the part of it on screen where it stands, also once a scroll bar goes away and
// the view grows to its largest size. Along an axis where the canvas reaches before the view, its scroll bar
// stays (the view is scrolled along it), and the canvas holds the view's largest extent there when the other
// axis's scroll bar can go away, that is when the canvas fits the view's largest extent along that other axis:
// the bar gone widens the view where it stands, not pushed back from the canvas's far edge. A bar that stays
// leaves the view as it is and asks for no room. Along an axis where the view stands at the canvas's start,
// the view grows from there and needs no more room. A bar that the canvas brings covers a strip of what the
// view shows: that strip is not held, or holding it would bring the other bar too and narrow the view.
Rect holdingInPlace(Rect canvas, Rect shown, const ScrollView& scroll)
{
    const Size barred = scroll.visibleSizeFor(onCanvasGrid(canvas.unionWith(shown)).size);
    if (barred.width < shown.width())
        shown.size.width = std::max(0.0, gridBelow(shown.minX() + barred.width) - shown.minX());
    if (barred.height < shown.height())
        shown.size.height = std::max(0.0, gridBelow(shown.minY() + barred.height) - shown.minY());
    canvas = onCanvasGrid(canvas.unionWith(shown));
    const Size largest = scroll.largestVisibleSize();
    Size room = shown.size;
    if (canvas.minX() < shown.minX() && canvas.height() <= largest.height)
        room.width = std::max(room.width, largest.width);
    if (canvas.minY() < shown.minY() && canvas.width() <= largest.width)
        room.height = std::max(room.height, largest.height);
    return onCanvasGrid(canvas.unionWith(Rect(shown.origin, room)));
}

// An extent along one axis: x across, y down.
struct Span {
    double min = 0, max = 0;
    double length() const { return max - min; }
    double middle() const { return (min + max) / 2; }
};

Span spanOf(const Rect& r, bool across)
{
    return across ? Span{r.minX(), r.maxX()} : Span{r.minY(), r.maxY()};
}

Rect withSpan(const Rect& r, bool across, Span span)
{
    return across ? Rect(span.min, r.minY(), span.length(), r.height())
                  : Rect(r.minX(), span.min, r.width(), span.length());
}

// Along an axis where the canvas is shorter than the view, the scroll view stands it in the middle at a whole
// pixel, and the canvas's edges lie on the grid: together they put the point the canvas was widened about up to
// half a grid step and half a pixel off the view's middle. Its edges are moved by a few grid steps, the canvas
// reaching no less than it must and no further than the view, to the pair that stands the point nearest the
// view's middle; of pairs as near, the one moved least.
Span centredOnGrid(Span canvas, Span needed, double middle, int viewPixels, double magnification)
{
    constexpr int reach = 4; // grid steps each way: enough for every magnification the view allows
    Span best = canvas;
    double bestError = std::numeric_limits<double>::infinity();
    int bestSteps = 0;
    for (int top = -reach; top <= reach; ++top) {
        for (int bottom = -reach; bottom <= reach; ++bottom) {
            const Span span{canvas.min - top * canvasGrid, canvas.max + bottom * canvasGrid};
            const int pixels = int(std::lround((span.max - span.min) * magnification));
            if (span.min > needed.min || span.max < needed.max || pixels > viewPixels)
                continue;
            const double start = ScrollView::centredOffset(viewPixels, pixels);
            const double error = std::abs(start + (middle - span.min) * magnification - viewPixels / 2.0);
            const int steps = std::abs(top) + std::abs(bottom);
            if (error < bestError - 1e-9 || (error <= bestError + 1e-9 && steps < bestSteps)) {
                best = span;
                bestError = error;
                bestSteps = steps;
            }
        }
    }
    return best;
}

// The canvas made to reach the rectangle a view is to show. Along an axis where the canvas is shorter than the
// rectangle, the scroll view keeps it in the middle of the view and does not scroll: the canvas is widened to
// stand about the rectangle's middle (centredOnGrid), and so shows the rectangle's middle there. Along the others
// it holds the rectangle where it stands (holdingInPlace).
Rect reaching(Rect canvas, Rect shown, const ScrollView& scroll)
{
    const Rect needed = canvas;
    bool centred[2] = {false, false}; // down, across
    for (const bool across : {true, false}) {
        const Span held = spanOf(canvas, across), wanted = spanOf(shown, across);
        centred[across] = held.length() < wanted.length();
        if (!centred[across])
            continue;
        const double half = std::max(wanted.middle() - held.min, held.max - wanted.middle());
        canvas = withSpan(canvas, across, {wanted.middle() - half, wanted.middle() + half});
    }
    if (!centred[0] && !centred[1])
        return holdingInPlace(canvas, shown, scroll);
    canvas = onCanvasGrid(canvas);
    const double magnification = scroll.magnification();
    const Size view = scroll.visibleSizeFor(canvas.size);
    for (const bool across : {true, false}) {
        if (!centred[across])
            continue;
        const int viewPixels = int(std::lround((across ? view.width : view.height) * magnification));
        const Span wanted = spanOf(shown, across);
        const Span held = centredOnGrid(spanOf(canvas, across), spanOf(needed, across), wanted.middle(), viewPixels,
                                        magnification);
        canvas = withSpan(canvas, across, held);
        const double start = std::max(wanted.min, held.min);
        shown = withSpan(shown, across, {start, std::max(start, std::min(wanted.max, held.max))});
    }
    return holdingInPlace(canvas, shown, scroll);
}

Rect frameOf(const Node& node)
{
    return Rect(node.center.x - node.size.width / 2, node.center.y - node.size.height / 2, node.size.width,
                node.size.height);
}

// What the view shows of a node, or of the map, that it brings into view: the frame with what a selected node
// draws beyond it (ring, handles, the hover button's stub) and the view's margin beside that, as far as the
// view holds them.
Rect broughtIn(const Rect& frame, Size view, double magnification)
{
    return ScrollView::withRevealMargin(frame, selectionReach, view, magnification);
}

// The frame with what a selected node draws beyond it: what showing the node whole shows.
Rect drawnFrame(const Rect& frame) { return frame.insetBy(-selectionReach, -selectionReach); }

bool fits(const Rect& shown, Size view) { return shown.width() <= view.width && shown.height() <= view.height; }

// The rectangle with x and y exchanged: what is worked out across is worked out down on the exchanged one.
Rect transposed(const Rect& r) { return Rect(r.minY(), r.minX(), r.height(), r.width()); }

// The view moved as little as needed, along each axis where the rectangle fits in it, to hold the rectangle.
Rect movedToHold(Rect view, const Rect& shown)
{
    if (shown.width() <= view.width()) {
        if (shown.minX() < view.minX())
            view.origin.x = shown.minX();
        else if (shown.maxX() > view.maxX())
            view.origin.x = shown.maxX() - view.width();
    }
    if (shown.height() <= view.height()) {
        if (shown.minY() < view.minY())
            view.origin.y = shown.minY();
        else if (shown.maxY() > view.maxY())
            view.origin.y = shown.maxY() - view.height();
    }
    return view;
}

Point nearestPoint(const Rect& r, Point p) { return {std::clamp(p.x, r.minX(), r.maxX()), std::clamp(p.y, r.minY(), r.maxY())}; }

// The left edge of a view of that width across the map: the map in the middle where it fits, else the view's
// own edge kept within the map as drawn with the view's margin beside it, so that a node at the map's edge
// comes whole and no more than the margin of empty canvas shows beyond it.
double acrossMap(double viewMinX, double viewWidth, const Rect& map, double magnification)
{
    if (map.width() <= viewWidth)
        return map.midX() - viewWidth / 2;
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const Rect room = broughtIn(map, Size{unbounded, unbounded}, magnification);
    return std::clamp(viewMinX, room.minX(), room.maxX() - viewWidth);
}

// The view moved along each axis to show as much of the map as it can (acrossMap).
Rect showingMap(Rect view, const Rect& map, double magnification)
{
    if (map.isNull())
        return view;
    view.origin.x = acrossMap(view.minX(), view.width(), map, magnification);
    view.origin.y = acrossMap(view.minY(), view.height(), transposed(map), magnification);
    return view;
}

// The view of that size centred on the point, then moved to show as much of the map as it can. A point of the
// map stays in view.
Rect centredShowingMap(Point centre, Size size, const Rect& map, double magnification)
{
    return showingMap(Rect::centeredAt(centre, size), map, magnification);
}

// The rectangle cut, along each axis where the map fits a view of that size, to the map widened by the room the
// view has beyond it.
Rect withinRoomAround(const Rect& r, const Rect& map, Size view)
{
    const double spareX = view.width - map.width(), spareY = view.height - map.height();
    double minX = r.minX(), maxX = r.maxX(), minY = r.minY(), maxY = r.maxY();
    if (spareX >= 0) {
        minX = std::max(minX, map.minX() - spareX);
        maxX = std::min(maxX, map.maxX() + spareX);
    }
    if (spareY >= 0) {
        minY = std::max(minY, map.minY() - spareY);
        maxY = std::min(maxY, map.maxY() + spareY);
    }
    return Rect(minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY));
}

} // namespace

ViewPlacement::ViewPlacement(GraphViewController& controller, ScrollView* scrollView)
    : controller_(controller), scrollView_(scrollView)
{
}

void ViewPlacement::watchScrollView()
{
    if (!scrollView_)
        return;
    std::weak_ptr<GraphViewController> weakController = controller_.weak_from_this();
    QObject::connect(scrollView_, &ScrollView::boundsChanged, scrollView_, [weakController] {
        if (auto controller = weakController.lock(); controller && !controller->placement().reframing_)
            controller->placement().scrollViewBoundsChanged();
    });
}

// ---- The canvas ----

void ViewPlacement::reframeForMap(const Rect& mapCanvas, bool force)
{
    GraphView* view = controller_.graphView();
    if (!view)
        return;
    // The canvas also holds the part of it on screen (and where a scroll under way ends), so that a map that
    // shrinks or moves away never takes the ground from under the view.
    Rect canvasRect = onCanvasGrid(mapCanvas);
    if (scrollView_ && !force && !canvasRect_.isEmpty()) {
        for (const Rect& shown : {view->visibleRect(), scrollView_->targetVisibleRect()})
            canvasRect = holdingInPlace(canvasRect, shown, *scrollView_);
    }
    if (!force && canvasRect == canvasRect_)
        return;
    reframeCanvas(canvasRect);
}

// The scroll view keeps its magnification throughout: document points are what is remembered and put back, so
// no rounding of a zoom there and back moves the map, and a centring under way goes on to its end.
void ViewPlacement::reframeCanvas(const Rect& canvasRect)
{
    GraphView& view = *controller_.graphView();
    const Rect visible = view.visibleRect();
    canvasRect_ = canvasRect;
    const bool nested = std::exchange(reframing_, true);
    view.setFrameRect(canvasRect);
    if (scrollView_) {
        scrollView_->scrollToPoint(visible.origin);
        // What is worked out from the visible part next (whether the map still fits in view) sees the size the
        // new canvas leaves it, not the size it had before a scroll bar came or went.
        scrollView_->settleScrollBars();
    }
    reframing_ = nested;
    if (scrollView_ && !nested)
        scrollViewBoundsChanged(true);
}

void ViewPlacement::holdOnCanvas(const Rect& shown)
{
    GraphView* view = controller_.graphView();
    if (!view || !scrollView_ || canvasRect_.isEmpty() || shown.isNull())
        return;
    const Rect canvasRect = reaching(canvasRect_, shown, *scrollView_);
    if (canvasRect == canvasRect_)
        return;
    view->beginSyncLock();
    reframeCanvas(canvasRect);
    view->endSyncLock();
}

// ---- What the view keeps ----

ViewPlacement::ZoomedView ViewPlacement::zoomedView(const Rect& before) const
{
    ZoomedView kept;
    auto document = controller_.lockDocument();
    if (!document || !scrollView_ || document->project().graph.isEmpty())
        return kept;
    kept.map = document->project().graph.boundingRect();
    kept.mapWasWhole = ScrollView::holds(before, kept.map, scrollView_->magnification());
    kept.mapWasMet = before.intersects(kept.map);
    const std::vector<Node> selection = controller_.projectSelection();
    if (selection.size() == 1)
        kept.selected = frameOf(selection.front());
    return kept;
}

Rect ViewPlacement::keptInView(Rect view, const ZoomedView& kept, double magnification)
{
    if (kept.map.isNull())
        return view;
    if (kept.zooms) {
        // With no node selected, a view that met nothing of the map stays where it is.
        if (kept.mapWasMet || kept.selected) {
            view.origin.x = zoomedAcross(view, kept.map, kept.selected, magnification);
            view.origin.y = zoomedAcross(transposed(view), transposed(kept.map),
                                         kept.selected ? std::optional(transposed(*kept.selected)) : std::nullopt,
                                         magnification);
        }
    } else {
        // The margin is room taken when the view moves anyway: a map it still holds keeps it where it is.
        if (kept.mapWasWhole && !ScrollView::holds(view, kept.map, magnification))
            view = movedToHold(view, broughtIn(kept.map, view.size, magnification));
        // A selected node kept (one the view showed) is held along each axis where the view can hold it; when the
        // view moves for it, it takes the node's room.
        if (kept.selected && !ScrollView::holds(view, *kept.selected, magnification)) {
            Rect room = broughtIn(*kept.selected, view.size, magnification);
            // A map kept whole stays so: the node's room reaches beyond the map no further than the view can spare.
            if (kept.mapWasWhole)
                room = withinRoomAround(room, kept.map, view.size);
            view = movedToHold(view, room);
        }
    }
    // A view that showed part of the map goes on showing some: the part nearest to it.
    if (kept.mapWasMet && !view.intersects(kept.map))
        view = centredShowingMap(nearestPoint(kept.map, view.center()), view.size, kept.map, magnification);
    return view;
}

// A zoom moves the whole picture, so the view takes its place over the map afresh (acrossMap): where the map fits
// it stands in the middle, where it does not the view keeps the point it zooms about, but not beyond the map's
// room. A selected node comes whole, with its margin: one whose room would not be in view is centred, so that
// what stands around it comes into view too, else the view moves as little as needed.
double ViewPlacement::zoomedAcross(const Rect& view, const Rect& map, const std::optional<Rect>& selected,
                                   double magnification)
{
    double minX = acrossMap(view.minX(), view.width(), map, magnification);
    if (!selected || map.width() <= view.width())
        return minX;
    const Rect room = broughtIn(*selected, view.size, magnification);
    // Whether the view holds the room across, by the view's own rule.
    if (!ScrollView::holds(Rect(minX, room.minY(), view.width(), room.height()), room, magnification))
        minX = acrossMap(selected->midX() - view.width() / 2, view.width(), map, magnification);
    if (room.width() <= view.width())
        minX = std::clamp(minX, room.maxX() - view.width(), room.minX());
    return minX;
}

// The canvas only grows here (showView), so the scroll bars come at most once each: a pass for each, and one for
// the visible part as the zoom left it. A pass's canvas brings bars even though it holds no strip a bar it brings
// covers: along an axis where it is shorter than the view it is widened evenly about the middle of where the view
// goes, and one that reached further on one side of that middle than the other then passes the view. The view was
// placed for the size it had before those bars.
void ViewPlacement::placeZoom(const ZoomedView& kept)
{
    if (!scrollView_)
        return;
    ScrollView& view = *scrollView_;
    const bool placing = std::exchange(placingZoom_, true);
    const auto placed = qScopeGuard([this, placing] { placingZoom_ = placing; });
    view.settleScrollBars();
    for (int pass = 0; pass < 3; ++pass) {
        const Rect now = view.documentVisibleRect();
        const Rect rest = keptInView(now, kept, view.magnification());
        if (rest == now)
            return;
        const QSize area = view.viewport()->size();
        showView(rest, 0);
        view.settleScrollBars();
        if (view.viewport()->size() == area)
            return;
    }
}

// ---- Moves of the view ----

void ViewPlacement::showView(const Rect& shown, double animationDuration)
{
    if (!scrollView_)
        return;
    // Where the view comes to rest, moving as little as needed.
    holdOnCanvas(movedToHold(scrollView_->targetVisibleRect(), shown));
    scrollView_->scrollRectToVisible(shown, animationDuration);
}

// A node at the edge of the map would, centred, show part of the map cut off beside an empty part of the view:
// the view shows as much of the map as it can with the node in it instead.
void ViewPlacement::showMapAround(Point centre, double animationDuration)
{
    auto document = controller_.lockDocument();
    if (!document || !scrollView_)
        return;
    // The visible part without the scroll bars the canvas brings.
    scrollView_->settleScrollBars();
    const Rect visible = scrollView_->documentVisibleRect();
    const Rect map = document->project().graph.boundingRect();
    showView(centredShowingMap(centre, visible.size, map, scrollView_->magnification()), animationDuration);
}

void ViewPlacement::revealNode(std::int64_t uid)
{
    auto document = controller_.lockDocument();
    if (!document || !scrollView_)
        return;
    auto node = document->project().graph.node(uid);
    if (!node)
        return;
    // Where a centring under way comes to rest counts: it need not start again.
    ScrollView* scroll = scrollView_;
    const Rect frame = frameOf(*node);
    if (scroll->holds(drawnFrame(frame)))
        return;
    // A node in view but for what it draws beside it (its handles at the edge) comes whole with its margin, the
    // view moving as little as needed; one further out is centred.
    if (scroll->holds(frame)) {
        const Size view = scroll->targetVisibleRect().size;
        Rect room = broughtIn(frame, view, scroll->magnification());
        // A map shown whole stays so: the node's room reaches beyond the map no further than the view can spare.
        const Rect map = document->project().graph.boundingRect();
        if (fits(map, view) && scroll->holds(map))
            room = withinRoomAround(room, map, view);
        showView(room, 0.5);
        return;
    }
    controller_.layoutView().centerSelectedNodeShowingMap();
}

bool ViewPlacement::showsWholeMap(const Graph& graph) const
{
    return scrollView_ && (graph.isEmpty() || scrollView_->holds(graph.boundingRect()));
}

void ViewPlacement::keepMapInView(bool mapWasWhole)
{
    auto document = controller_.lockDocument();
    if (!document || !scrollView_ || document->project().graph.isEmpty())
        return;
    const Rect map = document->project().graph.boundingRect();
    const Rect visible = scrollView_->targetVisibleRect();
    const double magnification = scrollView_->magnification();
    if (mapWasWhole && fits(map, visible.size) && !ScrollView::holds(visible, map, magnification)) {
        showView(broughtIn(map, visible.size, magnification), 0.5);
        return;
    }
    // A view that shows nothing of the map (it went elsewhere) shows the part nearest to it; a single selected
    // node is revealed instead.
    if (visible.intersects(map) || controller_.projectSelection().size() == 1)
        return;
    showView(centredShowingMap(nearestPoint(map, visible.center()), visible.size, map, magnification), 0.5);
}

void ViewPlacement::revealLater(std::int64_t uid)
{
    RunLoop::post([weakController = controller_.weak_from_this(), uid] {
        if (auto controller = weakController.lock())
            controller->placement().revealNode(uid);
    });
}

void ViewPlacement::keepMapInViewLater(bool mapWasWhole)
{
    RunLoop::post([weakController = controller_.weak_from_this(), mapWasWhole] {
        if (auto controller = weakController.lock())
            controller->placement().keepMapInView(mapWasWhole);
    });
}

// A change of the whole project (a commit, a cancel, undo and redo) may move the selected node away from the
// part of the map on screen, or bring back one that was elsewhere: a single selected node is revealed afterwards.
void ViewPlacement::revealSelectionLater()
{
    if (const std::vector<Node> selection = controller_.projectSelection(); scrollView_ && selection.size() == 1)
        revealLater(selection.front().uid);
}

void ViewPlacement::centreAfterForcedReload()
{
    std::weak_ptr<GraphViewController> weakController = controller_.weak_from_this();
    RunLoop::post([weakController] {
        auto controller = weakController.lock();
        if (!controller)
            return;
        controller->layoutView().forceReloadModel();
        // At once: the window may be on screen by now, and a map gliding there would move the node the user
        // is about to click from under the pointer.
        RunLoop::post([weakController] {
            if (auto again = weakController.lock())
                again->layoutView().centerSelectedNodeShowingMap(0);
        });
    });
}

// ---- Answers to a visible area that changed ----

void ViewPlacement::scrollViewBoundsChanged(bool canvasReframed)
{
    if (!scrollView_)
        return;
    ScrollView* scroll = scrollView_;
    const ShownArea now{scroll->viewport()->size(), scroll->documentVisibleRect(), scroll->magnification()};
    const ShownArea before = std::exchange(shown_, now);
    if (placingZoom_ || now.viewportSize == before.viewportSize || now.magnification != before.magnification
        || before.visible.isEmpty())
        return;
    // A scroll under way (one that reveals a node beyond the edge) goes on to where it was going: that is the view
    // that narrowed or grew.
    visibleAreaResized(scroll->isAnimatingScroll() ? Rect(scroll->targetVisibleRect().origin, before.visible.size)
                                                   : before.visible,
                       canvasReframed);
}

void ViewPlacement::visibleAreaResized(const Rect& before, bool keepOrigin)
{
    if (!scrollView_)
        return;
    ZoomedView kept = zoomedView(before);
    // A selected node the view showed is held again: one it held whole, and one it showed as much of as it could
    // (wider or taller than the view, say, as its title is typed in a narrow window), which a view grown to hold it
    // shows whole. One the user scrolled out of view stays out.
    if (kept.selected && !before.intersects(*kept.selected))
        kept.selected.reset();
    // Kept in place, the canvas reaches the part uncovered instead of being centred (showView).
    const Rect now = scrollView_->targetVisibleRect();
    const Rect start = keepOrigin ? Rect(before.origin, now.size) : now;
    if (const Rect rest = keptInView(start, kept, scrollView_->magnification()); !(rest == now))
        showView(rest, 0);
}

} // namespace velquine
