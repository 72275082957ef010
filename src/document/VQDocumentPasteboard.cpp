/*
 * Moves nodes and node styles between a document graph and a pasteboard. Copying gathers each
 * chosen node's subtree and clears parents that fall outside the copy. It encodes the set as a
 * property list and, when roots remain, adds rich text, plain text and OPML forms that exporters
 * build from those roots; large copies are encoded under LongWork. Style and shape travel as two
 * property-list entries under their own types. For pasting, canPaste tests the pasteable kinds
 * against the pasteboard's types, and renumberedAndPlaced gives pasted nodes fresh uids and moves
 * them to a target point.
 */
#include "document/VQDocumentPasteboard.h"

#include <exception>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "exchange/OPMLExporter.h"
#include "exchange/PlainTextExporter.h"
#include "exchange/RichTextExporter.h"
#include "exchange/RtfWriter.h"
#include "model/style/OneKeyCoding.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/UserReason.h"

namespace velquine {

// Maps each paste kind to the pasteboard types that carry it; an image may come as PNG or TIFF,
// and none has no type at all.
std::vector<std::string> pasteKindTypes(PasteKind kind)
{
    using T = VQDocumentPasteboard::Type;
    switch (kind) {
    case PasteKind::none:
        return {};
    case PasteKind::rtf:
        return {Pasteboard::rtfType};
    case PasteKind::string:
        return {Pasteboard::stringType};
    case PasteKind::nodesPlist:
        return {VQDocumentPasteboard::pasteboardType(T::nodesPlist)};
    case PasteKind::nodeStyle:
        return {VQDocumentPasteboard::pasteboardType(T::nodeStyle)};
    case PasteKind::image:
        return {Pasteboard::pngType, Pasteboard::tiffType};
    case PasteKind::url:
        return {Pasteboard::urlType};
    case PasteKind::opml:
        return {VQDocumentPasteboard::pasteboardType(T::opml)};
    }
    return {};
}

bool pasteboardHasKind(PasteKind kind, const Pasteboard& pasteboard)
{
    const std::vector<std::string> types = pasteKindTypes(kind);
    if (types.empty())
        return false;
    // True when the pasteboard offers any one of the kind's types; a kind with no types is never
    // present.
    return pasteboard.availableType(types).has_value();
}

// Returns a reference to a function-local static, so callers may keep it for the life of the
// program; an enum value outside the cases falls back to the node-list type.
const std::string& VQDocumentPasteboard::pasteboardType(Type type)
{
    static const std::string opml = "org.opml.opml";
    static const std::string nodeStyle = "io.kelvarn.velquine.pb.node_style";
    static const std::string nodeShape = "io.kelvarn.velquine.pb.node_shape";
    static const std::string nodesPlist = "io.kelvarn.velquine.pb.nodes.plist";
    static const std::string sourceDocument = "io.kelvarn.velquine.sourceDocument";
    switch (type) {
    case Type::opml:
        return opml;
    case Type::nodeStyle:
        return nodeStyle;
    case Type::nodeShape:
        return nodeShape;
    case Type::nodesPlist:
        return nodesPlist;
    case Type::sourceDocument:
        return sourceDocument;
    }
    return nodesPlist;
}

const std::vector<PasteKind>& VQDocumentPasteboard::pasteableKinds()
{
    // Node style is not in this list, so a pasteboard holding only a copied style does not make
    // canPaste true.
    static const std::vector<PasteKind> kinds{PasteKind::nodesPlist, PasteKind::string, PasteKind::rtf,
                                              PasteKind::url,        PasteKind::opml,   PasteKind::image};
    return kinds;
}

bool VQDocumentPasteboard::canPaste(const Pasteboard& pasteboard)
{
    for (PasteKind kind : pasteableKinds()) {
        if (pasteboardHasKind(kind, pasteboard))
            return true;
    }
    return false;
}

// ---- Node style and shape ----

bool VQDocumentPasteboard::writeNodeStyle(const NodeStyle& style, NodeShape shape, Pasteboard& pasteboard,
                                          std::string_view function)
{
    Bytes styleData;
    Bytes shapeData;
    // Both entries are encoded before the pasteboard is touched, so an encoding failure is logged
    // under the caller's name and leaves the pasteboard as it was.
    try {
        styleData = PropertyList::write(style.encode());
        shapeData = PropertyList::write(encodeOneKey(shape));
    } catch (const std::exception& error) {
        VQ_LOG(function, error.what());
        return false;
    }
    const std::string& styleType = pasteboardType(Type::nodeStyle);
    const std::string& shapeType = pasteboardType(Type::nodeShape);
    // The two types are declared together and then filled; the readers below fetch each one on its
    // own, so either may come back empty.
    pasteboard.declareTypes({styleType, shapeType});
    pasteboard.setData(styleData, styleType);
    pasteboard.setData(shapeData, shapeType);
    return true;
}

std::optional<NodeStyle> VQDocumentPasteboard::readNodeStyle(const Pasteboard& pasteboard, std::string_view function)
{
    const std::optional<Bytes> data = pasteboard.data(pasteboardType(Type::nodeStyle));
    // No entry of this type gives nothing silently; a decode failure is logged under the caller's
    // function name and also gives nothing.
    if (!data)
        return std::nullopt;
    try {
        return NodeStyle::decode(PropertyList::read(*data));
    } catch (const std::exception& error) {
        VQ_LOG(function, error.what());
        return std::nullopt;
    }
}

std::optional<NodeShape> VQDocumentPasteboard::readNodeShape(const Pasteboard& pasteboard, std::string_view function)
{
    // Works like readNodeStyle, but the shape is stored with the one-key coding, so it is decoded
    // with decodeOneKey.
    const std::optional<Bytes> data = pasteboard.data(pasteboardType(Type::nodeShape));
    if (!data)
        return std::nullopt;
    try {
        return decodeOneKey<NodeShape>(PropertyList::read(*data));
    } catch (const std::exception& error) {
        VQ_LOG(function, error.what());
        return std::nullopt;
    }
}

// ---- Node lists ----

std::vector<Node> VQDocumentPasteboard::gatherNodesForCopy(const Graph& graph, const std::vector<Node>& nodes)
{
    std::vector<Node> gathered;
    for (const Node& node : nodes) {
        // Each node brings its whole subtree, so overlapping choices produce repeats, which
        // uniquedByUID drops.
        std::vector<Node> subtree = graph.subtree(node);
        gathered.insert(gathered.end(), std::make_move_iterator(subtree.begin()),
                        std::make_move_iterator(subtree.end()));
    }
    gathered = uniquedByUID(gathered);

    std::unordered_set<std::int64_t> listed;
    listed.reserve(gathered.size());
    for (const Node& node : gathered)
        listed.insert(node.uid);
    // A parent outside the copy is cleared, so that node becomes a root. Example: copying only B,
    // a child of A, leaves B with no parent; copying A and B together keeps B under A.
    for (Node& node : gathered) {
        if (node.parentUID && listed.count(*node.parentUID) == 0)
            node.parentUID.reset();
    }
    return gathered;
}

// Returns the nodes with no parent, in list order; the text exporters start from these.
std::vector<Node> VQDocumentPasteboard::roots(const std::vector<Node>& nodes)
{
    std::vector<Node> result;
    for (const Node& node : nodes) {
        if (!node.parentUID)
            result.push_back(node);
    }
    return result;
}

bool VQDocumentPasteboard::writeNodes(const Graph& graph, const std::vector<Node>& nodes,
                                      const std::string& sourceHandle, Pasteboard& pasteboard,
                                      std::string_view function, const Color& backgroundColor)
{
    // With nothing to copy the result is false and the pasteboard is not cleared.
    if (nodes.empty())
        return false;
    const UserDefaults& defaults = UserDefaults::standard();
    const bool richText = defaults.boolForKey("copyRichTextToPasteboard");
    const bool keepColors = defaults.boolForKey("copyNodeTitleColorsToPasteboard");
    const std::vector<Node> gathered = gatherNodesForCopy(graph, nodes);
    // Every form is made before any is written; thousands of nodes take seconds to encode, which runs on a
    // worker while the window repaints (the graph does not change meanwhile: the user's input waits).
    struct Forms {
        Bytes data;
        std::optional<std::string> error;
        bool hasRoots = false;
        std::string richText, plainText, opml;
    } forms;
    // Builds every form into local storage before the pasteboard is cleared, so a failed encoding
    // leaves the old contents in place.
    const auto make = [&] {
        try {
            forms.data = Node::encodePropertyList(gathered);
        } catch (const std::exception& error) {
            // Memory running out is the caller's to tell.
            if (UserReason::isOutOfMemory(error))
                throw;
            // Any other encoding error is kept as text, logged once the work returns, and ends the
            // copy with false.
            forms.error = error.what();
            return;
        }
        const std::vector<Node> rootNodes = roots(gathered);
        forms.hasRoots = !rootNodes.empty();
        if (forms.hasRoots) {
            if (richText)
                forms.richText = richTextForm(graph, rootNodes, keepColors, backgroundColor);
            forms.plainText = plainTextForm(graph, rootNodes);
            forms.opml = opmlForm(graph, rootNodes);
        }
    };
    // From longCopyFromNodes gathered nodes upward, the work runs under LongWork::wait; below that
    // count it runs on the calling thread.
    if (gathered.size() >= longCopyFromNodes)
        LongWork::wait("Copying\u2026", make);
    else
        make();
    if (forms.error) {
        VQ_LOG(function, *forms.error);
        return false;
    }

    // Clearing comes before the node list is written; if that write fails, the pasteboard is left
    // cleared and false is returned.
    pasteboard.clearContents();
    if (!pasteboard.setData(forms.data, pasteboardType(Type::nodesPlist))) {
        VQ_LOG(function, "cant set pboard data");
        return false;
    }
    pasteboard.setString(sourceHandle, pasteboardType(Type::sourceDocument));
    // With no roots, only the node list and source handle are written. Rich text is written only
    // when the copyRichTextToPasteboard preference is on.
    if (!forms.hasRoots)
        return true;
    if (richText)
        pasteboard.setString(forms.richText, Pasteboard::rtfType);
    pasteboard.setString(forms.plainText, Pasteboard::stringType);
    pasteboard.setString(forms.opml, pasteboardType(Type::opml));
    return true;
}

std::string VQDocumentPasteboard::plainTextForm(const Graph& graph, const std::vector<Node>& roots)
{
    // Uses tab indentation with no appended colons and no hyphens; each root starts at depth 0.
    PlainTextExporter::Options options;
    options.indentMode = PlainTextExporter::Options::IndentMode::tab;
    options.appendColon = false;
    options.hyphenate = false;
    PlainTextExporter exporter(graph, options);
    for (const Node& root : roots)
        exporter.appendNode(root, 0);
    return trimmingNewlines(exporter.builder.toString());
}

std::string VQDocumentPasteboard::opmlForm(const Graph& graph, const std::vector<Node>& roots)
{
    // The first root's title names the OPML document; with no roots the title is empty.
    OPMLExporter exporter(graph, roots.empty() ? std::string() : roots.front().title.str());
    exporter.writeDocument(roots);
    return trimmingNewlines(exporter.builder.toString());
}

std::string VQDocumentPasteboard::richTextForm(const Graph& graph, const std::vector<Node>& roots, bool keepColors,
                                               const Color& backgroundColor)
{
    RichTextExporter exporter(graph, backgroundColor);
    exporter.options.keepColors = keepColors;
    // Roots are numbered from 1 in list order.
    int itemNumber = 1;
    for (const Node& root : roots)
        exporter.appendNode(root, 0, itemNumber++);
    return RtfWriter::write(exporter.builder);
}

// Strips line breaks from both ends only, leaving inner breaks and other whitespace. Example:
// newline, tab, A, CR, newline becomes tab, A, because the tab stops the front scan.
std::string VQDocumentPasteboard::trimmingNewlines(std::string_view text)
{
    // The length of a line-break character at the front of the text, else 0.
    auto breakAtFront = [](std::string_view s) -> std::size_t {
        if (s.empty())
            return 0;
        const unsigned char c = static_cast<unsigned char>(s[0]);
        // The ASCII bytes 0x0A through 0x0D count as one-byte breaks; the longer cases are the
        // UTF-8 forms of U+0085, U+2028 and U+2029.
        if (c >= 0x0A && c <= 0x0D)
            return 1;
        if (s.size() >= 2 && c == 0xC2 && static_cast<unsigned char>(s[1]) == 0x85)
            return 2;
        if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80
            && (static_cast<unsigned char>(s[2]) == 0xA8 || static_cast<unsigned char>(s[2]) == 0xA9))
            return 3;
        return 0;
    };
    auto breakAtBack = [](std::string_view s) -> std::size_t {
        if (s.empty())
            return 0;
        const unsigned char c = static_cast<unsigned char>(s.back());
        if (c >= 0x0A && c <= 0x0D)
            return 1;
        if (s.size() >= 2 && c == 0x85 && static_cast<unsigned char>(s[s.size() - 2]) == 0xC2)
            return 2;
        if (s.size() >= 3 && (c == 0xA8 || c == 0xA9) && static_cast<unsigned char>(s[s.size() - 2]) == 0x80
            && static_cast<unsigned char>(s[s.size() - 3]) == 0xE2)
            return 3;
        return 0;
    };
    // Each loop removes whole characters until the end no longer starts or ends with a break; a
    // text made only of breaks ends empty.
    while (std::size_t n = breakAtFront(text))
        text.remove_prefix(n);
    while (std::size_t n = breakAtBack(text))
        text.remove_suffix(n);
    return std::string(text);
}

// Gives the copies new uids, mapped the same way wherever a uid appears. It shifts them so the
// first node's center lands on location while the others keep their offsets from it.
std::vector<Node> VQDocumentPasteboard::renumberedAndPlaced(const std::vector<Node>& nodes, Point location)
{
    std::unordered_map<std::int64_t, std::int64_t> fresh;
    auto renumber = [&fresh](std::int64_t uid) {
        auto found = fresh.find(uid);
        if (found == fresh.end())
            found = fresh.emplace(uid, nextNodeUID()).first;
        return found->second;
    };
    // This first pass gives a fresh uid to every uid referenced, parents and children outside the
    // list included, so the lookups below always find an entry. Such outside references then name
    // uids that no node has.
    for (const Node& node : nodes) {
        renumber(node.uid);
        if (node.parentUID)
            renumber(*node.parentUID);
        for (std::int64_t child : node.childrenUIDs)
            renumber(child);
    }

    std::vector<Node> result;
    if (nodes.empty())
        return result;
    // Example: centers (100,100) and (150,120) pasted at (10,10) land at (10,10) and (60,30).
    const Point first = nodes.front().center;
    result.reserve(nodes.size());
    for (const Node& node : nodes) {
        Node copy = node;
        copy.uid = fresh.at(node.uid);
        if (node.parentUID)
            copy.parentUID = fresh.at(*node.parentUID);
        for (std::int64_t& child : copy.childrenUIDs)
            child = fresh.at(child);
        copy.center = node.center - first + location;
        result.push_back(std::move(copy));
    }
    return result;
}

} // namespace velquine
