// Insert ▸ Image… in a real editor window with no node selected: the chosen picture becomes a node of its own,
// as the same picture pasted does.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "OpenedMapWindow.h"
#include "editor/MindMapEditorWindowController.h"
#include "platform/Pasteboard.h"
#include "platform/UndoManager.h"

using namespace velquine;
using namespace velquine::test;

TEST(InsertImage, WithNothingSelectedTheChosenPictureBecomesANodeAsAPastedOneDoes)
{
    OpenedMapWindow map(3);
    // The selection is cleared so that the inserted picture has no node to attach to.
    map.document->projectForLoading().setSelectedNodes({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(path));
    // The chooser is replaced so that it returns the saved file at once and no dialog opens.
    MindMapEditorWindowController::setImageFileChooser([&](QWidget*) { return std::optional<QString>(path); });
    const std::size_t before = map.document->project().graph.count();

    map.triggerMenuItem(QStringLiteral("&Image…"));
    map.settle();
    ASSERT_EQ(map.document->project().graph.count(), before + 1) << "the chosen picture was dropped";
    ASSERT_EQ(map.document->project().selectedNodeUIDs.size(), 1u);
    const Node inserted = *map.document->project().graph.node(map.document->project().selectedNodeUIDs.front());
    EXPECT_EQ(inserted.title, "Image");
    ASSERT_TRUE(inserted.image());
    // The insert is recorded under the same step name that image pasting uses.
    EXPECT_EQ(map.document->undoManager()->undoActionName(), "New Image Node");
    EXPECT_NE(map.canvas()->nodeLayer(inserted.uid), nullptr);
    map.triggerMenuItem(QStringLiteral("&Undo"));
    map.settle();
    EXPECT_EQ(map.document->project().graph.count(), before);
    // The chooser is reset so that later tests get no canned path.
    MindMapEditorWindowController::setImageFileChooser(nullptr);

    // The same picture pasted with nothing selected: the same node, at the same place.
    map.document->projectForLoading().setSelectedNodes({});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // The file's PNG bytes are put on the pasteboard under the PNG type, as a copied picture would
    // be.
    Pasteboard::general().declareTypes({Pasteboard::pngType});
    Pasteboard::general().setData(Bytes(png.begin(), png.end()), Pasteboard::pngType);
    map.triggerMenuItem(QStringLiteral("&Paste"));
    map.settle();
    ASSERT_EQ(map.document->project().selectedNodeUIDs.size(), 1u);
    const Node pasted = *map.document->project().graph.node(map.document->project().selectedNodeUIDs.front());
    EXPECT_EQ(pasted.title, inserted.title);
    // Title, centre and size must all match, so pasting and inserting place the picture
    // identically.
    EXPECT_EQ(pasted.center, inserted.center);
    EXPECT_EQ(pasted.size, inserted.size);
    Pasteboard::general().clearContents();
}
