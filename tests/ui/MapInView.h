#pragma once

// What the tests of a map that stays in view share: zooming out with the window's pop-up, Actual Size on a
// clicked node, and a map of three long branches.

#include <QComboBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include "DrawnNode.h"
#include "OpenedMapWindow.h"
#include "ScreenCheck.h"
#include "UiTestSupport.h"
#include "canvas/NodeTitleEditor.h"
#include "inspector/DocumentStyleInspector.h"
#include "platform/RunLoop.h"
#include "platform/UndoManager.h"
#include "support/QtWait.h"

namespace velquine::test {

using OpenedMap = test::OpenedMapWindow;

// Zooms out to 25 % with the window's zoom pop-up, the view at rest.
inline ScrollView* zoomOutToAQuarter(OpenedMap& map)
{
    map.window->zoomLevelSelectorButton()->setCurrentIndex(0);
    map.window->changeZoomLevel();
    map.settle();
    return map.scrollView();
}

// Clicks the node, which selects it, and presses Ctrl+0 (Actual Size); true once the view is at rest at 100 %.
inline bool clickThenActualSize(OpenedMap& map, const Node& node)
{
    QTest::mouseClick(map.canvas(), Qt::LeftButton, {},
                      map.canvas()->widgetRectFromLayer(Rect(node.center.x, node.center.y, 0, 0)).topLeft().toPoint());
    map.settle();
    EXPECT_EQ(map.document->project().selectedNodeUIDs, std::vector<std::int64_t>{node.uid});
    QTest::keyClick(map.canvas(), Qt::Key_0, Qt::ControlModifier);
    return QTest::qWaitFor([&] {
        return map.scrollView()->magnification() == 1.0 && test::windowAtRest(map.window.get(), map.canvas(), map.scrollView());
    }, waitPatience);
}

// A root with three branches of eleven items, laid out; the last item selected.
inline VQProject tripWithThreeBranches()
{
    VQDocument document;
    document.beginEditingSession("Build");
    const Node root = document.createRootNode("Trip to Lisbon", {0, 0}, false);
    std::optional<Node> last;
    for (const char* branch : {"Before", "Days", "After"}) {
        const Node made = *document.createChildNode(root.uid, branch);
        for (int item = 1; item <= 11; ++item)
            last = document.createChildNode(made.uid, std::string(branch) + " " + std::to_string(item));
    }
    DocumentLayout(document).autoLayoutGraph(true);
    document.projectForLoading().setSelectedNodes({*document.project().graph.node(last->uid)});
    document.commitEditingSession();
    return document.project();
}

} // namespace velquine::test
