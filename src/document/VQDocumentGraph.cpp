// Node updates and tree edits of the document.

#include <algorithm>
#include <unordered_set>

#include "document/VQDocument.h"
#include "layout/NodeSizing.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velquine {

// Stores the given nodes over the project's by uid and returns what the graph stored. An empty
// list returns empty at once, before any charge, change note or listener call.
std::vector<Node> VQDocument::updateNodes(std::vector<Node> nodes, NodeUpdateOperation operation, bool notify)
{
    if (nodes.empty())
        return {};
    // Throws PictureRefused when the nodes' pictures exceed the map's budget, so a refused update
    // leaves the graph, the timestamps and the change count untouched.
    pictures_.charge(nodes);
    // Inside a session, nodes stored again as they are (a title editor that opens) change nothing yet.
    const auto changes = [this](const Node& node) {
        const Node* stored = project_.graph.findNode(node.uid);
        return !stored || node.differs(*stored);
    };
    // Outside a session every call counts as a change; inside one, only when some node is new or
    // differs from its stored form.
    if (!session_.open || std::any_of(nodes.begin(), nodes.end(), changes))
        noteChange("updateNodes(nodes:operation:notify:)");

    const double now = Clock::now();
    // Only title and picture edits move the modified time; a negative created time marks a node
    // never stamped, which gets the same now.
    const bool stamps = operation == NodeUpdateOperation::title || operation == NodeUpdateOperation::imageSet ||
                        operation == NodeUpdateOperation::imageCleared;
    for (Node& node : nodes) {
        if (stamps)
            node.modifiedTimestamp = now;
        if (node.createdTimestamp < 0)
            node.createdTimestamp = now;
    }
    std::vector<Node> stored = project_.graph.storeNodes(std::move(nodes));
    // Listeners get a copy of the stored nodes, captured by value, together with the operation
    // that caused them.
    if (notify) {
        notifyEventListeners([stored, operation](VQDocumentEventListener& l) {
            l.documentDidUpdateNodes(stored, operation);
        });
    }
    return stored;
}

// ---- Deleting ----

void VQDocument::deleteNodes(const std::vector<Node>& nodes, bool keepChildren, bool notify)
{
    noteChange("deleteNodes(nodes:keepChildren:notify:)");
    if (keepChildren)
        project_.graph.removeNodesKeepingChildren(nodes); // each node read afresh before it goes
    else
        project_.graph.removeNodes(nodes);

    // Parents are looked up after the removal, so a parent deleted in the same call is skipped.
    // The first listed node whose parent survives makes that parent the only selection, and the
    // scan stops there.
    for (const Node& node : nodes) {
        if (!node.parentUID)
            continue;
        if (auto parent = project_.graph.node(*node.parentUID)) {
            project_.setSelectedNodes({*parent});
            // The selection change is told even when notify is false; notify governs only the
            // deletion event.
            notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
            break;
        }
    }
    if (notify)
        notifyEventListeners([nodes](VQDocumentEventListener& l) { l.documentDidDeleteNodes(nodes); });
}

// ---- Detaching and attaching ----

std::optional<Node> VQDocument::detachNodeFromParent(const Node& node)
{
    noteChange("detachNodeFromParent(node:)");
    std::vector<Node> toStore;
    // The old parent, if any, drops the node's uid and is stored in the same update as the node.
    if (auto parent = project_.graph.parent(node)) {
        std::erase(parent->childrenUIDs, node.uid);
        toStore.push_back(std::move(*parent));
    }
    const ProjectStyle::Values& values = project_.projectStyle.current;
    Node detached = node;
    detached.parentUID.reset();
    // A detached node becomes a root, so it takes the project's current root style and shape and
    // is then resized about its center.
    detached.style = values.rootNodeStyle;
    detached.shape = values.rootNodeShape;
    toStore.push_back(autosizeNode(detached, autosizeKeepCenter));

    // Stored without telling listeners; nothing is returned only when updateNodes stored nothing.
    const std::vector<Node> stored = updateNodes(toStore, NodeUpdateOperation::detach, false);
    if (stored.empty())
        return std::nullopt;
    return stored.front();
}

std::vector<Node> VQDocument::attachNode(const Node& node, const Node& newParent, bool notify)
{
    noteChange("attachNode(node:to:notify:)");
    static constexpr std::string_view name = "attachNode(node:to:notify:)";

    // A node cannot hang under itself.
    if (newParent.uid == node.uid) {
        VQ_LOG(name, "this would be circular");
        return {};
    }
    // Refuses when the new parent lies in the node's own subtree. Example: attaching A under its
    // grandchild C would make C its own ancestor.
    for (const Node& descendant : project_.graph.descendants(node)) {
        if (descendant.uid == newParent.uid) {
            VQ_LOG(name, "graph.allChildrenOfNode(node).map({$0.uid}).contains(newParent.uid)");
            return {};
        }
    }
    // The node is already attached there, so nothing changes and the empty result tells the
    // caller.
    if (std::find(newParent.childrenUIDs.begin(), newParent.childrenUIDs.end(), node.uid) !=
        newParent.childrenUIDs.end()) {
        VQ_LOG(name, "Node is already a child of newParent!");
        return {};
    }
    // Climb from the new parent; meeting the node, or a chain that comes round to itself, means the
    // attachment would close a loop.
    std::unordered_set<std::int64_t> visited;
    std::int64_t current = newParent.uid;
    // The visited set also ends the climb if the stored parent chain already loops, so the walk
    // cannot run forever. Example: new parent C with the chain C, B, A and node A: at B the parent
    // is A, so the attachment is refused.
    while (true) {
        if (!visited.insert(current).second) {
            VQ_LOG(name, "this would be circular");
            return {};
        }
        const Node* stored = project_.graph.findNode(current);
        // A uid missing from the graph, or a root, ends the climb with no loop found.
        if (!stored || !stored->parentUID)
            break;
        if (*stored->parentUID == node.uid) {
            VQ_LOG(name, "this would be circular");
            return {};
        }
        current = *stored->parentUID;
    }

    std::vector<Node> toStore;
    // The old parent, the new parent and the node go through one updateNodes call. The node is
    // appended as the last child of the caller's copy of newParent.
    if (auto oldParent = project_.graph.node(node.parentUID)) {
        std::erase(oldParent->childrenUIDs, node.uid);
        toStore.push_back(std::move(*oldParent));
    }
    Node parent = newParent;
    parent.childrenUIDs.push_back(node.uid);
    toStore.push_back(std::move(parent));
    Node moved = node;
    moved.parentUID = newParent.uid;
    toStore.push_back(std::move(moved));
    // Returns what was stored, or empty when any check above refused.
    return updateNodes(toStore, NodeUpdateOperation::attach, notify);
}

} // namespace velquine
