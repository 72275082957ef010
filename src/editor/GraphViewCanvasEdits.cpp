// What the canvas hands over from direct manipulation, each as one undoable edit.

#include <optional>

#include "base/FlatHashMap.h"
#include <QPointer>

#include "document/DocumentLayout.h"
#include "document/DocumentPictures.h"
#include "editor/GraphViewController.h"
#include "kit/ImageWell.h"
#include "layout/NodeSizing.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace velquine {

namespace {

// A tree whose layout is manual or balanced keeps its nodes wherever they are placed.
bool keepsOwnPosition(const LayoutOptions& options)
{
    return options.isManual || options.layoutDirection == LayoutOptions::LayoutDirection::balanced;
}

} // namespace

// A moved node keeps its new place when its whole tree moved or its tree is arranged by hand or balanced;
// otherwise the layout that follows places it.
void GraphViewController::moveNodes(std::vector<Node> nodes)
{
    auto document = document_.lock();
    if (!document || nodes.empty())
        return;
    const Graph& graph = document->project().graph;
    const DocumentLayout layout(*document);
    // Identifiers of the nodes in the request. A tree keeps its positions when its root is among
    // them.
    FlatHashSet<std::int64_t> moved(nodes.size());
    for (const Node& node : nodes)
        moved.insert(node.uid);
    // Whether each tree climbed to keeps its nodes where they were put, by the identifier of the node
    // climbed from and of every node passed on the way: a moved subtree is climbed once.
    FlatHashMap<std::int64_t, bool> keeps(nodes.size());
    std::vector<std::int64_t> path;
    // Climbs parent links from the node until it reaches a node whose answer is already cached, or
    // a node with no parent or whose parent is missing. The path.size() check ends the climb if
    // the parent links loop. For example, moving C in root A › B › C with an automatic layout
    // caches false for C, B and A.
    const auto keptInTree = [&](const Node& node) {
        path.clear();
        const Node* reached = &node;
        std::optional<bool> known;
        for (std::optional<std::int64_t> next = node.parentUID; next; next = reached->parentUID) {
            if (const bool* keep = keeps.find(reached->uid)) {
                known = *keep;
                break;
            }
            // The loop tests the cache before each step, so the last node reached is only checked
            // again below at 528.
            const Node* parent = graph.findNode(*next);
            if (!parent || path.size() > graph.count())
                break;
            path.push_back(reached->uid);
            reached = parent;
        }
        if (!known) {
            const bool* keep = keeps.find(reached->uid);
            known = keep ? *keep
                         : moved.contains(reached->uid) || keepsOwnPosition(layout.layoutOptionsOfTree(*reached));
            keeps.emplace(reached->uid, *known);
        }
        for (std::int64_t uid : path)
            keeps.emplace(uid, *known);
        return *known;
    };
    // The nodes that keep their places stay in the list, in its order, each once.
    std::size_t kept = 0;
    FlatHashSet<std::int64_t> seen(nodes.size());
    for (Node& node : nodes) {
        const Node* stored = graph.findNode(node.uid);
        // Drops nodes not in the graph, repeated identifiers (seen.insert fails for the second
        // one) and nodes whose tree does not keep positions.
        if (!stored || !seen.insert(node.uid) || !keptInTree(*stored))
            continue;
        // Skips a self-move while nothing has been dropped yet.
        if (&nodes[kept] != &node)
            nodes[kept] = std::move(node);
        ++kept;
    }
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end());
    openSession(*document, "Move Nodes");
    // Only the kept nodes get their new positions. Dropped nodes keep their stored positions, and
    // the automatic layout below then places them.
    document->updateNodes(std::move(nodes), NodeUpdateOperation::position, false);
    DocumentLayout(*document).autoLayoutGraph(false);
    DocumentLayout(*document).resolveCollisions();
    commitSession(*document);
}

void GraphViewController::moveDraggedNodes(const Node& parent, const std::vector<Node>& draggedNodes,
                                           const std::vector<std::int64_t>& newChildrenOrder)
{
    auto document = document_.lock();
    if (!document)
        return;
    // A copy of the stored parent, given the new child order and updated with the dragged nodes in
    // one call.
    auto stored = document->project().graph.node(parent.uid);
    if (!stored)
        return;
    openSession(*document, "Move Nodes");
    stored->childrenUIDs = newChildrenOrder;
    std::vector<Node> changed{*stored};
    for (const Node& dragged : draggedNodes) {
        auto node = document->project().graph.node(dragged.uid);
        if (!node)
            continue;
        node->center = dragged.center;
        node->horizontalAffinity = dragged.horizontalAffinity;
        node->verticalAffinity = dragged.verticalAffinity;
        changed.push_back(std::move(*node));
    }
    document->updateNodes(std::move(changed), NodeUpdateOperation::position, false);
    // Lays out the parent's whole tree from the graph as it stands after the update.
    DocumentLayout(*document).autolayoutWholeNodeTree(*document->project().graph.node(parent.uid), false);
    DocumentLayout(*document).resolveCollisions();
    commitSession(*document);
}

void GraphViewController::resizeNode(const Node& node)
{
    auto document = document_.lock();
    if (!document)
        return;
    openSession(*document, "Resize Node");
    Node resized = node;
    // Marks the node's size as set by hand before storing it.
    resized.autoSize = false;
    auto stored = document->updateNodes({resized}, NodeUpdateOperation::size, false);
    if (!stored.empty())
        DocumentLayout(*document).autolayoutWholeNodeTree(stored.front(), false);
    DocumentLayout(*document).resolveCollisions();
    commitSession(*document);
}

void GraphViewController::graphViewWantsToAttachNode(const Node& node, const Node& attachTo,
                                                     const std::vector<Node>& draggedNodes)
{
    auto document = document_.lock();
    if (!document)
        return;
    // Keeping the session lets a failure undo only this command, including the position update on
    // the next line.
    CommandSession session = openSession(*document, "Attach Node");
    document->updateNodes(draggedNodes, NodeUpdateOperation::position, false);
    if (document->attachNode(node, attachTo, false).empty()) {
        debugLog(__FILE__, "graphViewWantsToAttachNode(node:attachTo:draggedNodes:)", __LINE__, "attach failed");
        cancelSession(*document, session);
        return;
    }
    DocumentLayout(*document).autoLayoutGraph(false);
    DocumentLayout(*document).resolveCollisions();
    commitSession(*document);
}

// Joins the session the title editor (or the creation command before it) opened; the last call commits.
void GraphViewController::editNodeTitle(const Node& node, bool finishing)
{
    auto document = document_.lock();
    if (!document)
        return;
    openSession(*document, "Edit Node Title");
    // Every call writes the title into the session, and only the finishing call lays out and
    // commits. Calls made before then stay undoable together.
    auto stored = document->updateNodes({node}, NodeUpdateOperation::title, true);
    if (!finishing)
        return;
    if (!stored.empty())
        DocumentLayout(*document).autolayoutWholeNodeTree(stored.front(), false);
    DocumentLayout(*document).resolveCollisions();
    commitSession(*document);
}

void GraphViewController::didBeginEditingNodeTitle()
{
    // Listeners hear of it on a later turn of the run loop. The weak pointer skips the call if the
    // controller is gone by then.
    std::weak_ptr<GraphViewController> weakSelf = weak_from_this();
    RunLoop::post([weakSelf] {
        if (auto self = weakSelf.lock())
            self->notifyDocumentListeners(
                [](VQDocumentEventListener& listener) { listener.documentDidBeginEditingNodeTitle(); });
    });
}

void GraphViewController::abandonTitleEdit()
{
    // Cancelling the open session also discards the titles written by earlier editNodeTitle calls
    // that joined it.
    if (const auto document = lockDocument(); document && document->isInEditingSession())
        document->cancelEditingSession();
}

void GraphViewController::didEndEditingNodeTitle()
{
    std::weak_ptr<GraphViewController> weakSelf = weak_from_this();
    RunLoop::post([weakSelf] {
        if (auto self = weakSelf.lock())
            self->notifyDocumentListeners(
                [](VQDocumentEventListener& listener) { listener.documentDidEndEditingNodeTitle(); });
    });
}

namespace {

// Tells the user, once the gesture is over, why the map cannot take a picture.
void tellRefused(GraphView* view, const PictureRefused& refused)
{
    // Copies the window pointer and the message now, because refused is gone by the time the
    // posted call runs.
    RunLoop::post([window = QPointer<QWidget>(view ? view->window() : nullptr), reason = QString(refused.what())] {
        if (window)
            ImageWell::showRefused(window, QString(), reason);
    });
}

} // namespace

void GraphViewController::setNodeImage(const Node& node)
{
    auto document = document_.lock();
    if (!document)
        return;
    CommandSession session = openSession(*document, "Set Node Image");
    std::vector<Node> stored;
    try {
        stored = document->updateNodes({autosizeNode(node, autosizeKeepCenter)}, NodeUpdateOperation::imageSet, false);
    } catch (const PictureRefused& refused) {
        cancelSession(*document, session);
        tellRefused(graphView(), refused);
        return;
    }
    if (!stored.empty()) {
        DocumentLayout(*document).autolayoutWholeNodeTree(stored.front(), false);
        DocumentLayout(*document).resolveCollisions();
        // Selects the node as stored after layout, not the copy returned before layout moved it.
        if (auto current = document->project().graph.node(stored.front().uid))
            selectNodes({*current}, false);
    }
    commitSession(*document);
}

// One new root titled "Image" per dropped image, each its own undo step.
void GraphViewController::newImageNodes(const std::vector<Image>& images, Point at)
{
    for (const Image& image : images) {
        // Locked once per image, so the loop stops if the document goes away between images.
        auto document = document_.lock();
        if (!document)
            return;
        CommandSession session = openSession(*document, "New Image Node");
        Node node = document->createRootNode("Image", at, true);
        node.setImage(image);
        std::vector<Node> stored;
        try {
            // A refusal cancels only this image's session. The images already placed stay, and the
            // rest are not added.
            stored = document->updateNodes({autosizeNode(node, autosizeKeepCenter)}, NodeUpdateOperation::imageSet,
                                           false);
        } catch (const PictureRefused& refused) {
            // The new node goes with the session.
            cancelSession(*document, session);
            tellRefused(graphView(), refused);
            return;
        }
        if (!stored.empty())
            selectNodes({stored.front()}, false);
        commitSession(*document);
    }
}

} // namespace velquine
