// The reports that come by themselves into a map window's message bar go, or say what changed, once what they
// tell is no longer so: the failure of an automatic save once a later save of the map works (its folder made
// read-only, then writable again), the list of pictures not shown once the user removes one of them (and it comes
// back with the picture on Undo), but never once the user has closed the bar.

#include "support/QtWait.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/DocumentCommands.h"
#include "app/DocumentWindows.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "inspector/InspectorBarController.h"
#include "inspector/NodeContentInspector.h"
#include "kit/MessageBar.h"
#include "kit/WindowActions.h"
#include "platform/ActionDispatcher.h"
#include "platform/RunLoop.h"
#include "platform/UndoManager.h"
#include "PictureFiles.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

struct MessageBarTruthTest : ::testing::Test {
    ScopedStandardUserDefaults settings;
    QTemporaryDir dir;
    DocumentWindows windows;

    MessageBarTruthTest()
    {
        windows.setDialogs(std::make_unique<DocumentDialogs>());
        windows.setWindowMaker([](const std::shared_ptr<VQDocument>& document, const QString& title, DocumentWindows& w) {
            return new MindMapEditorWindowController(document, title, std::make_unique<DocumentCommands>(document, w));
        });
        windows.controller().setAutosaveDelay(std::chrono::milliseconds(20));
    }
    // The map of pictures at the path, open in its editor window.
    VQDocument& openMap(const QString& path)
    {
        const std::shared_ptr<Document> document = windows.controller().openDocumentWithContentsOfURL(path.toStdString());
        EXPECT_TRUE(document);
        return static_cast<VQDocument&>(*document);
    }
    MindMapEditorWindowController* windowOf(VQDocument& document)
    {
        return static_cast<MindMapEditorWindowController*>(windows.windowFor(document));
    }
    MessageBar* barOf(VQDocument& document)
    {
        return windowOf(document)->contentViewController()->editorContentViewController()->messageBar();
    }
};

void addNode(VQDocument& document, const std::string& title)
{
    document.beginEditingSession("New Root Node");
    document.createRootNode(title, Point{double(document.project().graph.count()) * 200, 0}, true);
    document.commitEditingSession();
}

std::optional<Node> nodeTitled(const VQDocument& document, const std::string& title)
{
    for (const auto& [uid, node] : document.project().graph.nodeBin())
        if (node.title == title)
            return node;
    return std::nullopt;
}

} // namespace

// An automatic save fails while the map's folder can only be read: the bar tells it, and that the save is tried
// again. The folder writable again, the next automatic save writes the map, and the report goes; a failure after
// that is told again.
TEST_F(MessageBarTruthTest, TheFailureOfAnAutomaticSaveLeavesTheBarOnceASaveWorks)
{
    const QString folder = dir.filePath(QStringLiteral("Maps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Plan.radovudo");
    test::writeMapOfPictures(path, {});
    VQDocument& document = openMap(path);
    MessageBar* bar = barOf(document);
    ASSERT_FALSE(bar->isVisible());
    const QString failure = QStringLiteral("The document \u201cPlan.radovudo\u201d could not be saved.\n");
    {
        velquine::testing::ReadOnlyFolder readOnly(QFile::encodeName(folder).toStdString());
        addNode(document, "Not saved");
        EXPECT_EVENTUALLY(bar->isVisible());
        EXPECT_TRUE(bar->text().startsWith(failure)) << bar->text().toStdString();
        // It says what comes next.
        EXPECT_TRUE(bar->text().endsWith(QStringLiteral("\nVelquine tries again by itself."))) << bar->text().toStdString();
        EXPECT_TRUE(document.isDocumentEdited());
    }
    test::saveScreenshot(windowOf(document), QStringLiteral("message-bar-save-failure"));

    addNode(document, "Saved");
    EXPECT_EVENTUALLY(!document.isDocumentEdited());
    EXPECT_FALSE(bar->isVisible()) << "still told: " << bar->text().toStdString();
    test::saveScreenshot(windowOf(document), QStringLiteral("message-bar-save-failure-gone"));

    {
        velquine::testing::ReadOnlyFolder readOnly(QFile::encodeName(folder).toStdString());
        addNode(document, "Not saved again");
        EXPECT_EVENTUALLY(bar->isVisible());
        EXPECT_TRUE(bar->text().startsWith(failure)) << bar->text().toStdString();
    }
}

// A map whose two pictures are not shown: the bar names both. Remove (in the content inspector) takes one away,
// and the bar names the other alone; removing that one too, the report goes. Undo brings each picture back, and
// the bar names it again. Once the user has closed the bar, what the map comes to brings it back no more.
TEST_F(MessageBarTruthTest, RemovingAPictureNotShownTakesItFromTheBarAndUndoBringsItBack)
{
    const QString path = dir.filePath(QStringLiteral("Unreadable.radovudo"));
    test::writeMapOfPictures(path, {"These bytes are no picture.", "Nor are these."}, {"Left", "Right"});
    VQDocument& document = openMap(path);
    MindMapEditorWindowController* window = windowOf(document);
    MessageBar* bar = barOf(document);
    const QString heading = QStringLiteral("Part of the file \u201cUnreadable.radovudo\u201d could not be read.\n");
    const QString both = heading + QStringLiteral("2 pictures are not shown.");
    const QString rightAlone = heading + QStringLiteral("The picture of \u201cRight\u201d is not shown: ");
    const QString leftAlone = heading + QStringLiteral("The picture of \u201cLeft\u201d is not shown: ");
    EXPECT_EVENTUALLY(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(both)) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(QStringLiteral("\u2022 \u201cLeft\u201d"))) << bar->text().toStdString();

    ActionDispatcher& commands = window->windowActions()->dispatcher();
    ActionItem content{"switchSidebarInspector:", ActionItemKind::menuItem, "Content", 1};
    ASSERT_TRUE(commands.sendAction("switchSidebarInspector:", &content));
    auto* inspectors = static_cast<InspectorBarController*>(window->contentViewController()->inspectorBarController());
    auto* pane = static_cast<NodeContentInspector*>(inspectors->nodeContentInspector());
    // Selects the node as the canvas does, and presses Remove under its picture.
    const auto removePictureOf = [&](const std::string& title) {
        const std::optional<Node> node = nodeTitled(document, title);
        ASSERT_TRUE(node) << title;
        document.projectForLoading().setSelectedNodes({*node});
        document.notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
        RunLoop::drain();
        ASSERT_TRUE(pane->imageClearButton()->isEnabled()) << title;
        QTest::mouseClick(pane->imageClearButton(), Qt::LeftButton);
        RunLoop::drain();
        EXPECT_FALSE(nodeTitled(document, title)->picture()) << title;
    };
    const auto undo = [&] {
        document.undoManager()->undo();
        RunLoop::drain();
    };

    removePictureOf("Left");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(rightAlone)) << bar->text().toStdString();
    test::saveScreenshot(window, QStringLiteral("message-bar-picture-removed"));
    removePictureOf("Right");
    EXPECT_FALSE(bar->isVisible()) << "still told: " << bar->text().toStdString();
    undo();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(rightAlone)) << bar->text().toStdString();
    undo();
    EXPECT_TRUE(bar->text().startsWith(both)) << bar->text().toStdString();

    // Closed by the user: it stays closed.
    removePictureOf("Right");
    EXPECT_TRUE(bar->text().startsWith(leftAlone)) << bar->text().toStdString();
    bar->closeButton()->click();
    undo();
    EXPECT_FALSE(bar->isVisible());
    removePictureOf("Left");
    undo();
    EXPECT_FALSE(bar->isVisible());
}
