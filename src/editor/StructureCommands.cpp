/*
 * Implements the commands that change the map's structure and selection, working through the
 * GraphViewController they are given. Each edit locks the document, opens a named editing session,
 * changes the graph, lays out and resolves collisions, then commits or cancels. Commands that
 * create a node leave the session open: selectNewNodeAndEditTitle selects the node and posts title
 * editing to the run loop, and the editor's end commits, so the node and its first title become
 * one step. Failed edits cancel the session so they leave no empty step.
 */
#include "editor/StructureCommands.h"

#include <unordered_set>

#include "document/DocumentClipboard.h"
#include "document/DocumentLayout.h"
#include "editor/GraphViewController.h"
#include "kit/Beep.h"
#include "kit/CommandTable.h"
#include "kit/ImageWell.h"
#include "platform/OutOfMemory.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"

namespace velquine {

void StructureCommands::registerActions(const AddAction& addAction)
{
    addAction(commandSelector(Command::newRootNode), [this](const ActionItem*) { newRootNode(); });
    addAction(commandSelector(Command::newSiblingNode), [this](const ActionItem*) { newSiblingNode(); });
    addAction(commandSelector(Command::newChildNode), [this](const ActionItem*) { newChildNode(); });
    addAction(commandSelector(Command::newParentNode), [this](const ActionItem*) { newParentNode(); });
    addAction(commandSelector(Command::detachNodeFromParent), [this](const ActionItem*) { detachNodeFromParent(); });
    addAction(commandSelector(Command::delete_), [this](const ActionItem*) { deleteNodes(); });
    addAction(commandSelector(Command::deleteSingle), [this](const ActionItem*) { deleteSingle(); });
    addAction(commandSelector(Command::duplicateNodeTree), [this](const ActionItem*) { duplicateNodeTree(); });
    addAction(commandSelector(Command::duplicateSingleNode), [](const ActionItem*) {});
    addAction(commandSelector(Command::editSelectedNode), [this](const ActionItem*) { editSelectedNode(); });
    addAction(commandSelector(Command::selectAll), [this](const ActionItem*) { selectAll(); });
    addAction(commandSelector(Command::selecNodeTree), [this](const ActionItem*) { selectNodeTree(); });
    addAction(commandSelector(Command::deselectAll), [this](const ActionItem*) { deselectAll(); });
}

void StructureCommands::selectNewNodeAndEditTitle(const Node& node)
{
    // Selecting first matters because startNewNodeTitleEditing starts an editor only when exactly
    // one node is selected.
    controller_.selectNodes({node}, false);
    // The posted task holds the controller weakly and does nothing if the controller is gone by
    // the time it runs.
    std::weak_ptr<GraphViewController> weakController = controller_.weak_from_this();
    // Deferred to a later turn of the run loop rather than called here.
    RunLoop::post([weakController] {
        if (auto controller = weakController.lock())
            controller->structure().startNewNodeTitleEditing();
    });
}

// The new node and its first title share the creation's session; the editor's end commits it.
void StructureCommands::startNewNodeTitleEditing()
{
    // With any other selection size no editor starts, and nothing here commits the session.
    if (controller_.canvasSelection().size() != 1)
        return;
    std::weak_ptr<VQDocument> weakDocument = controller_.lockDocument();
    // The callback holds the document weakly and commits only when a session is still open when
    // editing ends.
    controller_.startTitleEditor(true, [weakDocument] {
        auto document = weakDocument.lock();
        if (document && document->isInEditingSession())
            document->commitEditingSession();
    });
}

void StructureCommands::newRootNode()
{
    auto document = controller_.lockDocument();
    if (!document || !controller_.graphView())
        return;
    // The session is left open for the title editor to commit.
    controller_.openSession(*document, "New Root Node");
    Node node = document->createRootNode("", controller_.graphView()->lastClickLocation(), true);
    DocumentLayout(*document).resolveCollisions();
    // Re-read from the graph because resolveCollisions may have moved the node. The returned copy
    // is used if the lookup fails.
    selectNewNodeAndEditTitle(document->project().graph.node(node.uid).value_or(node));
}

void StructureCommands::newSiblingNode()
{
    auto document = controller_.lockDocument();
    if (!document || !controller_.graphView())
        return;
    auto selection = controller_.canvasSelection();
    // No selection makes a root. A selected root makes a child instead, since a root has no parent
    // to share.
    if (selection.empty()) {
        newRootNode();
        return;
    }
    const Node& first = selection.front();
    if (controller_.graphView()->graph().nodeType(first) == NodeType::root) {
        newChildNode();
        return;
    }
    // The parent is looked up by parentUID. If it is not found, addChildAndEditTitle cancels the
    // session.
    addChildAndEditTitle(*document, "New Sibling Node", document->project().graph.node(first.parentUID), std::nullopt);
}

void StructureCommands::newChildNode()
{
    auto selection = controller_.canvasSelection();
    if (selection.empty()) {
        // Beeps when nothing is selected.
        Beep::beep();
        return;
    }
    insertChildNode(selection.front(), std::nullopt);
}

void StructureCommands::insertChildNode(const Node& parent, std::optional<Point> position)
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    addChildAndEditTitle(*document, "New Child Node", parent, position);
}

void StructureCommands::addChildAndEditTitle(VQDocument& document, const char* label, const std::optional<Node>& parent,
                                             std::optional<Point> position)
{
    GraphViewController::CommandSession session = controller_.openSession(document, label);
    std::optional<Node> created;
    if (parent)
        created = document.createChildNode(*parent, "", position, true, true);
    // With no parent, or when createChildNode returns nothing, the session is cancelled.
    if (!created) {
        controller_.cancelSession(document, session);
        return;
    }
    selectNewNodeAndEditTitle(*created);
}

void StructureCommands::newParentNode()
{
    auto document = controller_.lockDocument();
    auto selection = controller_.canvasSelection();
    if (!document || selection.empty())
        return;
    GraphViewController::CommandSession session = controller_.openSession(*document, "Insert Parent Node");
    auto parent = document->createParentNode(selection.front(), "");
    // Cancels only a session this call opened. An outer session is left to its owner.
    if (!parent) {
        // Nothing was made: no undo step for it.
        if (session.opened)
            controller_.cancelSession(*document, session);
        return;
    }
    // The new parent's whole tree is laid out before collisions are resolved.
    DocumentLayout(*document).autolayoutWholeNodeTree(*parent, false);
    DocumentLayout(*document).resolveCollisions();
    selectNewNodeAndEditTitle(document->project().graph.node(parent->uid).value_or(*parent));
}

void StructureCommands::detachNodeFromParent()
{
    auto document = controller_.lockDocument();
    auto selection = controller_.canvasSelection();
    if (!document || selection.empty())
        return;
    GraphViewController::CommandSession session = controller_.openSession(*document, "Detach Node");
    // A failed detach cancels, leaving no step.
    if (!document->detachNodeFromParent(selection.front())) {
        controller_.cancelSession(*document, session);
        return;
    }
    // The whole graph is laid out, since the detached node becomes a separate tree.
    DocumentLayout(*document).autoLayoutGraph(false);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

namespace {

// The first selected node's first sibling outside the selection, else its parent when that is not selected.
std::optional<Node> chooseNextSelection(const Graph& graph, const std::vector<Node>& selection)
{
    // UIDs of the selection, used to skip siblings and parents that are selected too.
    std::unordered_set<std::int64_t> selected;
    for (const Node& node : selection)
        selected.insert(node.uid);
    for (const Node& node : selection) {
        auto parent = graph.node(node.parentUID);
        if (!parent)
            continue;
        // For example, with B selected under A, whose children are B and C, C is chosen. With B
        // and C selected, A is chosen. If A is selected too, the loop goes on to the next selected
        // node.
        for (std::int64_t child : parent->childrenUIDs)
            if (child != node.uid && !selected.count(child))
                return graph.node(child);
        if (!selected.count(parent->uid))
            return parent;
    }
    // Reached when no selected node has a parent, e.g. only roots are selected.
    return std::nullopt;
}

} // namespace

void StructureCommands::deleteNodes()
{
    auto document = controller_.lockDocument();
    auto selection = controller_.projectSelection();
    if (!document || selection.empty())
        return;
    // Chosen before deleting, while the selected nodes and their parent links still exist.
    auto next = chooseNextSelection(document->project().graph, selection);
    controller_.openSession(*document, "Delete");
    document->deleteNodes(selection, false, true);
    // The chosen node may have gone with another selected node's subtree; with none, the selection keeps only
    // nodes that are left (a root deleted with its tree leaves nothing selected).
    if (next && document->project().graph.contains(next->uid))
        controller_.selectNodes({*document->project().graph.node(next->uid)}, false);
    else
        controller_.selectNodes(controller_.projectSelection(), false);
    DocumentLayout(*document).autoLayoutGraph(false);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

void StructureCommands::deleteSingle()
{
    auto document = controller_.lockDocument();
    if (!document || controller_.projectSelection().empty())
        return;
    controller_.openSession(*document, "Delete Single Node");
    // The selection is read again after deletion, so it keeps only the nodes that remain.
    document->deleteNodes(controller_.projectSelection(), true, true);
    controller_.selectNodes(controller_.projectSelection(), false);
    DocumentLayout(*document).autoLayoutGraph(false);
    DocumentLayout(*document).resolveCollisions();
    controller_.commitSession(*document);
}

void StructureCommands::duplicateNodeTree()
{
    auto document = controller_.lockDocument();
    if (!document || controller_.projectSelection().empty())
        return;
    GraphViewController::CommandSession session = controller_.openSession(*document, "Duplicate Nodes");
    // Built outside the guard so its picture refusal can still be read after a failure.
    DocumentClipboard clipboard(*document);
    // Through the door of long work that can run out of memory, as a paste: the map is put back as it was.
    bool duplicated = false;
    // The guard reports false when memory runs out. The commit then needs both enough memory and a
    // duplicate made.
    const bool enoughMemory = OutOfMemory::guard(UserReason::noMemoryToDuplicate,
                                                 [&] { duplicated = clipboard.duplicateSelectedNodes().has_value(); });
    if (enoughMemory && duplicated) {
        controller_.commitSession(*document);
        return;
    }
    // Any failure cancels the session.
    controller_.cancelSession(*document, session);
    // The copies' pictures would take the map past what its open reads.
    if (GraphView* view = controller_.graphView(); view && !clipboard.pictureRefusal().empty())
        ImageWell::showRefused(view->window(), QString(), QString::fromStdString(clipboard.pictureRefusal()));
}

void StructureCommands::editSelectedNode()
{
    // Starts editing only with exactly one node selected, with no session and no completion
    // callback.
    if (controller_.canvasSelection().size() == 1)
        controller_.startTitleEditor(false, nullptr);
}

void StructureCommands::selectAll()
{
    // Selects every node in the graph.
    if (auto document = controller_.lockDocument())
        controller_.selectNodes(document->project().graph.allNodes(), false);
}

void StructureCommands::selectNodeTree()
{
    auto document = controller_.lockDocument();
    if (!document)
        return;
    auto selection = controller_.projectSelection();
    if (selection.empty()) {
        Beep::beep();
        return;
    }
    std::vector<Node> trees;
    // Subtrees overlap when a node and its descendant are both selected, and uniquedByUID drops
    // the repeats.
    for (const Node& node : selection) {
        auto subtree = document->project().graph.subtree(node);
        trees.insert(trees.end(), subtree.begin(), subtree.end());
    }
    controller_.selectNodes(uniquedByUID(trees), false);
}

void StructureCommands::deselectAll()
{
    // Clears the selection only while the document is alive.
    if (controller_.lockDocument())
        controller_.selectNodes({}, false);
}

} // namespace velquine
