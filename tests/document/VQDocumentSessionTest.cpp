// Editing sessions, whole-project undo and redo, and the project setters.

#include <thread>

#include "DocumentTestSupport.h"
#include "platform/Clock.h"

namespace velquine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Uses DocumentTest as it stands.
class SessionTest : public DocumentTest {};

// A new document has no session, an empty label, an empty graph, schema version 2 and the one
// writable type. Its handle is 36 characters with no lowercase letters and differs from another
// new document's handle.
TEST_F(SessionTest, NewDocumentStartsIdleWithFreshProjectsAndUpperCaseHandle)
{
    EXPECT_FALSE(document->isInEditingSession());
    EXPECT_EQ(document->editingSession().label, "");
    EXPECT_TRUE(document->project().graph.isEmpty());
    EXPECT_EQ(document->project().dataSchemaVersion(), 2);
    EXPECT_EQ(document->fileType(), "io.kelvarn.velquine.mindmap");
    EXPECT_EQ(VQDocument::writableTypes(), std::vector<std::string>{"io.kelvarn.velquine.mindmap"});
    ASSERT_EQ(document->uniqueHandle().size(), 36u);
    // Only a to z is rejected, so digits, hyphens and uppercase letters pass.
    for (char c : document->uniqueHandle())
        EXPECT_FALSE(c >= 'a' && c <= 'z') << document->uniqueHandle();
    EXPECT_NE(document->uniqueHandle(), VQDocument().uniqueHandle());
    ASSERT_NE(document->undoManager(), nullptr);
}

// Every edit in one session forms a single undo step named by the session's label. Undo brings
// back a project equal to a new one; redo brings back the committed one and empties the redo
// stack.
TEST_F(SessionTest, SeveralEditsMakeOneUndoStepThatRestoresExactlyAndRedoReturns)
{
    document->beginEditingSession("New Root Node");
    const Node root = document->createRootNode("Root", {0, 0}, false);
    document->createChildNode(root, "Child", std::nullopt, true, false);
    document->setProjectTitle("Plans");
    document->commitEditingSession();
    const VQProject committed = document->project();

    UndoManager& undo = *document->undoManager();
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "New Root Node");
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(undo.canUndo()); // one step only
    EXPECT_TRUE(sameProject(document->project(), VQProject()));
    EXPECT_TRUE(document->project().graph.isEmpty());
    EXPECT_EQ(document->project().title, "");
    EXPECT_EQ(undo.redoActionName(), "New Root Node");

    ASSERT_TRUE(undo.redo());
    EXPECT_TRUE(sameProject(document->project(), committed));
    EXPECT_EQ(document->project().graph.count(), 2u);
    EXPECT_EQ(undo.undoActionName(), "New Root Node");
    EXPECT_FALSE(undo.canRedo());
}

// Undo run while a session is open replaces the project and posts "replace" but leaves the session
// open.
TEST_F(SessionTest, UndoAndRedoPostReplacedProjectAndLeaveTheSessionFlagAlone)
{
    document->beginEditingSession("Change Document Title");
    document->setProjectTitle("A");
    document->commitEditingSession();
    auto listener = listen();
    document->beginEditingSession("other");
    ASSERT_TRUE(document->undoManager()->undo());
    EXPECT_TRUE(document->isInEditingSession());
    EXPECT_EQ(document->project().title, "");
    EXPECT_THAT(deliver(), ElementsAre("begin", "replace"));
}

// A session that changes nothing still leaves an undo step under its label. Its undo posts
// "replace" like any other.
TEST_F(SessionTest, SessionWithoutChangesStillMakesAnUndoStep)
{
    auto listener = listen();
    document->beginEditingSession("Nothing");
    document->commitEditingSession();
    EXPECT_TRUE(document->undoManager()->canUndo());
    EXPECT_EQ(document->undoManager()->undoActionName(), "Nothing");
    document->undoManager()->undo();
    EXPECT_THAT(deliver(), ElementsAre("begin", "commit", "replace"));
}

// A second begin joins the open session. It keeps the first label and the snapshot taken before
// "first". It posts no second "begin", and one undo reverts both setters.
TEST_F(SessionTest, JoiningAnOpenSessionKeepsFirstLabelAndSnapshotAndAddsNoStep)
{
    auto listener = listen();
    document->beginEditingSession("New Child Node");
    document->setProjectTitle("first");
    document->beginEditingSession("Edit Node Title");
    document->setProjectAuthor("second");
    EXPECT_EQ(document->editingSession().label, "New Child Node");
    EXPECT_EQ(document->editingSession().original.title, "");
    document->commitEditingSession();

    UndoManager& undo = *document->undoManager();
    EXPECT_EQ(undo.undoActionName(), "New Child Node");
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(document->project().title, "");
    EXPECT_EQ(document->project().author, "");
    EXPECT_THAT(deliver(), ElementsAre("begin", "info", "info", "commit", "replace"));
}

// Each commit makes its own step, undone in reverse order: "2", then "1", then the empty title.
TEST_F(SessionTest, TwoCommitsInOneTurnAreTwoSteps)
{
    document->beginEditingSession("one");
    document->setProjectTitle("1");
    document->commitEditingSession();
    document->beginEditingSession("two");
    document->setProjectTitle("2");
    document->commitEditingSession();
    UndoManager& undo = *document->undoManager();
    EXPECT_EQ(undo.undoActionName(), "two");
    undo.undo();
    EXPECT_EQ(document->project().title, "1");
    EXPECT_EQ(undo.undoActionName(), "one");
    undo.undo();
    EXPECT_EQ(document->project().title, "");
}

// Cancel restores the snapshot from begin, adds no undo step and posts "cancel". The label is
// kept. A second cancel with no session posts nothing, and undo still reverts "Setup".
TEST_F(SessionTest, CancelRestoresWithoutUndoStepAndSecondCancelDoesNothing)
{
    document->beginEditingSession("Setup");
    const Node root = document->createRootNode("Root", {10, 10}, false);
    document->commitEditingSession();
    const VQProject before = document->project();
    auto listener = listen();

    document->beginEditingSession("Delete");
    document->deleteNodes({root}, false, true);
    document->setProjectTitle("gone");
    document->cancelEditingSession();
    EXPECT_FALSE(document->isInEditingSession());
    EXPECT_TRUE(sameProject(document->project(), before));
    EXPECT_EQ(document->undoManager()->undoActionName(), "Setup");
    EXPECT_EQ(document->editingSession().label, "Delete"); // kept after the session
    document->cancelEditingSession();
    EXPECT_THAT(deliver(), ElementsAre("begin", listEvent("delete", {root.uid}), "info", "cancel"));

    document->undoManager()->undo();
    EXPECT_TRUE(document->project().graph.isEmpty());
}

// Commit outside a session only logs. It adds no undo step and posts nothing.
TEST_F(SessionTest, CommitOutsideSessionOnlyLogs)
{
    auto listener = listen();
    document->commitEditingSession();
    EXPECT_TRUE(logHas(log, "commitEditingSession()", "Can't commit without being in an editing session!"));
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_THAT(deliver(), IsEmpty());
}

// Without an undo manager, sessions still open, close and post. restoreProject replaces the
// project and posts "replace".
TEST_F(SessionTest, WithoutUndoManagerSessionsStillChangeStateAndPost)
{
    document->setHasUndoManager(false);
    auto listener = listen();
    document->beginEditingSession("x");
    document->setProjectTitle("t");
    document->commitEditingSession();
    EXPECT_FALSE(document->isInEditingSession());
    document->restoreProject(VQProject(), "x");
    EXPECT_EQ(document->project().title, "");
    EXPECT_THAT(deliver(), ElementsAre("begin", "info", "commit", "replace"));
}

// Title and author equal to the current ones post nothing, while equal notes still post "info".
// Grid and applyStyleToDocument each post "style", and the background colour posts "background".
TEST_F(SessionTest, SettersPostOnlyWhatTheyShould)
{
    auto listener = listen();
    document->beginEditingSession("s");
    document->setProjectTitle("");         // equal: nothing
    document->setProjectAuthor("");        // equal: nothing
    document->updateProjectNotes("");      // equal, posts anyway
    document->setGrid(Grid{GridType::dots, {16, 16}});
    const Color blue = Color::sRGB(0, 0, 1);
    document->setBackgroundColor(blue);
    ProjectStyle style = ProjectStyle::seaweed();
    document->applyStyleToDocument(style, true, true, true);
    EXPECT_EQ(document->project().grid.type, GridType::dots);
    EXPECT_EQ(document->project().grid.size, (Size{16, 16}));
    EXPECT_EQ(document->project().projectStyle.name, style.name);
    document->commitEditingSession();
    EXPECT_THAT(deliver(), ElementsAre("begin", "info", "style", "background", "style", "commit"));
}

// Every setter applies outside a session and logs a warning under its own name.
TEST_F(SessionTest, EverySetterOutsideSessionWarnsAndStillApplies)
{
    document->setProjectTitle("T");
    document->setProjectAuthor("A");
    document->updateProjectNotes("N");
    document->setGrid(Grid{GridType::quad, {8, 8}});
    const Color red = Color::sRGB(1, 0, 0);
    document->setBackgroundColor(red);
    document->applyStyleToDocument(ProjectStyle::seaweed(), false, false, false);
    EXPECT_EQ(document->project().title, "T");
    EXPECT_EQ(document->project().author, "A");
    EXPECT_EQ(document->project().notes, "N");
    EXPECT_EQ(document->project().grid.type, GridType::quad);
    for (const char* name : {"projectTitle", "projectAuthor", "updateProjectNotes(newNotes:)", "grid",
                             "backgroundColor", "applyStyleToDocument(style:applyShapes:applyBorders:autosizeNodes:)"})
        EXPECT_TRUE(logHas(log, name, outsideSessionWarning(name))) << name;
    // The background colour is set before the style replaces the values, so only the style shows now.
    EXPECT_EQ(document->project().projectStyle.current.backgroundColor,
              ProjectStyle::seaweed().current.backgroundColor);
}

// focusGraphView runs the handler on a later run loop turn, never during the call. With no handler
// it does nothing. Destroying the document before the turn drops the pending call.
TEST_F(SessionTest, FocusGraphViewAsksTheHandlerOnALaterTurnOnly)
{
    int calls = 0;
    document->focusGraphView(); // no handler: nothing happens
    RunLoop::drain();
    document->setFocusGraphViewHandler([&] { ++calls; });
    document->focusGraphView();
    EXPECT_EQ(calls, 0);
    RunLoop::drain();
    EXPECT_EQ(calls, 1);
    document->focusGraphView();
    document.reset(); // closed before the turn: nobody is asked
    RunLoop::drain();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace velquine::testing
