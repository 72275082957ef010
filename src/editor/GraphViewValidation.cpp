// Which commands are enabled for the current selections, and the titles and states menus show for them.

#include "document/DocumentClipboard.h"
#include "document/DocumentLayout.h"
#include "document/VQDocumentPasteboard.h"
#include "editor/GraphViewController.h"
#include "kit/CommandTable.h"
#include "platform/FontManager.h"

namespace velquine {

namespace {

std::string plainTitle(Command command)
{
    return commandPlainTitle(command).toStdString();
}

// Builds the layout menu titles: with only set and a node titled Ideas this gives Layout only
// "Ideas" and Children, otherwise Layout "Ideas" and Children.
std::string layoutTitle(bool only, const Node& node)
{
    return std::string(only ? "Layout only \"" : "Layout \"") + node.shownTitle().text() + "\" and Children";
}

// On when every selected node has the variant, off when none has, mixed otherwise (and for no nodes).
ControlState variantState(const std::vector<const Node*>& nodes, Command command)
{
    int having = 0;
    int lacking = 0;
    for (const Node* node : nodes) {
        // Underline reads the style's flag, bold reads the font's bold trait, and any other
        // command reads the italic trait.
        bool has = command == Command::toggleNodeUnderline ? node->style.isUnderlined
                   : command == Command::toggleNodeBold
                       ? (FontManager::traits(node->style.font) & FontTrait::bold) != 0
                       : (FontManager::traits(node->style.font) & FontTrait::italic) != 0;
        (has ? having : lacking)++;
        // Once both counts are above zero the answer can only be mixed, so the rest of the nodes
        // need not be checked.
        if (having > 0 && lacking > 0)
            break;
    }
    if (having > 0 && lacking == 0)
        return ControlState::on;
    if (having == 0 && lacking > 0)
        return ControlState::off;
    return ControlState::mixed;
}

} // namespace

// Every menu item is disabled while the document is gone or while an editing session is open.
bool GraphViewController::validateMenuItem(ActionItem& item)
{
    auto document = document_.lock();
    if (!document || document->isInEditingSession())
        return false;
    return validateBySelection(item, *document);
}

bool GraphViewController::validateBySelection(ActionItem& item, VQDocument& document)
{
    const std::optional<Command> command = commandForSelector(item.action);
    // Actions that map to no command stay enabled.
    if (!command)
        return true;
    const Graph& graph = document.project().graph;
    const std::vector<std::int64_t>& selectedUIDs = document.project().selectedNodeUIDs;
    const std::vector<const Node*> selection = graph.findNodes(selectedUIDs, 2);
    const std::vector<const Node*> canvas =
        graphView_ ? graphView_->graph().findNodes(graphView_->selectedNodeUIDs(), 2) : std::vector<const Node*>();
    bool focusOn = graphView_ && graphView_->isFocusModeOn();
    // A command whose spec needs a selection is decided here by the project selection's size
    // alone, so the switch below never sets its title or state.
    switch (commandSpec(*command).selection) {
    case SelectionNeed::exactlyOne:
        return selection.size() == 1;
    case SelectionNeed::some:
        return !selection.empty();
    case SelectionNeed::none:
        break;
    }
    switch (*command) {
    case Command::newSiblingNode:
        // With exactly one selected node the item reads as a new sibling; with none or several it
        // takes the new-root title.
        item.title = plainTitle(selection.size() == 1 ? Command::newSiblingNode : Command::newRootNode);
        return true;
    case Command::autoLayoutSelectedNode:
    case Command::autolayoutPartialTree: {
        if (selection.empty()) {
            item.title = plainTitle(Command::autoLayoutGraph);
            return false;
        }
        // Both layout items are titled from the first selected node and its root ancestor.
        const Node& first = *selection.front();
        Node root = graph.rootAncestor(first);
        if (command == Command::autoLayoutSelectedNode) {
            // The item is hidden when the first selected node is itself a root.
            item.hidden = root.uid == first.uid;
            item.title = layoutTitle(false, root);
        } else if (root.uid == first.uid) {
            item.title = layoutTitle(false, first);
        } else {
            auto parent = graph.parent(first);
            // For example, a childless node under a parent titled Ideas gives Layout only "Ideas"
            // and Children, since autolayoutPartialTree starts from the parent in that case.
            item.title = layoutTitle(true, first.childrenUIDs.empty() && parent ? *parent : first);
        }
        return true;
    }
    case Command::detachNodeFromParent:
        // Enabled only for a single canvas-selected node that has a parent.
        return canvas.size() == 1 && canvas.front()->parentUID.has_value();
    case Command::toggleNodeFocus:
        item.title = focusOn ? "Unfocus Node" : plainTitle(Command::toggleNodeFocus);
        // Stays enabled with an empty canvas selection while focus mode is on, so that focus mode
        // can be left.
        return !canvas.empty() || focusOn;
    case Command::editSelectedNode:
        return canvas.size() == 1;
    case Command::toggleNodeBold:
    case Command::toggleNodeItalic:
    case Command::toggleNodeUnderline:
        // The check mark counts every project-selected node, while enabling depends on the canvas
        // selection.
        item.state = variantState(graph.findNodes(selectedUIDs), *command);
        return !canvas.empty();
    case Command::paste:
        return DocumentClipboard(document).canPaste();
    case Command::pasteAsPlainText:
        return pasteboardHasKind(PasteKind::nodesPlist, Pasteboard::general());
    case Command::pasteNodeStyle:
        return !selection.empty() && pasteboardHasKind(PasteKind::nodeStyle, Pasteboard::general());
    default:
        return true;
    }
}

// Unlike the menu check, toolbar items are not disabled during an editing session.
bool GraphViewController::validateToolbarItem(ActionItem& item)
{
    auto document = document_.lock();
    if (!document)
        return false;
    const std::optional<Command> command = commandForSelector(item.action);
    const Graph& graph = document->project().graph;
    const std::vector<std::int64_t>& selectedUIDs = document->project().selectedNodeUIDs;
    if (command == Command::toggleNodeFocus)
        return graphView_
               && (!graphView_->graph().findNodes(graphView_->selectedNodeUIDs(), 1).empty()
                   || graphView_->isFocusModeOn());
    if (command == Command::sortSelectedNodeChildren)
        return !graph.findNodes(selectedUIDs, 1).empty();
    if (command == Command::balanceSelectedNode) {
        // Selected identifiers with no node in the graph are skipped; one manual or balanced tree
        // is enough to enable the item.
        for (std::int64_t uid : selectedUIDs) {
            const Node* node = graph.findNode(uid);
            if (!node)
                continue;
            LayoutOptions options = DocumentLayout(*document).layoutOptionsOfTree(*node);
            if (options.isManual || options.layoutDirection == LayoutOptions::LayoutDirection::balanced)
                return true;
        }
        return false;
    }
    return true;
}

ControlState GraphViewController::validateToolbarItemState(const ActionItem& item)
{
    bool focusOn = graphView_ && graphView_->isFocusModeOn();
    // On only for the focus toggle while the canvas is in focus mode; off for every other item.
    return commandForSelector(item.action) == Command::toggleNodeFocus && focusOn ? ControlState::on
                                                                                  : ControlState::off;
}

} // namespace velquine
