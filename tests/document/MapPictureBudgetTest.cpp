// What the user adds to a map is charged to the budget its open reads within: a picture that would take the map's
// pictures past it is refused when it is added, with the reason, and the map keeps what it had.

#include <QBuffer>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "support/OrdinaryPictures.h"
#include "document/DocumentClipboard.h"
#include "document/DocumentPictures.h"
#include "document/VQDocumentPictures.h"
#include "document/VQDocument.h"
#include "platform/Pasteboard.h"
#include "platform/PictureReading.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

Bytes pngBytes(int width, int height)
{
    const QByteArray png = velquine::testing::pngOf(width, height);
    return Bytes(png.begin(), png.end());
}

// Whether the node holds a picture shown of the width.
bool shows(const VQDocument& document, std::int64_t uid, double width)
{
    const std::optional<Node> node = document.project().graph.node(uid);
    return node && node->image() && node->image()->bitmap().width() == width;
}

class MapPictureBudget : public DocumentTest {
protected:
    // Nodes 1 to 255 with pictures of 1024 × 1024 pixels (all sharing one bitmap), leaving room in the map's
    // 268,435,456 pixels for one more; nodes 256 to 259 without pictures.
    void fill()
    {
        QImage pixels(1024, 1024, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::darkCyan);
        const Image full(pixels);
        std::vector<Node> nodes;
        for (std::int64_t uid = 1; uid <= 259; ++uid) {
            nodes.push_back(makeNode(uid, std::nullopt, {}, {double(uid) * 50, 0}));
            if (uid <= 255)
                nodes.back().setImage(full);
        }
        document->projectForLoading().graph.storeNodes(nodes);
    }

    // Pastes the board's contents into the selected nodes (or as new nodes), as the paste command does.
    std::optional<std::vector<Node>> paste(const Pasteboard& board, std::vector<std::int64_t> selected,
                                           std::string& refusal)
    {
        document->projectForLoading().selectedNodeUIDs = std::move(selected);
        DocumentClipboard clipboard(*document);
        document->beginEditingSession("Paste");
        auto pasted = clipboard.pasteFromPasteBoard({0, 0}, true, const_cast<Pasteboard&>(board));
        if (pasted)
            document->commitEditingSession();
        else
            document->cancelEditingSession();
        refusal = clipboard.pictureRefusal();
        return pasted;
    }
};

} // namespace

// A picture pasted or set that fits in what is left is added; the next, however small, would pass the budget and is
// refused with the reason, whether set into a node, pasted into the selection, pasted alone as a new node, brought
// by pasted nodes, or by a duplicate: the map keeps what it had. A picture replaced by a smaller one makes room.
TEST_F(MapPictureBudget, APictureThatWouldPassTheBudgetIsRefusedWhenAddedAndTheMapKeepsWhatItHad)
{
    fill();
    std::string refusal;
    Pasteboard board;
    board.setData(pngBytes(1024, 1024), Pasteboard::pngType);
    ASSERT_TRUE(paste(board, {256}, refusal)) << refusal;
    EXPECT_TRUE(shows(*document, 256, 1024)) << "the map's pictures make exactly its budget";

    const std::string overBudget = DocumentPictures::overMapBudget(PictureBudget::mapPixels);
    EXPECT_EQ(overBudget, "With the map's other pictures, it would make more than 268 million pixels together; "
                          "Velquine reads up to that many for a map, and would not show them all when it is opened "
                          "again.");
    const std::size_t count = document->project().graph.count();
    board.clearContents();
    board.setData(pngBytes(2, 1), Pasteboard::pngType);
    EXPECT_FALSE(paste(board, {257}, refusal));
    EXPECT_EQ(refusal, overBudget);
    EXPECT_FALSE(document->project().graph.node(257)->picture());
    EXPECT_FALSE(paste(board, {}, refusal)) << "an image pasted alone";
    EXPECT_EQ(refusal, overBudget);
    EXPECT_EQ(document->project().graph.count(), count);

    // Copied nodes bringing a picture, and a duplicate of a node with one.
    Node pictured = makeNode(900, std::nullopt, {}, {0, 0});
    pictured.setUnreadPicture(pngBytes(2, 1));
    board.clearContents();
    board.setData(Node::encodePropertyList({pictured}),
                  VQDocumentPasteboard::pasteboardType(VQDocumentPasteboard::Type::nodesPlist));
    EXPECT_FALSE(paste(board, {}, refusal)) << "pasted nodes";
    EXPECT_EQ(refusal, overBudget);
    document->projectForLoading().selectedNodeUIDs = {1};
    DocumentClipboard duplicating(*document);
    document->beginEditingSession("Duplicate");
    EXPECT_FALSE(duplicating.duplicateSelectedNodes());
    document->cancelEditingSession();
    EXPECT_EQ(duplicating.pictureRefusal(), overBudget);
    EXPECT_EQ(document->project().graph.count(), count);

    // Set into a node as Choose…, Add Photo and a drop do: refused before anything changes.
    Node node = *document->project().graph.node(257);
    node.setImage(Image::fromData(pngBytes(2, 1)));
    node.title = "changed";
    document->beginEditingSession("Set Image");
    try {
        document->updateNodes({node}, NodeUpdateOperation::imageSet, false);
        ADD_FAILURE() << "stored past the budget";
    } catch (const PictureRefused& refused) {
        EXPECT_EQ(refused.what(), overBudget);
    }
    document->cancelEditingSession();
    EXPECT_EQ(document->project().graph.node(257)->title, "n257");
    EXPECT_FALSE(document->project().graph.node(257)->picture());

    // A picture replaced by a smaller one is no addition, and leaves room for the next.
    Node first = *document->project().graph.node(1);
    first.setImage(Image::fromData(pngBytes(10, 10)));
    document->updateNodes({first}, NodeUpdateOperation::imageSet, false);
    board.clearContents();
    board.setData(pngBytes(2, 1), Pasteboard::pngType);
    EXPECT_TRUE(paste(board, {257}, refusal)) << refusal;
    EXPECT_TRUE(shows(*document, 257, 2));
    EXPECT_TRUE(shows(*document, 1, 10));
}

// The pixels a picture shown is charged are those the open reads it at: its image, saved as the map saves it and
// read back by the picture reader, takes as many from a budget.
TEST_F(MapPictureBudget, APictureIsChargedWhatTheOpenTakesForIt)
{
    for (const Bytes& png : {pngBytes(1024, 1024), pngBytes(3000, 1000), pngBytes(7, 5)}) {
        Node node = makeNode(1, std::nullopt, {}, {0, 0});
        node.setImage(Image::fromData(png));
        ASSERT_TRUE(node.image());
        const std::optional<Image::Data> saved = node.image()->tiffData();
        ASSERT_TRUE(saved);
        PictureBudget budget;
        PictureRead read;
        PictureReading::read({std::make_shared<const Bytes>(saved->begin(), saved->end())}, {}, &budget,
                             [&](std::size_t, PictureRead answer) { read = std::move(answer); });
        ASSERT_TRUE(read.image) << read.refusal;
        EXPECT_GT(DocumentPictures::pixelsAtOpen(node.picture()), 0);
        EXPECT_EQ(budget.total() - budget.pixelsLeft(), DocumentPictures::pixelsAtOpen(node.picture()));
    }
    EXPECT_EQ(DocumentPictures::pixelsAtOpen(nullptr), 0);
}

// While the map's own pictures are still being read, what they take is not known yet: a picture that would pass
// the budget with them at their largest is refused, saying why, and added once they are read.
TEST_F(MapPictureBudget, APictureAddedWhileTheMapsPicturesAreReadIsChargedForThemAtTheirLargest)
{
    fill();
    Node unread = *document->project().graph.node(258);
    unread.setUnreadPicture(pngBytes(4, 4));
    document->projectForLoading().graph.setNode(unread, 258);
    std::string refusal;
    Pasteboard board;
    board.setData(pngBytes(2, 1), Pasteboard::pngType);
    EXPECT_FALSE(paste(board, {257}, refusal));
    EXPECT_EQ(refusal, "The map's other pictures are still being read, and with them it might make more than 268 "
                       "million pixels together; Velquine reads up to that many for a map. Add it again once they "
                       "are read.");
    EXPECT_FALSE(document->project().graph.node(257)->picture());

    // Read, the picture takes 16 pixels: the 2 pasted fit beside it.
    const std::shared_ptr<const NodePicture> reading = document->project().graph.node(258)->picture();
    document->pictures().settlePictures(
        {{258, reading, std::make_shared<const NodePicture>(*Image::fromData(pngBytes(4, 4)))}});
    ASSERT_TRUE(shows(*document, 258, 4));
    EXPECT_TRUE(paste(board, {257}, refusal)) << refusal;
    EXPECT_TRUE(shows(*document, 257, 2));
}

// The report of a picture not shown names its node by the title as the window shows it: the beginning of a title
// far longer than that, not all of it.
TEST(PicturesNotShownReport, NamesAHugeTitleAsShown)
{
    const std::size_t limit = ShownText::limit(ShownText::Kind::title);
    VQDocument document;
    const Node root = document.createRootNode(std::string(40 * limit, 't') + "END", {0, 0}, false);
    VQProject project = document.project();
    Node node = *project.graph.node(root.uid);
    const auto picture = std::make_shared<const NodePicture>(std::make_shared<const Bytes>(Bytes{1, 2, 3}),
                                                             NodePicture::State::notShown, "It is damaged.");
    node.setPicture(picture);
    project.graph.setNode(node, node.uid);
    const std::string report = DocumentPictures::standingReport(project, {{root.uid, picture, "It is damaged."}});
    EXPECT_NE(report.find("It is damaged."), std::string::npos) << report.substr(0, 200);
    EXPECT_NE(report.find(node.shownTitle().text()), std::string::npos);
    EXPECT_EQ(report.find("END"), std::string::npos);
    EXPECT_LT(report.size(), 2 * limit);
}
