// The canvas's input, handed to its gestures.

#include "canvas/CanvasGestures.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "canvas/CanvasSync.h"
#include "canvas/GraphView.h"
#include "kit/ScrollView.h"

namespace velquine {

// Every gesture shares the view and sync. The pan gesture hands its right click to the pointer
// gesture, which starts active.
CanvasGestures::CanvasGestures(GraphView& view, CanvasSync& sync)
    : drag(view, sync, titleEditing), ghost(view, sync), resize(view, sync), rubberBand(view, sync),
      pan(view, [this](Point point) { pointer.rightClick(point); }), titleEditing(view, sync),
      pointer(view, sync, *this), drop(view, sync), navigation(view), focus(view, sync), view_(view), sync_(sync),
      active_(&pointer)
{
    // While the left button is held, autoscrollTick runs every 100 ms to scroll toward a pointer
    // outside the visible area.
    autoscrollTimer_.setInterval(100);
    QObject::connect(&autoscrollTimer_, &QTimer::timeout, &autoscrollTimer_, [this] { autoscrollTick(); });
}

void CanvasGestures::setActive(CanvasGesture* gesture)
{
    // A null gesture falls back to the pointer, so active_ is never null, and the sync learns of
    // every change.
    active_ = gesture ? gesture : &pointer;
    sync_.setActiveGesture(active_);
}

bool CanvasGestures::keyPress(QKeyEvent* event)
{
    // Navigation keys come first. Only keys it declines reach the active gesture.
    return navigation.handleCanvasKey(event) || active_->key(event);
}

GestureInput CanvasGestures::input(const QMouseEvent& event, int clickCount)
{
    GestureInput input;
    input.point = view_.layerPointFromWidget(event.position());
    // The delta is measured in screen pixels since the previous event or autoscroll tick, then
    // divided by magnification: a 10-pixel move at 2x is 5 layer units.
    const QPointF moved = event.globalPosition() - lastGlobalPosition_;
    lastGlobalPosition_ = event.globalPosition();
    const ScrollView* scrollView = ScrollView::enclosingScrollView(&view_);
    const double magnification = scrollView ? scrollView->magnification() : 1.0;
    input.delta = {moved.x() / magnification, moved.y() / magnification};
    input.modifiers = event.modifiers();
    input.button = event.button();
    input.buttons = event.buttons();
    input.clickCount = clickCount;
    return input;
}

void CanvasGestures::press(const GestureInput& input)
{
    if (input.button != Qt::LeftButton && input.button != Qt::RightButton)
        return;
    // A gesture still under way (its release never arrived, or a title being typed) ends first.
    if (!isPointerActive())
        active_->cancel();
    // Every press goes first to the pointer gesture.
    setActive(nullptr);
    if (input.button == Qt::LeftButton) {
        pointerLocation_ = input.point;
        // Only the left button drives autoscroll, and its release stops the timer.
        autoscrollTimer_.start();
    }
    active_->press(input);
}

void CanvasGestures::move(const GestureInput& input)
{
    if (input.buttons & Qt::LeftButton)
        pointerLocation_ = input.point;
    // While either button is held, moves reach only the active gesture and the pointer's hover
    // tracking is skipped.
    if (input.buttons & (Qt::LeftButton | Qt::RightButton)) {
        active_->move(input);
        return;
    }
    // No button is down: a gesture that lasts while one is held and whose release never arrived is over.
    pointerLocation_ = input.point;
    if (!isPointerActive() && active_->followsButtons()) {
        active_->cancel();
        setActive(nullptr);
    }
    // Buttonless moves always reach the pointer gesture, even right after another was cancelled.
    pointer.move(input);
}

void CanvasGestures::release(const GestureInput& input)
{
    lastClickLocation_ = input.point;
    if (input.button == Qt::LeftButton) {
        pointerLocation_ = input.point;
        autoscrollTimer_.stop();
    }
    if (input.button == Qt::LeftButton || input.button == Qt::RightButton)
        active_->release(input);
}

bool CanvasGestures::dispatch(QEvent* event)
{
    switch (event->type()) {
    // Qt delivers the second press of a double click as MouseButtonDblClick instead of a press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a double-click press carries clickCount 2. Every other event, releases included,
        // counts as 1.
        const GestureInput given = input(*mouse, event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
        mouse->accept();
        if (event->type() == QEvent::MouseMove)
            move(given);
        else if (event->type() == QEvent::MouseButtonRelease)
            release(given);
        else
            press(given);
        return true;
    }
    // A button held keeps the pointer's gesture going wherever the pointer goes; without one, what it hovered
    // is no longer under it.
    case QEvent::Leave:
        if (isPointerActive())
            pointer.leave();
        // Returning false leaves the event to the caller's default handling as well.
        return false;
    // A wheel that does not zoom goes on to the base class, which leaves it to the scroll view.
    case QEvent::Wheel:
        return pointer.zoomWithWheel(static_cast<QWheelEvent*>(event));
    case QEvent::ContextMenu:
        // Only the default policy routes context menus here. Other policies leave the event to Qt.
        if (view_.contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        pointer.contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    case QEvent::DragEnter:
        drop.dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        drop.dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        drop.dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        return true;
    case QEvent::Drop:
        drop.dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

void CanvasGestures::autoscrollTick()
{
    // The timer can outlive a lost release. Without the left button actually held, nothing
    // scrolls.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    ScrollView* scrollView = ScrollView::enclosingScrollView(&view_);
    if (!scrollView)
        return;
    const QPointF global = QCursor::pos();
    const Point point = view_.layerPointFromWidget(view_.mapFromGlobal(global));
    const Rect visible = view_.visibleRect();
    if (visible.contains(point))
        return;
    // Scrolls just far enough to bring a 1x1 rectangle at the pointer into view.
    scrollView->scrollRectToVisible(Rect(point.x, point.y, 1, 1));
    // At the edge of the scrollable area the visible rect stays the same, and no synthetic move is
    // sent.
    if (view_.visibleRect() == visible)
        return;
    // A synthetic left-button move lets the active gesture follow content that scrolled under a
    // stationary pointer.
    GestureInput input;
    input.point = point;
    // This shares lastGlobalPosition_ with input(), so the next real event's delta starts from
    // this tick.
    const QPointF moved = global - lastGlobalPosition_;
    lastGlobalPosition_ = global;
    input.delta = {moved.x() / scrollView->magnification(), moved.y() / scrollView->magnification()};
    input.modifiers = QGuiApplication::keyboardModifiers();
    input.buttons = Qt::LeftButton;
    pointerLocation_ = point;
    active_->move(input);
}

} // namespace velquine
