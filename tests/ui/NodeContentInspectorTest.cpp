/*
 * Drives the node content inspector pane through its fixture and checks how edits in the title,
 * note and link fields reach the document, the canvas and the undo stack. Typing opens an editing
 * session labelled for its field, and every keystroke is applied to the stored node at once.
 * Leaving the field closes the session as one undo step, while Escape cancels it. Links are stored
 * as typed, but the open button hands only some schemes to the desktop. The pane's controls follow
 * the selection, the canvas title editor and commits of sessions opened elsewhere.
 */
#include "NodeContentInspectorFixture.h"

using namespace velquine;
using namespace velquine::test;

TEST_F(NodeContentInspectorTest, TypingATitleIsOneStepTheCanvasFollowsEveryKeystrokeAndTheNodeKeepsItsCentre)
{
    // Precondition: the root node, titled "Root", is the one the pane shows when the test starts.
    EXPECT_EQ(pane->titleView()->toPlainText(), QStringLiteral("Root"));
    // The centre is taken before any typing so the later check can show that the node grows around
    // a fixed centre.
    const Point centre = stored(root).center;
    typeInto(pane->titleView(), QStringLiteral("ab"));
    // The keystrokes have already reached the stored node, so the canvas can follow each one while
    // the session stays open.
    EXPECT_EQ(stored(root).title, "Rootab");
    EXPECT_TRUE(doc->isInEditingSession());
    EXPECT_EQ(doc->editingSession().label, "Change Label");
    typeInto(pane->titleView(), QStringLiteral(" long title"));
    EXPECT_EQ(stored(root).center, centre);
    EXPECT_GT(stored(root).size.width, root.size.width);
    // "Rootab" plus " long title" is 6 + 11 = 17 characters, so a cursor left at the end sits at
    // 17 even after the document echoes the title back into the view.
    EXPECT_EQ(pane->titleView()->textCursor().position(), 17); // the echoed title keeps the cursor
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-typing"));

    // Leaving ends the typing: the session closes as one step named for its label, and the text
    // view keeps no undo history of its own.
    leave();
    EXPECT_FALSE(doc->isInEditingSession());
    EXPECT_EQ(undoName(), "Change Label");
    EXPECT_FALSE(pane->titleView()->document()->isUndoAvailable());
    // A single document undo takes back all 13 typed characters and refreshes the view.
    doc->undoManager()->undo();
    settle();
    EXPECT_EQ(stored(root).title, "Root");
    EXPECT_EQ(pane->titleView()->toPlainText(), QStringLiteral("Root"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(NodeContentInspectorTest, EscapeAbandonsTheTypingWithEverythingChangedSinceTheFirstKeystroke)
{
    typeInto(pane->noteView(), QStringLiteral("a note"));
    EXPECT_EQ(doc->editingSession().label, "Change Note");
    // A change made by other code while the note's session is still open.
    doc->setProjectTitle("Changed meanwhile");
    QTest::keyClick(pane->noteView(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(doc->isInEditingSession());
    EXPECT_EQ(stored(root).note, "");
    // Cancelling the whole session also drops the project title change made inside it.
    EXPECT_EQ(doc->project().title, "");
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_TRUE(pane->noteView()->toPlainText().isEmpty());
    EXPECT_TRUE(canvas->hasFocus());
}

TEST_F(NodeContentInspectorTest, EscapeInASessionOpenedElsewhereTakesBackOnlyTheTyping)
{
    // The session is opened outside the pane, so the pane's typing runs inside it.
    doc->beginEditingSession("Change Fill Color");
    doc->setProjectTitle("Someone else's change");
    typeInto(pane->noteView(), QStringLiteral("typed"));
    QTest::keyClick(pane->noteView(), Qt::Key_Escape);
    settle();
    // Escape reverts only the note. The outer session, its label and its other change all stay.
    EXPECT_EQ(stored(root).note, "");
    EXPECT_EQ(doc->project().title, "Someone else's change");
    EXPECT_TRUE(doc->isInEditingSession());
    EXPECT_EQ(doc->editingSession().label, "Change Fill Color");
    EXPECT_EQ(pane->noteView()->toPlainText(), QString());
}

TEST_F(NodeContentInspectorTest, TheFinalTitleIsUndoableEvenWhenTheTypingsSessionWasClosedElsewhere)
{
    typeInto(pane->titleView(), QStringLiteral("X"));
    // The session is closed beneath the pane while its title field still holds unsaved typing.
    doc->commitEditingSession(); // say, a command elsewhere committed the open session
    settle();
    LogCapture log;
    // Leaving must still record the final title under its own label without logging about a
    // missing session.
    leave();
    EXPECT_FALSE(log.contains("not being in an editing session"));
    EXPECT_FALSE(doc->isInEditingSession());
    EXPECT_EQ(undoName(), "Change Label");
}

TEST_F(NodeContentInspectorTest, ARestoredTitleSelectionIsClampedToTheNewText)
{
    // After "abc" the title is "Rootabc" with the cursor at 7. An outside update then shrinks it
    // to "R", so the restored cursor is clamped to 1.
    typeInto(pane->titleView(), QStringLiteral("abc"));
    Node shorter = stored(root);
    shorter.title = "R";
    doc->updateNodes({shorter}, NodeUpdateOperation::title, true);
    settle();
    EXPECT_EQ(pane->titleView()->toPlainText(), QStringLiteral("R"));
    EXPECT_EQ(pane->titleView()->textCursor().position(), 1);
    leave();
}

TEST_F(NodeContentInspectorTest, ALinkIsStoredAsTypedAndOnlyWebAndMailLinksAreOpened)
{
    // Records the links that would be handed to the desktop instead of opening them.
    test::DesktopRecorder desktop;
    // Without a link there is nothing to open or clear; Clear comes with the first typed character.
    EXPECT_FALSE(pane->linkButton()->isEnabled());
    EXPECT_FALSE(pane->clearLinkButton()->isEnabled());
    // Typed text is stored unchanged once Return commits it as "Set Link".
    typeInto(pane->linkView(), QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(pane->clearLinkButton()->isEnabled());
    QTest::keyClick(pane->linkView(), Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(root).url, "javascript:alert(1)");
    EXPECT_EQ(undoName(), "Set Link");
    ASSERT_TRUE(pane->linkButton()->isEnabled());
    {
        LogCapture log;
        // A scheme other than web or mail is only logged and beeped, so the beep count becomes 1
        // and nothing reaches the desktop.
        QTest::mouseClick(pane->linkButton(), Qt::LeftButton);
        EXPECT_TRUE(log.contains("refusing to open a link of scheme \"javascript\""));
    }
    EXPECT_EQ(Beep::count(), 1);
    EXPECT_TRUE(desktop.urls().empty());

    pane->linkView()->clear();
    // Text that is no link at all is still stored as typed when the field is left.
    typeInto(pane->linkView(), QStringLiteral("not a url"));
    leave();
    EXPECT_EQ(stored(root).url, "not a url");
    pane->linkView()->setText(QStringLiteral("mailto:someone@example.org"));
    QTest::mouseClick(pane->linkButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.urls(), std::vector<std::string>{"mailto:someone@example.org"});

    // A mail link that asks the mail program to attach a file is refused, however its keys are written.
    for (const char* link : {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org?subject=Hi&Attachment=~/.ssh/id_rsa",
                             "mailto:a@example.org?%61ttach=/etc/shadow"}) {
        // Three spellings of the attach key follow: lower case, a mixed-case longer key, and a
        // percent-encoded one. Each is refused with a beep, which brings the count from 1 to 4.
        pane->linkView()->setText(QString::fromLatin1(link));
        LogCapture log;
        QTest::mouseClick(pane->linkButton(), Qt::LeftButton);
        EXPECT_TRUE(log.contains("refusing to open a mail link that attaches a file")) << link;
    }
    EXPECT_EQ(Beep::count(), 4);
    EXPECT_EQ(desktop.urls(), std::vector<std::string>{"mailto:someone@example.org"});

    // Clearing removes the stored link as its own undo step and disables both buttons again.
    QTest::mouseClick(pane->clearLinkButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(stored(root).url, "");
    EXPECT_EQ(undoName(), "Clear Link");
    EXPECT_FALSE(pane->linkButton()->isEnabled());
    EXPECT_FALSE(pane->clearLinkButton()->isEnabled());
}

TEST_F(NodeContentInspectorTest, ControlsFollowTheSelectionAndTheCanvasTitleEditor)
{
    Node linked = stored(a);
    linked.url = "https://example.org";
    linked.note = "A's note";
    // The link and note are set before selecting, so the pane reads them when the selection
    // changes.
    doc->updateNodes({linked}, NodeUpdateOperation::link, false);
    // With two nodes selected, the pane shows no title and its fields are read-only or disabled.
    select({a, b});
    EXPECT_TRUE(pane->titleView()->toPlainText().isEmpty());
    EXPECT_TRUE(pane->titleView()->isReadOnly());
    EXPECT_FALSE(pane->linkView()->isEnabled());
    EXPECT_FALSE(pane->imageWell()->isEnabled());
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-disabled"));

    select({a});
    EXPECT_EQ(pane->titleView()->toPlainText(), QStringLiteral("A"));
    EXPECT_EQ(pane->noteView()->toPlainText(), QStringLiteral("A's note"));
    EXPECT_EQ(pane->linkView()->text(), QStringLiteral("https://example.org"));
    EXPECT_TRUE(pane->linkButton()->isEnabled());
    EXPECT_FALSE(pane->noteView()->isReadOnly());
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector"));

    // While the canvas edits a node title, the pane locks its own fields. The end event unlocks
    // them.
    doc->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidBeginEditingNodeTitle(); });
    settle();
    EXPECT_TRUE(pane->titleView()->isReadOnly());
    EXPECT_TRUE(pane->noteView()->isReadOnly());
    EXPECT_FALSE(pane->linkView()->isEnabled());
    EXPECT_FALSE(pane->imageBrowseButton()->isEnabled());
    doc->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidEndEditingNodeTitle(); });
    settle();
    EXPECT_FALSE(pane->titleView()->isReadOnly());
    EXPECT_TRUE(pane->imageBrowseButton()->isEnabled());

    // An image set elsewhere shows with the commit, not with its update.
    doc->beginEditingSession("Set Node Image");
    Node pictured = stored(a);
    pictured.setImage(Image(QImage(40, 30, QImage::Format_ARGB32)));
    doc->updateNodes({pictured}, NodeUpdateOperation::imageSet, true);
    settle();
    EXPECT_FALSE(pane->imageWell()->image());
    doc->commitEditingSession();
    settle();
    EXPECT_TRUE(pane->imageWell()->image());
}
