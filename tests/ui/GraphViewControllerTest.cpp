// The canvas controller driven through the dispatcher with a real canvas in a shown window: each command's
// effect on the document, its undo step, its undo and redo, and the menu states.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "canvas/GraphView.h"
#include "editor/GraphViewController.h"
#include "kit/Beep.h"
#include "kit/ScrollView.h"
#include "layout/GraphCollisionResolver.h"
#include "platform/FontManager.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "ControllerEditor.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

using Editor = test::ControllerEditor;

TEST(GraphViewController, CreationKeepsItsSessionForTheTitleAndUndoesAsOneStep)
{
    Editor editor;
    // tree() builds the three-node map these tests use: nodes[1] ("A") and nodes[2] ("B") are
    // children of nodes[0], as the parent and count checks below show.
    auto nodes = editor.tree();
    editor.select({nodes[1]});
    // send returns whether the dispatcher ran the command, so failing here means the new-child
    // command was not carried out.
    ASSERT_TRUE(editor.send("newChildNode:"));
    ASSERT_TRUE(editor.document->isInEditingSession());
    EXPECT_EQ(editor.document->editingSession().label, "New Child Node");
    // titleEditorsStarted counts how often the controller opened the inline title editor; creation
    // must open it exactly once.
    EXPECT_EQ(editor.titleEditorsStarted, 1);
    ASSERT_EQ(editor.document->project().selectedNodeUIDs.size(), 1u);
    // The created child becomes the only selection, so its uid is read from the front of the
    // selection list.
    Node child = editor.node(editor.document->project().selectedNodeUIDs.front());
    EXPECT_EQ(child.parentUID, nodes[1].uid);
    // Every command is disabled while the title is typed.
    EXPECT_FALSE(editor.validate("delete:").enabled);
    EXPECT_FALSE(editor.validate("autoLayoutGraph:").enabled);
    // The typed title joins the creation's session; the editor's end commits it.
    child.title = "Typed";
    // The call with false is an intermediate title change and the call with true ends the edit;
    // both must land inside the session the creation opened instead of forming steps of their own.
    editor.controller->editNodeTitle(child, false);
    editor.controller->editNodeTitle(child, true);
    // RunLoop::drain runs the queued work, so the commit and the canvas refresh are done before
    // the checks.
    RunLoop::drain();
    EXPECT_FALSE(editor.document->isInEditingSession());
    EXPECT_EQ(editor.undo().undoActionName(), "New Child Node");
    // The canvas's own graph is checked too, showing that the view received the fourth node, not
    // only the document.
    EXPECT_EQ(editor.graphView->graph().count(), 4u);
    // One undo removes the child together with its title, leaving the three built nodes and the
    // "Build" step beneath.
    ASSERT_TRUE(editor.undo().undo());
    RunLoop::drain();
    EXPECT_EQ(editor.graph().count(), 3u);
    EXPECT_EQ(editor.graphView->graph().count(), 3u);
    EXPECT_EQ(editor.undo().undoActionName(), "Build");
    ASSERT_TRUE(editor.undo().redo());
    // Redo brings the child back with its typed title, so the title was recorded inside the
    // creation step.
    EXPECT_EQ(editor.node(child.uid).title, "Typed");
    editor.send("centerSelectedNode:");
    // Centring animates the scroll, so the test waits for it to stop before taking the screenshot.
    EXPECT_EVENTUALLY(!editor.scrollView->isAnimatingScroll());
    test::saveScreenshot(&editor.window, "graph_view_controller_new_child");
}

TEST(GraphViewController, SiblingRootAndParentCommands)
{
    Editor editor;
    auto nodes = editor.tree();
    editor.select({nodes[1], nodes[2]});
    EXPECT_EQ(editor.validate("newSiblingNode:").title, "New Root Node");
    EXPECT_TRUE(editor.send("newSiblingNode:"));
    Node sibling = editor.node(editor.document->project().selectedNodeUIDs.front());
    // The node created for the selected pair hangs under nodes[0], the parent both selected nodes
    // share.
    EXPECT_EQ(sibling.parentUID, nodes[0].uid);
    // The creation leaves its session open for the title, so it is committed by hand to name the
    // step.
    editor.document->commitEditingSession();
    RunLoop::drain();
    EXPECT_EQ(editor.undo().undoActionName(), "New Sibling Node");

    editor.select({nodes[0]});
    EXPECT_EQ(editor.validate("newSiblingNode:").title, "New Sibling Node");
    editor.send("newSiblingNode:"); // a root's sibling is its child
    // The session label shows that the command was carried out as a child creation.
    EXPECT_EQ(editor.document->editingSession().label, "New Child Node");
    editor.document->commitEditingSession();

    // With nothing selected, the next new-sibling command creates a root.
    editor.select({});
    // A middle click at (500, 400) of the canvas: it starts no gesture, and a new root goes where it was.
    const QPointF at = editor.graphView->widgetRectFromLayer(Rect(500, 400, 0, 0)).topLeft();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press carries the middle button in its buttons mask and the release carries none, as
        // a real click does.
        QMouseEvent click(type, at, editor.graphView->mapToGlobal(at), Qt::MiddleButton,
                          type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, {});
        QApplication::sendEvent(editor.graphView, &click);
    }
    // lastClickLocation reports the click in canvas coordinates, so it must read back (500, 400).
    ASSERT_EQ(editor.graphView->lastClickLocation(), (Point{500, 400}));
    editor.send("newSiblingNode:");
    Node root = editor.node(editor.document->project().selectedNodeUIDs.front());
    EXPECT_FALSE(root.parentUID.has_value());
    EXPECT_EQ(editor.document->editingSession().label, "New Root Node");
    editor.document->commitEditingSession();

    editor.select({nodes[1]});
    // The new parent becomes the selection, so nodes[1]'s parent must be the selected node.
    editor.send("newParentNode:");
    EXPECT_EQ(editor.node(nodes[1].uid).parentUID, editor.document->project().selectedNodeUIDs.front());
    editor.document->commitEditingSession();
    EXPECT_EQ(editor.undo().undoActionName(), "Insert Parent Node");

    // The count is reset so that the single beep expected below belongs to the failing command.
    Beep::resetCount();
    editor.select({});
    // With nothing selected there is no node to add a child to: the command beeps once and opens
    // no session.
    editor.send("newChildNode:");
    EXPECT_EQ(Beep::count(), 1);
    EXPECT_FALSE(editor.document->isInEditingSession());
}

TEST(GraphViewController, DeleteChoosesTheNextSelectionAmongSurvivingNodes)
{
    Editor editor;
    auto nodes = editor.tree();
    editor.select({nodes[2]});
    // Deleting B moves the selection to A, its surviving sibling.
    editor.send("delete:");
    EXPECT_EQ(editor.document->project().selectedNodeUIDs, std::vector<std::int64_t>{nodes[1].uid});
    EXPECT_EQ(editor.undo().undoActionName(), "Delete");
    ASSERT_TRUE(editor.undo().undo());
    RunLoop::drain();
    EXPECT_EQ(editor.graph().count(), 3u);

    // A grandchild of A with A selected too: the sibling chosen for the grandchild goes with A's subtree.
    editor.document->beginEditingSession("Grandchild");
    // H, a second child of A, is the sibling a deletion of G alone could choose as the next
    // selection.
    Node grandchild = *editor.document->createChildNode(nodes[1], "G", std::nullopt, true, false);
    Node second = *editor.document->createChildNode(nodes[1], "H", std::nullopt, true, false);
    editor.document->commitEditingSession();
    // With A selected as well, the whole of A's subtree goes, H included.
    editor.select({editor.node(grandchild.uid), editor.node(nodes[1].uid)});
    editor.send("delete:");
    EXPECT_FALSE(editor.graph().contains(second.uid));
    // Every uid still selected must exist in the graph, so the next selection never names a
    // deleted node.
    for (std::int64_t uid : editor.document->project().selectedNodeUIDs)
        EXPECT_TRUE(editor.graph().contains(uid)) << uid;

    editor.select({editor.node(nodes[0].uid)});
    editor.send("selecNodeTree:");
    // Only the root and B remain, so selecting the root's tree gives two nodes.
    EXPECT_EQ(editor.document->project().selectedNodeUIDs.size(), 2u);
    editor.send("deselectAll:");
    EXPECT_TRUE(editor.document->project().selectedNodeUIDs.empty());
    // With nothing selected, delete is disabled.
    EXPECT_FALSE(editor.validate("delete:").enabled);

    // The root deleted alone, its child B kept as a root, then B with its tree: nothing gone stays selected.
    for (const auto& [uid, command] : {std::pair{nodes[0].uid, "deleteSingle:"}, std::pair{nodes[2].uid, "delete:"}}) {
        editor.select({editor.node(uid)});
        editor.send(command);
        EXPECT_EQ(editor.document->project().selectedNodeUIDs, std::vector<std::int64_t>{}) << command;
    }
    // The two deletions together leave the graph empty.
    EXPECT_TRUE(editor.graph().isEmpty());
}

TEST(GraphViewController, AFailingCommandInsideAnotherSessionTakesBackOnlyItsOwnChanges)
{
    Editor editor;
    auto nodes = editor.tree();
    // An outer session is opened and an edit made in it, so the cut below runs inside a session it
    // did not open.
    editor.document->beginEditingSession("Change Fill Color");
    Node a = nodes[1];
    a.title = "Recoloured";
    editor.document->updateNodes({a}, NodeUpdateOperation::title, false);
    editor.select({});
    Beep::resetCount();
    editor.controller->clipboard().cut(); // nothing selected: fails after joining
    RunLoop::drain();
    EXPECT_EQ(Beep::count(), 1);
    // The session stays open under its own label and the title change survives: the failing cut
    // undid only what it had added.
    EXPECT_TRUE(editor.document->isInEditingSession());
    EXPECT_EQ(editor.document->editingSession().label, "Change Fill Color");
    EXPECT_EQ(editor.node(a.uid).title, "Recoloured");
    // A refused attach that joined: its dragged positions go, the other session's edit stays.
    Node dragged = editor.node(nodes[0].uid);
    dragged.center = {900, 900};
    // Attaching the root beneath its own child A is refused here; the dragged centre (900, 900)
    // must be reverted.
    editor.controller->graphViewWantsToAttachNode(dragged, editor.node(nodes[1].uid), {dragged});
    EXPECT_TRUE(editor.document->isInEditingSession());
    EXPECT_EQ(editor.node(nodes[0].uid).center, nodes[0].center);
    EXPECT_EQ(editor.node(a.uid).title, "Recoloured");
    editor.document->commitEditingSession();
    // Committing yields one step named after the outer session, with no trace of the two failed
    // commands.
    EXPECT_EQ(editor.undo().undoActionName(), "Change Fill Color");

    // Alone, the refused attach leaves no undo step.
    editor.controller->graphViewWantsToAttachNode(dragged, editor.node(nodes[1].uid), {dragged});
    EXPECT_FALSE(editor.document->isInEditingSession());
    // The newest step is still the earlier one, so the refusal recorded nothing.
    EXPECT_EQ(editor.undo().undoActionName(), "Change Fill Color");
}

TEST(GraphViewController, FontVariantsFollowTheFirstNodeAndShowMixedStates)
{
    Editor editor;
    auto nodes = editor.tree();
    editor.select({nodes[1]});
    editor.send("toggleNodeBold:");
    EXPECT_EQ(editor.undo().undoActionName(), "Toggle Bold");
    editor.select({editor.node(nodes[1].uid), editor.node(nodes[2].uid)});
    // A is bold and B is not, so the menu item shows the mixed state.
    EXPECT_EQ(editor.validate("toggleNodeBold:").state, ControlState::mixed);
    editor.send("toggleNodeBold:"); // first is bold: both lose it
    for (int i : {1, 2})
        EXPECT_FALSE(FontManager::traits(editor.node(nodes[i].uid).style.font) & FontTrait::bold);
    EXPECT_EQ(editor.validate("toggleNodeBold:").state, ControlState::off);
    editor.send("toggleNodeUnderline:");
    // Underline was applied to both nodes, so the item now reads on.
    EXPECT_EQ(editor.validate("toggleNodeUnderline:").state, ControlState::on);
    EXPECT_EQ(editor.undo().undoActionName(), "Toggle Underlined");
    editor.undo().undo();
    EXPECT_FALSE(editor.node(nodes[1].uid).style.isUnderlined);

    editor.select({editor.node(nodes[1].uid)});
    // With a child selected, the partial-layout title reads "Layout only" and the single-node
    // layout item is shown; with the root selected, that item is hidden and the title drops
    // "only".
    EXPECT_EQ(editor.validate("autolayoutPartialTree:").title, "Layout only \"Root\" and Children");
    EXPECT_FALSE(editor.validate("autoLayoutSelectedNode:").hidden);
    editor.select({editor.node(nodes[0].uid)});
    EXPECT_TRUE(editor.validate("autoLayoutSelectedNode:").hidden);
    EXPECT_EQ(editor.validate("autolayoutPartialTree:").title, "Layout \"Root\" and Children");
    editor.send("autoLayoutGraph:");
    EXPECT_EQ(editor.undo().undoActionName(), "Auto Layout");
    // The second argument names the sort menu item chosen.
    editor.send("sortSelectedNodeChildren:", "Sort by Creation Date");
    EXPECT_EQ(editor.undo().undoActionName(), "Sort Children");
}

TEST(GraphViewController, NodesTravelBetweenTwoDocumentsThroughTheClipboard)
{
    Editor source;
    auto nodes = source.tree();
    source.select({nodes[1]});
    EXPECT_TRUE(source.send("copy:"));
    // Both editors use the general pasteboard, so what the source copied is visible to the empty
    // target.
    Editor target;
    ASSERT_TRUE(target.validate("paste:").enabled);
    EXPECT_TRUE(target.validate("pasteAsPlainText:").enabled);
    target.send("paste:");
    // Only A was copied, so the target gains one node titled "A".
    EXPECT_EQ(target.graph().count(), 1u);
    EXPECT_EQ(target.graph().allNodes().front().title, "A");
    EXPECT_EQ(target.undo().undoActionName(), "Paste");
    target.undo().undo();
    EXPECT_TRUE(target.graph().isEmpty());

    source.send("cut:");
    EXPECT_FALSE(source.graph().contains(nodes[1].uid));
    EXPECT_EQ(source.undo().undoActionName(), "Cut Nodes");

    source.select({nodes[0]});
    source.send("copyNodeStyle:");
    // tree() gives the target nodes to receive the copied style, and all of them are selected.
    target.tree();
    target.select(target.graph().allNodes());
    ASSERT_TRUE(target.validate("pasteNodeStyle:").enabled);
    target.send("pasteNodeStyle:");
    EXPECT_EQ(target.undo().undoActionName(), "Paste Node Style");

    // With the pasteboard emptied, paste has nothing to insert: it beeps once and is then
    // disabled.
    Pasteboard::general().clearContents();
    Beep::resetCount();
    target.send("paste:");
    EXPECT_EQ(Beep::count(), 1);
    EXPECT_FALSE(target.validate("paste:").enabled);
}

TEST(GraphViewController, CanvasEditsAreSingleUndoSteps)
{
    Editor editor;
    auto nodes = editor.tree();
    // Setting a size through resizeNode turns autoSize off for that node.
    Node resized = nodes[1];
    resized.size = {300, 80};
    editor.controller->resizeNode(resized);
    EXPECT_FALSE(editor.node(resized.uid).autoSize);
    EXPECT_EQ(editor.undo().undoActionName(), "Resize Node");

    Node title = editor.node(nodes[2].uid);
    title.title = "Renamed";
    // Ending a title edit outside any session records a step of its own.
    editor.controller->editNodeTitle(title, true);
    EXPECT_EQ(editor.undo().undoActionName(), "Edit Node Title");
    editor.undo().undo();
    EXPECT_EQ(editor.node(nodes[2].uid).title, "B");

    Node moved = editor.node(nodes[0].uid);
    moved.center = {200, 100};
    editor.controller->moveNodes({moved});
    EXPECT_EQ(editor.node(nodes[0].uid).center, moved.center);
    EXPECT_EQ(editor.undo().undoActionName(), "Move Nodes");

    // The two 40×20 red images placed at (50, 50) raise the count from three to five.
    QImage pixels(40, 20, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    editor.controller->newImageNodes({Image(pixels), Image(pixels)}, {50, 50});
    EXPECT_EQ(editor.graph().count(), 5u);
    EXPECT_EQ(editor.undo().undoActionName(), "New Image Node");
    editor.undo().undo();
    EXPECT_EQ(editor.graph().count(), 4u);
}

TEST(GraphViewController, SwitchingCollisionDetectionOnPartsOverlappingNodesInOneStep)
{
    ScopedStandardUserDefaults scope;
    // Detection stays off while A at (0, 0) and B at (600, 0) are built, so setup moves nothing.
    setCollisionDetectionEnabled(false);
    Editor editor;
    editor.document->beginEditingSession("Build");
    const Node a = editor.document->createRootNode("A", {0, 0}, false);
    const Node b = editor.document->createRootNode("B", {600, 0}, false);
    editor.document->commitEditingSession();
    RunLoop::drain();
    // The history is emptied so that any step found later comes from switching detection on.
    editor.undo().removeAllActions();

    // Nodes apart: switching on leaves the map and the history alone.
    setCollisionDetectionEnabled(true);
    RunLoop::drain();
    EXPECT_FALSE(editor.undo().canUndo());
    EXPECT_EQ(editor.node(b.uid).center, (Point{600, 0}));

    // B put onto A while detection is off; switching it on parts them in one undoable step.
    setCollisionDetectionEnabled(false);
    Node dropped = editor.node(b.uid);
    dropped.center = {10, 5};
    // setNode writes B straight into the graph at (10, 5), on top of A, without an undo step.
    editor.graph().setNode(dropped, dropped.uid);
    setCollisionDetectionEnabled(true);
    RunLoop::drain();
    EXPECT_EQ(editor.undo().undoActionName(), "Resolve Collisions");
    // GraphCollisionResolver::frame gives each node's rect; after resolving, the two rects must
    // not intersect.
    EXPECT_FALSE(GraphCollisionResolver::frame(editor.node(a.uid))
                     .intersects(GraphCollisionResolver::frame(editor.node(b.uid))));
}

TEST(GraphViewController, ZoomStepsGlideWithinTheScrollViewsRangeUnlessAnimationsAreOff)
{
    ScopedStandardUserDefaults settings;
    Editor editor;
    std::vector<double> shown;
    // Each magnification the scroll view reports is recorded to show that the zoom passed through
    // values in between.
    QObject::connect(editor.scrollView, &ScrollView::magnificationChanged, [&](double m) { shown.push_back(m); });
    // Four quick steps head for 2.0 together, through the magnifications between.
    for (int i = 0; i < 4; ++i)
        editor.send("zoomIn:");
    // Just after the four steps the magnification is still below 2.0, so the change is animated.
    EXPECT_LT(editor.scrollView->magnification(), 2.0);
    EXPECT_EVENTUALLY_EQ(editor.scrollView->magnification(), 2.0);
    EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](double m) { return m > 1.0 && m < 2.0; }), 1);

    // With animations off each step lands at once; the range holds either way.
    settings.defaults().set("disableAnimations", true);
    editor.send("zoomDefault:");
    EXPECT_DOUBLE_EQ(editor.scrollView->magnification(), 1.0);
    // Five zoom-out steps from 1.0 stop at the scroll view's default minimum instead of going
    // below it.
    for (int i = 0; i < 5; ++i)
        editor.send("zoomOut:");
    EXPECT_DOUBLE_EQ(editor.scrollView->magnification(), ScrollView::defaultMinMagnification);
}

} // namespace
