// The clipboard of one document: copying and pasting nodes, styles and shapes, cut and duplicate.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocumentClipboard.h"
#include "document/DocumentPictures.h"
#include "document/DocumentInsertion.h"
#include "document/DocumentLayout.h"
#include "document/DocumentResets.h"
#include "document/VQDocument.h"
#include "exchange/OPMLImporter.h"
#include "exchange/PlainTextImporter.h"
#include "exchange/RtfTextReader.h"
#include "layout/NodeSizing.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/UserReason.h"

namespace velquine {

namespace {

using Type = VQDocumentPasteboard::Type;

// The name under which a paste is noted as a change and under which its failures are logged;
// pasteNodesName tags only the log lines of the node-list paste.
constexpr std::string_view pasteName = "pasteFromPasteBoard(pasteLocation:keepOriginalStyle:)";
constexpr std::string_view pasteNodesName = "pasteNodesFromPasteBoard(pasteLocation:keepOriginalStyle:pasteBoard:)";

// The stored node of each given node, by identifier, in the given order; nodes gone are skipped.
std::vector<Node> currentVersions(const VQDocument& document, const std::vector<Node>& nodes)
{
    // At most one result per given node; a node given twice comes back twice when it is still
    // stored.
    std::vector<Node> result;
    result.reserve(nodes.size());
    for (const Node& node : nodes) {
        if (auto stored = document.project().graph.node(node.uid))
            result.push_back(std::move(*stored));
    }
    return result;
}

} // namespace

// ---- Styles and shapes ----

bool DocumentClipboard::copyNodeStyleToPasteBoard(const NodeStyle& style, NodeShape shape, Pasteboard& pasteBoard) const
{
    return VQDocumentPasteboard::writeNodeStyle(style, shape, pasteBoard, "copyNodeStyleToPasteBoard(style:shape:)");
}

std::optional<NodeStyle> DocumentClipboard::getNodeStyleFromPasteBoard(const Pasteboard& pasteBoard) const
{
    return VQDocumentPasteboard::readNodeStyle(pasteBoard, "getNodeStyleFromPasteBoard()");
}

std::optional<NodeShape> DocumentClipboard::getNodeShapeFromPasteBoard(const Pasteboard& pasteBoard) const
{
    return VQDocumentPasteboard::readNodeShape(pasteBoard, "getNodeShapeFromPasteBoard()");
}

// ---- Copy ----

bool DocumentClipboard::copyNodesToPasteBoard(const std::vector<Node>& nodes, Pasteboard& pasteBoard) const
{
    // pasteNodesFromPasteBoard keeps the pasted nodes' styles when the pasteboard's sourceDocument
    // string equals this document's uniqueHandle, the value handed along here.
    return VQDocumentPasteboard::writeNodes(document_.project().graph, nodes, document_.uniqueHandle(), pasteBoard,
                                            "copyNodesToPasteBoard(nodes:pasteBoard:)",
                                            document_.project().projectStyle.current.backgroundColor);
}

bool DocumentClipboard::canPaste(const Pasteboard& pasteBoard) const
{
    return VQDocumentPasteboard::canPaste(pasteBoard);
}

// ---- Paste ----

namespace {

// The result of a paste: the pasted or changed nodes as stored, none when nothing was pasted.
using Pasted = std::optional<std::vector<Node>>;
// What a handler of one kind of paste answers: none when the pasteboard holds nothing of its kind and the
// paste goes on with the next kind, else the paste's result.
using Handled = std::optional<Pasted>;

// One paste from a pasteboard, with a handler per kind of content, tried in order by pasteFromPasteBoard.
class Paste {
public:
    // The two strings are the DocumentClipboard's own picture messages, held by reference so that
    // every handler writes what the caller reads once the paste is over.
    Paste(VQDocument& document, Pasteboard& pasteBoard, Point location, std::string& pictureRefusal,
          std::string& picturesNotShown)
        : document_(document), pasteBoard_(pasteBoard), location_(location), pictureRefusal_(pictureRefusal),
          picturesNotShown_(picturesNotShown)
    {
    }

    // Nodes copied by this program.
    Handled copiedNodes(bool keepOriginalStyle)
    {
        if (!has(PasteKind::nodesPlist))
            return std::nullopt;
        // A clipboard of its own on the same document does the node paste; its picture messages
        // are copied back into the ones this paste reports.
        DocumentClipboard clipboard(document_);
        const Pasted pasted = clipboard.pasteNodesFromPasteBoard(location_, keepOriginalStyle, pasteBoard_);
        pictureRefusal_ = clipboard.pictureRefusal();
        picturesNotShown_ = clipboard.picturesNotShown();
        // A node list that could not be read or decoded does not end the paste: the other kinds
        // are tried next.
        if (!pasted)
            return std::nullopt;
        if (!pasted->empty())
            selectOnly(pasted->front());
        return Pasted(currentVersions(document_, *pasted));
    }

    // A link goes into the selected nodes and ends the paste there, so the text that usually comes with it
    // never replaces their titles. With nothing selected the paste goes on with the other kinds.
    Handled link(const std::vector<Node>& selected)
    {
        if (!has(PasteKind::url))
            return std::nullopt;
        // Pasted() is a handled answer with no nodes: the pasteboard claims a link but holds no
        // data for it, so the paste stops without trying other kinds.
        if (!pasteBoard_.data(Pasteboard::urlType))
            return Pasted();
        const auto link = pasteBoard_.string(Pasteboard::urlType);
        // An unreadable link, or one with nothing selected, leaves the paste to go on, for
        // instance with the text offered beside it.
        if (!link || selected.empty())
            return std::nullopt;
        std::vector<Node> changed = selected;
        for (Node& node : changed)
            node.url = *link;
        return finishSelection(changed);
    }

    // An image, a string or rich text put into every selected node.
    Handled intoSelection(const std::vector<Node>& selected)
    {
        // An image comes before a string and a string before rich text: a pasteboard offering both
        // an image and a string puts only the image into the selection.
        if (has(PasteKind::image)) {
            const std::optional<Image> image = readImage();
            if (!image)
                return Pasted();
            std::vector<Node> changed;
            for (Node node : selected) {
                node.setImage(*image);
                // Each node is resized to its new content around its centre, so it does not shift
                // on the map.
                changed.push_back(autosizeNode(node, autosizeKeepCenter));
            }
            return finishSelection(changed);
        }
        if (has(PasteKind::string)) {
            // noStringData answers an empty Pasted, which ends the paste here rather than passing
            // on to the next kind.
            if (!pasteBoard_.data(Pasteboard::stringType))
                return noStringData();
            const std::optional<std::string> text = pasteBoard_.string(Pasteboard::stringType);
            if (!text)
                return Pasted();
            return retitled(selected, *text);
        }
        if (has(PasteKind::rtf))
            return richTextIntoSelection(selected);
        return std::nullopt;
    }

    // An image with nothing selected becomes a new node, titled after a string offered with it.
    Handled imageNode()
    {
        if (!has(PasteKind::image))
            return std::nullopt;
        const std::optional<Image> image = readImage();
        if (!image)
            return Pasted();
        // "Image" stays the title when no string is offered or the offered string cannot be read.
        std::string title = "Image";
        if (has(PasteKind::string)) {
            if (!pasteBoard_.data(Pasteboard::stringType))
                return noStringData();
            if (auto text = pasteBoard_.string(Pasteboard::stringType))
                title = std::move(*text);
        }
        // A node that could not be inserted ends the paste with nothing pasted.
        const std::optional<Node> node = DocumentInsertion(document_).insertImageNode(title, location_, *image);
        if (!node)
            return Pasted();
        return Pasted(std::vector<Node>{*node});
    }

    // With nothing selected: OPML, offered as such or as a string that holds an OPML document, else an indented
    // text outline.
    Handled outline()
    {
        // The string is read once: it serves both to spot OPML (a case-sensitive search for
        // "<opml") and as the outline text.
        const auto plainString = has(PasteKind::string) ? pasteBoard_.string(Pasteboard::stringType) : std::nullopt;
        if (has(PasteKind::opml) || (plainString && plainString->find("<opml") != std::string::npos))
            return opml();
        if (!has(PasteKind::string))
            return std::nullopt;
        if (!pasteBoard_.data(Pasteboard::stringType))
            return noStringData();
        // The string kind is claimed and its data is there, but it cannot be read as a string: the
        // paste ends empty.
        if (!plainString)
            return Pasted();
        return finishImport(
            DocumentInsertion(document_).insertNodes(PlainTextImporter::importNodes(*plainString), location_));
    }

private:
    bool has(PasteKind kind) const { return pasteboardHasKind(kind, pasteBoard_); }

    Pasted noStringData() const
    {
        VQ_LOG(pasteName, "can't get string data from pboard");
        return std::nullopt;
    }

    void selectOnly(const Node& node)
    {
        // The selection is set before listeners hear of it, so they read the new one.
        document_.setSelectedNodes({node});
        document_.notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
    }

    // The changed selected nodes: stored, their trees laid out, the first one selected.
    Pasted finishSelection(const std::vector<Node>& changed)
    {
        // Every change put into the selection is stored as a title update, the image and link
        // changes included.
        document_.updateNodes(changed, NodeUpdateOperation::title, false);
        // Whole trees are laid out first so that collisions are resolved with the new sizes and
        // places.
        DocumentLayout(document_).autoLayoutWholeNodeTrees(changed, true);
        DocumentLayout(document_).resolveCollisions();
        if (!changed.empty())
            selectOnly(changed.front());
        // Layout and collision resolution may have moved the nodes, so the stored versions are
        // returned, not the ones passed in.
        return currentVersions(document_, changed);
    }

    // New node trees: the first one selected, their trees laid out.
    Pasted finishImport(const std::vector<Node>& inserted)
    {
        // An import is selected before it is laid out; an import that inserted nothing selects
        // nothing and returns an empty list.
        if (!inserted.empty())
            selectOnly(inserted.front());
        DocumentLayout(document_).autoLayoutWholeNodeTrees(inserted, true);
        DocumentLayout(document_).resolveCollisions();
        return currentVersions(document_, inserted);
    }

    Pasted retitled(const std::vector<Node>& selected, const std::string& title)
    {
        std::vector<Node> changed;
        for (Node node : selected) {
            node.title = title;
            changed.push_back(autosizeNode(node, autosizeKeepCenter));
        }
        return finishSelection(changed);
    }

    Pasted richTextIntoSelection(const std::vector<Node>& selected)
    {
        const std::optional<Bytes> rtf = pasteBoard_.data(Pasteboard::rtfType);
        if (!rtf) {
            VQ_LOG(pasteName, "can't get rtf data from pboard");
            return std::nullopt;
        }
        std::string text;
        try {
            // Rich text that cannot be read ends the paste with nothing pasted, since an empty
            // Pasted is still a handled answer.
            text = RtfTextReader::plainText(std::string_view(reinterpret_cast<const char*>(rtf->data()), rtf->size()));
        } catch (const RtfReadError&) {
            return std::nullopt;
        }
        return retitled(selected, text);
    }

    Pasted opml()
    {
        // Data of the OPML type is preferred; a string that merely contains "<opml" is parsed from
        // the string data.
        const std::string& opmlType = VQDocumentPasteboard::pasteboardType(Type::opml);
        const std::optional<Bytes> data = pasteBoard_.availableType({opmlType})
            ? pasteBoard_.data(opmlType)
            : pasteBoard_.data(Pasteboard::stringType);
        if (!data)
            return noStringData();
        OPMLImporter importer;
        std::vector<Node> nodes;
        // Whatever nodes parsing left in the list are inserted; with none, the paste ends with an
        // empty result.
        importer.parseData(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), &nodes);
        return finishImport(DocumentInsertion(document_).insertNodes(nodes, location_));
    }

    std::optional<Image> readImage()
    {
        // PNG data is taken before TIFF.
        std::optional<Bytes> data = pasteBoard_.data(Pasteboard::pngType);
        if (!data)
            data = pasteBoard_.data(Pasteboard::tiffType);
        if (!data) {
            VQ_LOG(pasteName, "can't get image data from pboard");
            return std::nullopt;
        }
        // One picture is read, waiting with a progress message; its reason for not being shown
        // replaces pictureRefusal_ even when the read gives an image.
        PictureRead read = PictureReading::readWaiting({std::make_shared<const Bytes>(std::move(*data))},
                                                       "Reading the picture\u2026")
                               .front();
        pictureRefusal_ = PictureReading::reasonNotShown(read);
        return std::move(read.image);
    }

    VQDocument& document_;
    Pasteboard& pasteBoard_;
    const Point location_;
    std::string& pictureRefusal_;
    std::string& picturesNotShown_;
};

} // namespace

// Kinds are tried in order: nodes copied by this program, a link, content for the selection, an
// image node and finally an outline; the first handled answer ends the paste.
std::optional<std::vector<Node>> DocumentClipboard::pasteFromPasteBoard(Point pasteLocation, bool keepOriginalStyle,
                                                                 Pasteboard& pasteBoard)
{
    // The change is noted before the pasteboard is checked, so it is noted even when nothing can
    // be pasted.
    document_.noteChange(pasteName);
    if (!canPaste(pasteBoard))
        return std::nullopt;
    // Messages from an earlier paste must not be reported with this one.
    pictureRefusal_.clear();
    picturesNotShown_.clear();
    Paste paste(document_, pasteBoard, pasteLocation, pictureRefusal_, picturesNotShown_);
    try {
        if (Handled done = paste.copiedNodes(keepOriginalStyle))
            return *done;
        // The selection is read only after a node paste was ruled out, so pasted nodes never
        // depend on what is selected.
        const std::vector<Node> selected = document_.project().graph.nodes(document_.project().selectedNodeUIDs);
        if (Handled done = paste.link(selected))
            return *done;
        // With a selection, only content for it is pasted: an image or outline that the selection
        // cannot take is dropped rather than added as new nodes.
        if (!selected.empty()) {
            if (Handled done = paste.intoSelection(selected))
                return *done;
            return std::nullopt;
        }
        if (Handled done = paste.imageNode())
            return *done;
        if (Handled done = paste.outline())
            return *done;
    } catch (const PictureRefused& refused) {
        // A picture the map cannot take: nothing of the paste is kept once the caller cancels, and it says why.
        pictureRefusal_ = refused.what();
        return std::nullopt;
    } catch (const std::exception& error) {
        // Memory running out is the caller's to tell.
        if (UserReason::isOutOfMemory(error))
            throw;
        // Running out of node identifiers: nothing of the paste is kept once the caller cancels.
        VQ_LOG(pasteName, error.what());
        return std::nullopt;
    }
    // No handler recognised the pasteboard's content.
    return std::nullopt;
}

std::optional<std::vector<Node>> DocumentClipboard::pasteNodesFromPasteBoard(Point pasteLocation,
                                                                             bool keepOriginalStyle,
                                                                             Pasteboard& pasteBoard)
{
    const std::string& listType = VQDocumentPasteboard::pasteboardType(Type::nodesPlist);
    // Without the node-list type on the pasteboard, copiedNodes goes on with the other kinds.
    if (!pasteBoard.availableType({listType}))
        return std::nullopt;
    const std::optional<Bytes> data = pasteBoard.data(listType);
    if (!data)
        return std::nullopt;
    // When the pasteboard carries no source string, the comparison is false and only
    // keepOriginalStyle keeps the styles.
    const bool keepStyles =
        keepOriginalStyle
        || pasteBoard.string(VQDocumentPasteboard::pasteboardType(Type::sourceDocument)) == document_.uniqueHandle();

    std::vector<Node> placed;
    try {
        // Decoding failures are logged and give none, except running out of memory, which is
        // thrown on.
        std::vector<Node> decoded = Node::decodePropertyList(*data);
        if (decoded.empty())
            return std::nullopt;
        // Pictures are read before the nodes are renumbered and placed; what could not be shown is
        // kept for the caller.
        picturesNotShown_ = DocumentPictures::readNow(decoded);
        placed = VQDocumentPasteboard::renumberedAndPlaced(decoded, pasteLocation);
    } catch (const std::exception& error) {
        if (UserReason::isOutOfMemory(error))
            throw;
        VQ_LOG(pasteNodesName, error.what());
        return std::nullopt;
    }

    try {
        // A refused picture stores nothing; the not-shown list is cleared so that only the refusal
        // is told.
        document_.storeNewNodes(placed);
    } catch (const PictureRefused& refused) {
        picturesNotShown_.clear();
        pictureRefusal_ = refused.what();
        return std::nullopt;
    }
    // Collisions are resolved before any restyling; when styles are reset, the nodes are then
    // resized around their centres to the new style.
    DocumentLayout(document_).resolveCollisions();
    if (!keepStyles) {
        // The stored versions are read again each time, since resetting the style changed the
        // nodes that were stored.
        DocumentResets(document_).resetNodeStyle(currentVersions(document_, placed));
        document_.updateNodes(autosizeNodes(currentVersions(document_, placed), autosizeKeepCenter),
                              NodeUpdateOperation::size, false);
    }
    return currentVersions(document_, placed);
}

// ---- Cut and duplicate ----

bool DocumentClipboard::cutNodesToPasteBoard(const std::vector<Node>& nodes, Pasteboard& pasteBoard)
{
    document_.noteChange("cutNodesToPasteBoard(nodes:)");
    const bool copied = copyNodesToPasteBoard(nodes, pasteBoard);
    // The nodes are removed only once they were copied: a failed copy leaves the map as it was.
    if (copied)
        document_.removeNodeTrees(nodes);
    return copied;
}

std::optional<std::vector<Node>> DocumentClipboard::duplicateSelectedNodes(Pasteboard& privateBoard)
{
    document_.noteChange("duplicateSelectedNodes()");
    const std::vector<Node> selected = document_.project().graph.nodes(document_.project().selectedNodeUIDs);
    if (selected.empty())
        return std::nullopt;
    // The selection goes through the pasteboard the caller gives and is pasted back from it with
    // its styles kept.
    if (!copyNodesToPasteBoard(selected, privateBoard))
        return std::nullopt;

    const Node& first = selected.front();
    // The copy lands half a width to the right of the first node's centre and its height plus 20
    // below it: a centre of (100, 50) and a size of 80 by 30 give (140, 100).
    const Point location{first.center.x + first.size.width * 0.5, first.center.y + first.size.height + 20.0};
    const std::optional<std::vector<Node>> pasted = pasteNodesFromPasteBoard(location, true, privateBoard);
    if (!pasted)
        return std::nullopt;
    // The first duplicate becomes the only selected node, and listeners are told of the new
    // selection.
    if (!pasted->empty()) {
        document_.setSelectedNodes({pasted->front()});
        document_.notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
    }
    return currentVersions(document_, *pasted);
}

} // namespace velquine
