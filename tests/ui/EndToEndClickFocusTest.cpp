// The real program under a window manager, clicked as a new user clicks: Bold and the ellipse in the inspector,
// then Tab and a title typed make a child of the selected node, as the keyboard stays with the map.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include "RunningApp.h"
#include "document/DocumentFactory.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "inspector/InspectorBarController.h"
#include "inspector/NodeStyleInspector.h"
#include "kit/SegmentedControl.h"
#include "model/project/FactorySettings.h"
#include "platform/FontManager.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "support/WindowManager.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

struct InspectorPlaces {
    QPoint bold;
    QPoint ellipse;
};

// The point of the widget's rectangle in the window's coordinates, when the inspector shows it.
QPoint shownAt(QWidget* window, const QScrollArea* inspector, QWidget* widget, const QRect& rect)
{
    const QPoint point = widget->mapTo(window, rect.center());
    EXPECT_TRUE(inspector->viewport()->rect().contains(inspector->viewport()->mapFrom(window, point)))
        << widget->objectName().toStdString() << " is scrolled out of the inspector";
    return point;
}

// Where the window of the map shows Bold and the ellipse of the node style pane at that size: the same window made
// in this process, as the program makes it, with the program's first settings, laid out but not put on the screen.
InspectorPlaces inspectorPlaces(const QString& map, QSize size)
{
    ScopedStandardUserDefaults settings;
    registerFactoryDefaults();
    const auto document = DocumentFactory::makeDocumentForURL(map.toStdString(), std::string(VQDocument::documentType));
    MindMapEditorWindowController window(document, QFileInfo(map).fileName());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.show();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        RunLoop::drain();
    }
    auto& bar = *static_cast<InspectorBarController*>(window.contentViewController()->inspectorBarController());
    auto& style = *static_cast<NodeStyleInspector*>(bar.nodeStyleInspector());
    EXPECT_EQ(bar.currentInspector(), &style);
    InspectorPlaces places;
    QToolButton* bold = style.fontVariantSegment->segmentButton(0);
    places.bold = shownAt(&window, bar.scrollView(), bold, bold->rect());
    for (const KVIconSegmentControl::Item& item : style.shapeSegment->items())
        if (item.identifier == QLatin1String("ellipse"))
            places.ellipse = shownAt(&window, bar.scrollView(), style.shapeSegment,
                                     style.shapeSegment->segmentRect(item).toRect());
    window.close();
    return places;
}

} // namespace

// A map of "Root" and its child "Alpha", Alpha selected, opened under Openbox: a click on Bold and one on the
// ellipse in the inspector, at the places the window shows them, then Tab, "Style guide" typed and Return. The
// map saved on Ctrl+Q holds the child under Alpha, and Alpha bold and an ellipse.
TEST(EndToEndClickFocus, UnderAWindowManagerClicksOnTheInspectorThenTabAndATitleMakeAChild)
{
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << manager.failure();
    QTemporaryDir home;
    const QString map = home.filePath(QStringLiteral("Clicks.radovudo"));
    writeSmallMap(map);
    RunningApp app(home.path());
    app.start({map});
    const QString window = app.waitForWindow(QFileInfo(map).fileName());
    ASSERT_FALSE(window.isEmpty()) << app.output().toStdString();
    ASSERT_TRUE(RunningApp::waitForKeyboard(window));
    const InspectorPlaces places = inspectorPlaces(map, RunningApp::size(window));

    RunningApp::click(window, places.bold.x(), places.bold.y());
    RunningApp::click(window, places.ellipse.x(), places.ellipse.y());
    RunningApp::keys(window, {QStringLiteral("Tab")});
    RunningApp::settle();
    RunningApp::type(window, QStringLiteral("Style guide"));
    RunningApp::keys(window, {QStringLiteral("Return")});
    RunningApp::settle();
    RunningApp::screenshot("end-to-end-click-focus.png");
    RunningApp::keys(window, {QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForExit()) << app.output().toStdString();

    using Titles = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(titlesWithParentsOf(map), (Titles{{"Alpha", "Root"}, {"Root", ""}, {"Style guide", "Alpha"}}))
        << app.output().toStdString();
    for (const Node& node : nodesOfFile(map))
        if (node.title == "Alpha") {
            EXPECT_TRUE(FontManager::traits(node.style.font) & FontTrait::bold);
            EXPECT_EQ(node.shape, NodeShape::ellipse);
        }
}
