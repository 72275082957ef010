// Clicks, Shift/Ctrl clicks, the canvas keys and arrow-key navigation on a canvas in a real window.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "GraphViewTestSupport.h"
#include "document/VQDocument.h"
#include "kit/Beep.h"
#include "kit/WindowActions.h"
#include "support/QtWait.h"
#include "canvas/NavigationInteraction.h"
#include "canvas/CanvasSync.h"

namespace velquine::testing {
namespace {

// Keeps each selectNodes call as a list of uids, in order, and ignores its bool argument. Pointer
// selections are written into the document instead, so a test can tell the two paths apart.
class RecordingDelegate : public GraphViewDelegate {
public:
    // Cancels the document's editing session only when one is open. With no document set, it does
    // nothing.
    void abandonTitleEdit() override
    {
        if (doc && doc->isInEditingSession())
            doc->cancelEditingSession();
    }
    void selectNodes(const std::vector<Node>& nodes, bool) override
    {
        std::vector<std::int64_t> uids;
        for (const Node& node : nodes)
            uids.push_back(node.uid);
        selections.push_back(uids);
    }
    // This is the mouse-down path: it writes the selection into the document and notifies
    // listeners. It never adds to selections, which only selectNodes fills.
    void pointerDidSelectNodes(const std::vector<Node>& nodes) override
    {
        if (!doc)
            return;
        doc->setSelectedNodes(nodes);
        doc->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
    }
    VQDocument* doc = nullptr;
    std::vector<std::vector<std::int64_t>> selections;
};

// Records the selector of each of these five commands when it is sent, so a key test can check
// which command a key produced without the command doing anything.
class CommandRecorder : public Responder {
public:
    CommandRecorder()
    {
        for (const char* selector : {"deselectAll:", "newChildNode:", "newSiblingNode:", "delete:", "deleteSingle:"})
            addAction(selector, [this, selector](const ActionItem*) { sent.push_back(selector); });
    }
    std::vector<std::string> sent;
};

// Builds a 1600 by 900 window that the canvas fills, wires the delegate and the command recorder,
// then shows the window, activates it and focuses the canvas so that key and mouse events reach
// it.
struct CanvasWindow {
    explicit CanvasWindow(const VQProject& project)
    {
        document.projectForLoading() = project;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new GraphView(Rect(0, 0, 1600, 900));
        layout->addWidget(view);
        view->setGraph(project.graph);
        delegate->doc = &document;
        view->setDelegate(delegate);
        (new WindowActions(&window))->dispatcher().setChain({&commands});
        window.resize(1600, 900);
        window.show();
        window.activateWindow();
        // EXPECT rather than ASSERT, since a constructor cannot return early. If the window never
        // becomes active, the test goes on and its key checks may fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, waitPatience));
        view->setFocus();
    }
    // The centre of the node's layer frame in widget coordinates, which is where a click on that
    // node lands.
    QPoint at(std::int64_t uid) const
    {
        return view->widgetRectFromLayer(view->nodeLayer(uid)->frame()).center().toPoint();
    }
    // Shows a selection on the canvas directly, as if the document had pushed it back, without
    // calling the delegate. Tests call it after each input to mirror that round trip.
    void push(const std::vector<std::int64_t>& uids)
    {
        view->showSelection(view->graph().nodes(uids));
    }
    QWidget window;
    GraphView* view = nullptr;
    VQDocument document;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    CommandRecorder commands;
};

std::vector<std::int64_t> documentSelection(const VQDocument& document)
{
    return document.project().selectedNodeUIDs;
}

TEST(GraphViewInput, ClicksSelectAndShiftOrCtrlClicksAddAndRemove)
{
    const VQProject project = sampleProject(1, 2, 0);
    CanvasWindow canvas(project);
    const Node root = project.graph.nodeBin().begin()->second;
    const std::int64_t a = root.childrenUIDs[0], b = root.childrenUIDs[1];

    QTest::mouseClick(canvas.view, Qt::LeftButton, {}, canvas.at(a));
    EXPECT_EQ(documentSelection(canvas.document), std::vector<std::int64_t>{a}); // written at mouse-down
    ASSERT_FALSE(canvas.delegate->selections.empty());
    EXPECT_EQ(canvas.delegate->selections.back(), std::vector<std::int64_t>{a});
    EXPECT_TRUE(canvas.view->nodeLayer(a)->isSelected());
    canvas.push({a});

    // With each modifier, a click on b adds it and a click on a then removes it. An unchanged
    // count of delegate calls shows that a modified click only writes the document and never calls
    // selectNodes.
    for (auto modifier : {Qt::ShiftModifier, Qt::ControlModifier}) {
        const std::size_t calls = canvas.delegate->selections.size();
        QTest::mouseClick(canvas.view, Qt::LeftButton, modifier, canvas.at(b));
        EXPECT_EQ(documentSelection(canvas.document), (std::vector<std::int64_t>{a, b}));
        EXPECT_FALSE(canvas.view->isGestureActive()); // no drag, no narrowing
        EXPECT_EQ(canvas.delegate->selections.size(), calls);
        canvas.push({a, b});
        QTest::mouseClick(canvas.view, Qt::LeftButton, modifier, canvas.at(a));
        EXPECT_EQ(documentSelection(canvas.document), std::vector<std::int64_t>{b});
        // Resets to the single selection {a}, so the next modifier starts from the same state.
        canvas.push({a});
    }

    // A plain click on one node of a multiple selection narrows it on release.
    canvas.push({a, b});
    QTest::mouseClick(canvas.view, Qt::LeftButton, {}, canvas.at(b));
    EXPECT_EQ(canvas.delegate->selections.back(), std::vector<std::int64_t>{b});

    // A click on empty canvas clears the document's selection at once and selects nothing on release.
    const std::size_t calls = canvas.delegate->selections.size();
    // A point near the bottom-left corner of the 900-point-high view, taken to lie outside every
    // node of this sample map.
    QTest::mouseClick(canvas.view, Qt::LeftButton, {}, QPoint(5, 880));
    EXPECT_TRUE(documentSelection(canvas.document).empty());
    EXPECT_EQ(canvas.delegate->selections.size(), calls);
    EXPECT_FALSE(canvas.view->isGestureActive());
}

TEST(GraphViewInput, CanvasKeysSendTheWindowsCommands)
{
    const VQProject project = sampleProject(1, 2, 0);
    CanvasWindow canvas(project);
    const Node root = project.graph.nodeBin().begin()->second;
    // Resets the counter so that only beeps from this test are counted.
    Beep::resetCount();

    // Without a selection Escape passes on and Tab beeps.
    QTest::keyClick(canvas.view, Qt::Key_Escape);
    QTest::keyClick(canvas.view, Qt::Key_Tab);
    EXPECT_TRUE(canvas.commands.sent.empty());
    // The single beep comes from Tab. Escape with no selection sends no command.
    EXPECT_EQ(Beep::count(), 1);

    canvas.push({root.uid});
    QTest::keyClick(canvas.view, Qt::Key_Tab);
    QTest::keyClick(canvas.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(canvas.view, Qt::Key_Return);
    QTest::keyClick(canvas.view, Qt::Key_Delete);
    QTest::keyClick(canvas.view, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(canvas.view, Qt::Key_Escape);
    // Both Tab and Shift+Tab (delivered as Backtab) send newChildNode:. Return sends
    // newSiblingNode:, Delete sends delete:, Shift+Delete sends deleteSingle:, and Escape with a
    // selection sends deselectAll:.
    EXPECT_EQ(canvas.commands.sent, (std::vector<std::string>{"newChildNode:", "newChildNode:", "newSiblingNode:",
                                                              "delete:", "deleteSingle:", "deselectAll:"}));
    EXPECT_TRUE(canvas.view->hasFocus()); // Tab did not move the focus away
}

TEST(GraphViewInput, ArrowsFollowTheTreeThenTheNearestNodeAndBeepAtTheEdge)
{
    // A horizontal tree: main 0 to the right of the root, main 1 to the left, each with three subs.
    const VQProject project = sampleProject(1, 2, 3);
    CanvasWindow canvas(project);
    const Node root = project.graph.nodeBin().begin()->second;
    const Node right = *project.graph.findNode(root.childrenUIDs[0]);
    const Node left = *project.graph.findNode(root.childrenUIDs[1]);
    const auto& subs = right.childrenUIDs;
    // Returns the first uid of the latest selectNodes call, or 0 before any call. A key that
    // selects nothing leaves the previous value, so edge checks compare call counts instead.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(canvas.view, key);
        return canvas.delegate->selections.empty() ? 0 : canvas.delegate->selections.back().front();
    };

    canvas.push({root.uid});
    EXPECT_EQ(press(Qt::Key_Right), right.uid);
    EXPECT_EQ(press(Qt::Key_Left), left.uid);
    canvas.push({right.uid});
    EXPECT_EQ(press(Qt::Key_Left), root.uid); // the parent
    canvas.push({subs[1]});
    EXPECT_EQ(press(Qt::Key_Up), subs[0]);    // siblings on the same side
    EXPECT_EQ(press(Qt::Key_Down), subs[2]);
    // Left from a sub on the right side goes back to its parent, the right main node.
    EXPECT_EQ(press(Qt::Key_Left), right.uid);

    // From a root along the sibling axis the spatial search decides; nothing beyond the edge beeps.
    canvas.push({subs[0]});
    Beep::resetCount();
    const std::size_t calls = canvas.delegate->selections.size();
    // From the first sub of the right main, Right has no node to reach, so it selects nothing and
    // beeps once.
    press(Qt::Key_Right);
    EXPECT_EQ(canvas.delegate->selections.size(), calls);
    EXPECT_EQ(Beep::count(), 1);

    // The rectangle spans (10,10) to (30,30). Its corner nearest the origin is (10,10), so the
    // squared distance is 10² + 10² = 200.
    EXPECT_EQ(NavigationInteraction::squaredDistanceToNearestCorner(Rect(10, 10, 20, 20), {0, 0}), 200.0);
}

TEST(GraphViewInput, HomeSelectsTheRootAndEndTheNewestNodeOfTheTree)
{
    VQProject project = sampleProject(2, 2, 1);
    std::vector<Node> roots;
    for (const auto& [uid, node] : project.graph.nodeBin())
        if (!node.parentUID)
            roots.push_back(node);
    ASSERT_EQ(roots.size(), 2u);
    // The newest change in the first tree is one of its sub nodes.
    const std::vector<Node> tree = project.graph.subtree(roots[0]);
    Node newest = tree.back();
    // Stamps the last node of the first tree 100 past that tree's first node, making it the node
    // End is expected to find.
    newest.modifiedTimestamp = tree.front().modifiedTimestamp + 100;
    project.graph.updateNodes({newest});
    CanvasWindow canvas(project);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(canvas.view, key);
        return canvas.delegate->selections.empty() ? 0 : canvas.delegate->selections.back().front();
    };
    Beep::resetCount();

    // Starts from tree[1], which is not a root, so Home has to move the selection.
    canvas.push({tree[1].uid});
    EXPECT_EQ(press(Qt::Key_Home), roots[0].uid);
    EXPECT_EQ(press(Qt::Key_End), newest.uid);
    // End shows its choice at once.
    EXPECT_EQ(canvas.view->selectedNodeUIDs(), std::vector<std::int64_t>{newest.uid});
    EXPECT_TRUE(canvas.view->nodeLayer(newest.uid)->isSelected());

    // Without a selection Home picks a root of the map and End beeps.
    canvas.push({});
    const std::int64_t home = press(Qt::Key_Home);
    // With no selection, Home may pick either root, so the test accepts both.
    EXPECT_TRUE(home == roots[0].uid || home == roots[1].uid);
    const std::size_t calls = canvas.delegate->selections.size();
    press(Qt::Key_End);
    // End with no selection neither calls the delegate nor selects anything, and it beeps once.
    EXPECT_EQ(canvas.delegate->selections.size(), calls);
    EXPECT_EQ(Beep::count(), 1);
}

} // namespace
} // namespace velquine::testing
