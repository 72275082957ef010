// A picture the user adds is charged to the map's budget: one that would take the map's pictures past what its
// open reads is refused when it is added, told with the reason, and the map keeps what it had.

#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "canvas/GraphView.h"
#include "document/DocumentPictures.h"
#include "editor/EditorPanes.h"
#include "editor/MindMapEditorWindowController.h"
#include "inspector/NodeContentInspector.h"
#include "kit/ImageWell.h"
#include "kit/OpenPanel.h"
#include "platform/PictureReading.h"
#include "platform/UndoManager.h"
#include "InspectorTestSupport.h"
#include "UiTestSupport.h"
#include "support/QtWait.h"

using namespace velquine;

namespace {

class PictureBudgetTest : public test::InspectorWindowTest {
protected:
    void SetUp() override
    {
        InspectorWindowTest::SetUp();
        // 256 pictures of 1024 × 1024 pixels (sharing one bitmap) beside the small map: exactly the map's budget.
        QImage pixels(1024, 1024, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::darkCyan);
        std::vector<Node> pictured;
        for (int i = 0; i < 256; ++i) {
            pictured.emplace_back("Photo " + std::to_string(i), Point{1000.0 + i * 40, 0}, Size{40, 40}, NodeStyle());
            pictured.back().setImage(Image(pixels));
        }
        doc->projectForLoading().graph.storeNodes(pictured);
        first = pictured.front();
        host(pane);
        select({root});
    }

    // Chooses the file through the well's Choose… button, as the user does.
    void choose(const QString& path)
    {
        const OpenPanel::Handler previous = OpenPanel::setHandler(
            [path](QWidget*, const QString&, const QString&, const QString&) { return std::optional<QString>(path); });
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
        OpenPanel::setHandler(previous);
        settle();
    }

    NodeContentInspector* pane = new NodeContentInspector(&window);
    Node first = root;
};

} // namespace

// Choose… of a picture of 40 × 30 pixels into a map whose pictures make its budget: refused, with the reason, the
// node and the well without a picture and no undo step. Once a picture of the map is taken away, the same file is
// added, one undo step.
TEST_F(PictureBudgetTest, ChooseIsRefusedPastTheMapsBudgetAndAddedWithinIt)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("small.png"));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkMagenta);
    small.setDotsPerMeterX(2835); // 72 DPI: a pixel for each point
    small.setDotsPerMeterY(2835);
    ASSERT_TRUE(small.save(photo, "PNG"));

    choose(photo);
    EXPECT_FALSE(stored(root).picture());
    EXPECT_FALSE(pane->imageWell()->image()) << "the well shows the node's picture again";
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isInEditingSession());
    auto* refused = window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->informativeText().toStdString(), DocumentPictures::overMapBudget(PictureBudget::mapPixels));
    test::saveScreenshot(&window, QStringLiteral("picture-past-the-map-budget"));
    refused->close();
    delete refused;
    settle();

    // One of the map's pictures taken away makes room.
    doc->beginEditingSession("Clear Image");
    Node cleared = stored(first);
    cleared.setImage(std::nullopt);
    doc->updateNodes({cleared}, NodeUpdateOperation::imageCleared, false);
    doc->commitEditingSession();
    doc->undoManager()->removeAllActions();
    choose(photo);
    ASSERT_TRUE(stored(root).image());
    EXPECT_EQ(stored(root).image()->bitmap().width(), 40);
    EXPECT_EQ(pane->imageWell()->image(), stored(root).image());
    EXPECT_EQ(undoName(), "Set Image");
    EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage")));
}

// In the editor window: Add Photo, and a picture dropped on a node or on the canvas, past the budget are refused
// with the reason, nothing changed and no undo step; the drop tells it over the window.
TEST_F(PictureBudgetTest, AddPhotoAndDropsAreRefusedPastTheMapsBudget)
{
    const auto owned = std::make_unique<MindMapEditorWindowController>(doc, QStringLiteral("Untitled"));
    MindMapEditorWindowController& editor = *owned;
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, waitPatience));
    settle();
    QImage pixels(20, 10, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::darkMagenta);
    const std::size_t count = doc->project().graph.count();
    EXPECT_EQ(editor.insertImageIntoSelectedNodes(Image(pixels), {a.uid}),
              DocumentPictures::overMapBudget(PictureBudget::mapPixels));
    EXPECT_FALSE(doc->isInEditingSession());

    const auto delegate = editor.contentViewController()->editorContentViewController()->graphView()->delegate();
    ASSERT_TRUE(delegate);
    Node dropped = stored(b);
    dropped.setImage(Image(pixels));
    delegate->setNodeImage(dropped);
    delegate->newImageNodes({Image(pixels)}, {500, 500});
    settle();
    EXPECT_FALSE(stored(a).picture());
    EXPECT_FALSE(stored(b).picture());
    EXPECT_EQ(doc->project().graph.count(), count);
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isInEditingSession());
    const auto told = editor.findChildren<QMessageBox*>(QStringLiteral("imageRefusedMessage"));
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.front()->informativeText().toStdString(), DocumentPictures::overMapBudget(PictureBudget::mapPixels));
    for (QMessageBox* box : told)
        box->close();
    editor.close();
    settle();
}
