#include "editor/LayoutViewCommands.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "canvas/layers/NodeLayer.h"
#include "document/DocumentLayout.h"
#include "editor/GraphViewController.h"
#include "kit/CommandTable.h"
#include "kit/ScrollView.h"
#include "layout/GraphCollisionResolver.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

namespace velquine {

void LayoutViewCommands::registerActions(const AddAction& addAction)
{
    addAction(commandSelector(Command::zoomIn), [this](const ActionItem*) { zoomIn(); });
    addAction(commandSelector(Command::zoomOut), [this](const ActionItem*) { zoomOut(); });
    addAction(commandSelector(Command::zoomDefault), [this](const ActionItem*) { zoomDefault(); });
    addAction(commandSelector(Command::dumpGraph), [this](const ActionItem*) { dumpGraph(); });
    addAction(commandSelector(Command::toggleDebugDrawing), [this](const ActionItem*) { toggleDebugDrawing(); });
    addAction(commandSelector(Command::forceReloadModel), [this](const ActionItem*) { forceReloadModel(); });
    addAction(commandSelector(Command::blong), [this](const ActionItem*) { scrollOriginIntoView(0.5); });
    addAction(commandSelector(Command::resolveCollisions), [this](const ActionItem*) { resolveCollisions(); });
    addAction(commandSelector(Command::balanceSelectedNode), [this](const ActionItem*) { balanceSelectedNode(); });
    addAction(commandSelector(Command::autoLayoutGraph), [this](const ActionItem*) { autoLayoutGraph(); });
    addAction(commandSelector(Command::autoLayoutSelectedNode),
              [this](const ActionItem*) { autoLayoutSelectedNode(); });
    addAction(commandSelector(Command::autolayoutPartialTree), [this](const ActionItem*) { autolayoutPartialTree(); });
    addAction(commandSelector(Command::sortSelectedNodeChildren),
              [this](const ActionItem* sender) { sortSelectedNodeChildren(sender); });
    addAction(commandSelector(Command::toggleNodeFocus), [this](const ActionItem*) { toggleNodeFocus(); });
    addAction(commandSelector(Command::centerSelectedNode), [this](const ActionItem*) { centerSelectedNode(); });
    addAction(commandSelector(Command::centerSelectedNodeNoAnim), [this](const ActionItem*) { centerSelectedNode(); });
}

double LayoutViewCommands::zoomTarget() const
{
    if (zoomAnimation_ && zoomAnimation_->state() == QAbstractAnimation::Running)
        return zoomTarget_;
    const ScrollView* scroll = controller_.placement().scrollView();
    return scroll ? scroll->magnification() : 1.0;
}

// The view moves to where it comes to rest as the magnification changes. Scroll bars that come or go with the
// new size of the canvas change the visible area: once the zoom is done, what the view must show is checked
// again against the area as it is.
void LayoutViewCommands::zoomTo(double magnification, bool animated)
{
    ScrollView* scroll = controller_.placement().scrollView();
    if (!scroll || !std::isfinite(magnification))
        return;
    if (zoomAnimation_)
        zoomAnimation_->stop(); // deletes it
    zoomTarget_ = std::clamp(magnification, scroll->minMagnification(), scroll->maxMagnification());
    const double from = scroll->magnification();
    const Rect before = scroll->targetVisibleRect();
    ViewPlacement& placement = controller_.placement();
    ViewPlacement::ZoomedView kept = placement.zoomedView(before);
    kept.zooms = true;
    const Point start = before.center();
    const Size size{scroll->viewport()->width() / zoomTarget_, scroll->viewport()->height() / zoomTarget_};
    const Rect heading = ViewPlacement::keptInView(Rect::centeredAt(start, size), kept, zoomTarget_);
    const Point end = heading.center();
    // The canvas reaches where the zoom heads before it starts, so that the view can glide there.
    placement.holdOnCanvas(heading);
    // Where the view rests is worked out once the zoom has ended, as the canvas's size leaves the visible part.
    const auto finish = [controller = controller_.weak_from_this(), kept] {
        if (auto self = controller.lock())
            self->placement().placeZoom(kept);
    };
    if (!animated || UserDefaults::standard().boolForKey("disableAnimations") || !scroll->isVisible()) {
        scroll->setMagnification(zoomTarget_);
        scroll->centerOn(end);
        finish();
        return;
    }
    if (zoomTarget_ == from && start == end)
        return;
    auto* animation = new QVariantAnimation(scroll);
    animation->setDuration(zoomAnimationDuration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const double to = zoomTarget_;
    QObject::connect(animation, &QVariantAnimation::valueChanged, scroll, [scroll, from, to, start, end](const QVariant& value) {
        const double t = value.toDouble();
        scroll->setMagnification(from + (to - from) * t);
        scroll->centerOn({start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t});
    });
    QObject::connect(animation, &QVariantAnimation::finished, scroll, finish);
    zoomAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LayoutViewCommands::zoomIn()
{
    if (controller_.placement().scrollView())
        zoomTo(zoomTarget() + 0.25, true);
}

void LayoutViewCommands::zoomOut()
{
    if (controller_.placement().scrollView())
        zoomTo(zoomTarget() - 0.25, true);
}

void LayoutViewCommands::zoomDefault()
{
    zoomTo(1.0, true);
}

void LayoutViewCommands::collisionDetectionModeDidSwitch()
{
    auto document = controller_.lockDocument();
    if (!document || !isCollisionDetectionEnabled())
        return;
    if (GraphCollisionResolver::hasOverlap(document->project().graph))
        runResolveCollisions("Resolve Collisions");
}

void LayoutViewCommands::runResolveCollisions(const std::string& label)
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    controller_.openSession(*document, label);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

void LayoutViewCommands::resolveCollisions()
{
    runResolveCollisions("Resolve Collisions");
}

void LayoutViewCommands::forceReloadModel()
{
    controller_.notifyDocumentListeners(
        [](VQDocumentEventListener& listener) { listener.documentDidReplaceProject(); });
}

void LayoutViewCommands::toggleDebugDrawing()
{
    // The flag the node layers read when they lay out their sublayers. The reload keeps the layers of
    // unchanged nodes as they are, so each is asked to lay out again and draws or drops its borders.
    NodeLayer::setDebugDrawingEnabled(!NodeLayer::isDebugDrawingEnabled());
    if (controller_.graphView())
        for (const auto& layer : controller_.graphView()->nodeLayers())
            layer->setNeedsLayout();
    forceReloadModel();
}

void LayoutViewCommands::dumpGraph()
{
    if (auto document = controller_.lockDocument())
        document->project().graph.dump();
}

void LayoutViewCommands::scrollOriginIntoView(double animationDuration)
{
    ScrollView* scroll = controller_.placement().scrollView();
    if (!scroll)
        return;
    scroll->centerOn({0, 0}, animationDuration);
}

// The layout step, a collision pass and the commit, as one undo step.
void LayoutViewCommands::runLayoutCommand(const char* label, const std::function<void(VQDocument&)>& layout)
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    controller_.openSession(*document, label);
    layout(*document);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

void LayoutViewCommands::balanceSelectedNode()
{
    runLayoutCommand("Balance Children", [](VQDocument& document) { DocumentLayout(document).balanceSelectedNode(); });
}

void LayoutViewCommands::autoLayoutGraph()
{
    runLayoutCommand("Auto Layout", [](VQDocument& document) { DocumentLayout(document).autoLayoutGraph(true); });
}

void LayoutViewCommands::autoLayoutSelectedNode()
{
    runLayoutCommand("Auto Layout Node",
                     [](VQDocument& document) { DocumentLayout(document).autolayoutSelectedNodes(true); });
}

// From the first selected node when it has children, else from its parent, else from the node itself.
void LayoutViewCommands::autolayoutPartialTree()
{
    auto document = controller_.lockDocument();
    auto selection = controller_.projectSelection();
    if (!document || selection.empty())
        return;
    Node start = selection.front();
    if (start.childrenUIDs.empty())
        start = document->project().graph.parent(start).value_or(start);
    controller_.openSession(*document, "Auto Layout Partial Tree");
    DocumentLayout(*document).autolayoutPartialNodeTreeStartingAt(start, true);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

void LayoutViewCommands::sortSelectedNodeChildren(const ActionItem* sender)
{
    auto document = controller_.lockDocument();
    auto selection = controller_.projectSelection();
    if (!document || selection.empty())
        return;
    bool byCreation = sender && sender->kind == ActionItemKind::menuItem &&
                      QString::fromStdString(sender->title).toLower().contains(QStringLiteral("creation"));
    controller_.openSession(*document, "Sort Children");
    DocumentLayout layout(*document);
    layout.sortChildren(selection, byCreation ? ChildSortOrder::creationTime : ChildSortOrder::title);
    layout.autolayoutSelectedNodes(true);
    controller_.commitSession(*document);
}

void LayoutViewCommands::toggleNodeFocus()
{
    if (controller_.graphView())
        controller_.graphView()->toggleFocusMode();
}

void LayoutViewCommands::centerSelectedNode()
{
    if (auto centre = selectedOrFirstRootCentre(0.5))
        controller_.placement().scrollView()->centerOn(*centre, 0.5);
}

// A node at the edge of the map would, centred, show part of the map cut off beside an empty part of the view:
// the view shows as much of the map as it can with the node in it instead.
void LayoutViewCommands::centerSelectedNodeShowingMap(double animationDuration)
{
    if (auto centre = selectedOrFirstRootCentre(animationDuration))
        controller_.placement().showMapAround(*centre, animationDuration);
}

// The centre of the first selected node; with none selected, the first root in identifier order is selected
// and its centre given; with no node at all, the origin is scrolled into view and nothing given.
std::optional<Point> LayoutViewCommands::selectedOrFirstRootCentre(double animationDuration)
{
    auto document = controller_.lockDocument();
    if (!document || !controller_.placement().scrollView())
        return std::nullopt;
    auto selection = controller_.projectSelection();
    if (!selection.empty())
        return selection.front().center;
    // Found without copying the map's nodes.
    for (const Node& node : document->project().graph.storedNodes()) {
        if (document->project().graph.nodeType(node) != NodeType::root)
            continue;
        controller_.selectNodes({node}, false);
        return node.center;
    }
    scrollOriginIntoView(animationDuration);
    return std::nullopt;
}

} // namespace velquine
