#pragma once

// Where the view of one editor window stands over its canvas.
//
// The canvas takes a rectangle that holds the map and the part of it on screen, so that a map that shrinks or
// moves never takes the ground from under the view (reframeForMap, holdOnCanvas). The scroll bars that come or go
// with the canvas's size, or with the window's, change the visible area without a command: what the view held
// before is held again (scrollViewBoundsChanged). A zoom places the view afresh over the map once it ends, and
// that placement holds while the scroll bars it brings settle (placeZoom). A node revealed comes with its margin,
// which never cuts a map the view shows whole (revealNode).
//
// The controller owns it and calls it; it reads the document and the selection through the controller.

#include <QPointer>
#include <QSize>

#include <cstdint>
#include <optional>

#include "platform/Geometry.h"

namespace velquine {

class Graph;
class GraphViewController;
class ScrollView;

class ViewPlacement {
public:
    ViewPlacement(GraphViewController& controller, ScrollView* scrollView);

    ScrollView* scrollView() const { return scrollView_; }
    // Answers the scroll view's changes of its visible area from now on.
    void watchScrollView();

    // ---- The canvas ----

    // The canvas takes the rectangle of the map's canvas, widened (unless forced) to hold the part on screen and
    // where a scroll under way ends. Nothing is done when it has that rectangle already, unless forced.
    void reframeForMap(const Rect& mapCanvas, bool force);
    // Widens the canvas so that a view that goes to the rectangle (document coordinates) shows it: it holds the
    // rectangle as a reload holds the part on screen, or, along an axis where it is shorter than the view, stands
    // evenly about the rectangle's middle. The part on screen stays where it is.
    void holdOnCanvas(const Rect& shown);

    // ---- What the view keeps ----

    // What a zoom or a resized view keeps in view, as the view showed it before: a map shown whole (while it
    // fits), some of a map shown in part, and the selected node; a zoom out shows whole a map that comes to fit.
    struct ZoomedView {
        Rect map = Rect::null();
        bool mapWasWhole = false;
        bool mapWasMet = false;
        std::optional<Rect> selected;
        // A zoom, which places the view over the map afresh (zoomedAcross), rather than a view resized by its
        // scroll bars, which moves as little as needed to keep what it held.
        bool zooms = false;
    };
    ZoomedView zoomedView(const Rect& before) const;
    // The view moved to keep that, at the magnification given.
    static Rect keptInView(Rect view, const ZoomedView& kept, double magnification);
    // Once a zoom has ended: the view rests where it keeps what the zoom kept, worked out on the visible part as
    // the canvas's size leaves it and again each time the canvas it takes brings a scroll bar. Meanwhile the
    // zoom's placement, not the view's place before the scroll bars changed, is what holds.
    void placeZoom(const ZoomedView& kept);

    // ---- Moves of the view ----

    // Scrolls to show the rectangle, the canvas widened first to reach the view that shows it.
    void showView(const Rect& shown, double animationDuration);
    // The view of its size centred on the point and moved to show as much of the map as it can: along each axis
    // where the map fits it is centred, along the others the view stays within the map.
    void showMapAround(Point centre, double animationDuration);
    // The node, as the project now holds it, is brought into view (centred, showing the map) unless it lies
    // entirely in view as drawn (with its ring, handles and the hover button's stub); one in view but for those
    // comes whole with the view's margin, the view moving as little as needed.
    void revealNode(std::int64_t uid);
    // Whether the view shows the whole of the graph's map (where a scroll under way ends). An empty map is shown
    // whole: a map that comes back (an undone deletion of every node) is kept whole while it fits, like one that grew.
    bool showsWholeMap(const Graph& graph) const;
    // After a change of the map: a map the view showed whole (mapWasWhole) that still fits and is not wholly in
    // view is brought into it, the view moving as little as needed; a view that shows nothing of the map, with
    // no single node selected (which is revealed instead), is moved to show the part of the map nearest to it.
    void keepMapInView(bool mapWasWhole);
    // revealNode and keepMapInView on the next turn, once the change has come to rest; the reveal of a single
    // selected node on the next turn.
    void revealLater(std::int64_t uid);
    void keepMapInViewLater(bool mapWasWhole);
    void revealSelectionLater();
    // After a forced reload: one more reload once every listener has seen the project, then the selection
    // centred (showing the map) on the turn after, at once.
    void centreAfterForcedReload();

    // ---- Answers to a visible area that changed ----

    // The visible area changed without a command: what the view held before is held again (visibleAreaResized).
    // canvasReframed: the canvas has just taken a new rectangle and the scroll bars it brought or took away are
    // answered; otherwise the window or its panes resized the view.
    void scrollViewBoundsChanged(bool canvasReframed = false);
    // After the visible area shrank or grew at one magnification, the view moving as little as needed: a map it
    // showed whole is held whole while it fits, and a single selected node it showed, whole or in part, is held
    // whole along each axis where the view can hold it (one wider than a narrow view, shown in part, comes whole
    // once the view grows to hold it); one the user scrolled wholly out of view stays out. With keepOrigin (scroll
    // bars that the canvas's own new size brought or took away) the view first keeps its place, where a canvas
    // shorter than the grown area would otherwise be centred in it, moving what the view showed.
    void visibleAreaResized(const Rect& before, bool keepOrigin = false);

private:
    // The left edge of the zoomed view across the map, with the selected node's frame.
    static double zoomedAcross(const Rect& view, const Rect& map, const std::optional<Rect>& selected,
                               double magnification);
    // The canvas takes the rectangle under the part of the map on screen, which stays where it is. Scroll bars
    // that come or go with it are answered once the canvas and the view stand where the reframe puts them.
    void reframeCanvas(const Rect& canvasRect);

    GraphViewController& controller_;
    QPointer<ScrollView> scrollView_;
    Rect canvasRect_; // the canvas rectangle of the last reframe
    bool reframing_ = false;
    // What the scroll view showed when its bounds last changed.
    struct ShownArea {
        QSize viewportSize;
        Rect visible;
        double magnification = 0;
    };
    ShownArea shown_;
    // While a zoom that has ended works out where the view rests.
    bool placingZoom_ = false;
};

} // namespace velquine
