// Writes a generated map (support/GeneratedMaps.h) to a file, for the scripts that time the real program:
//   write_generated_map NODES PATH
//   write_generated_map pictures PATH   a root and 21 children, each with a picture of the kinds people use
//                                       (tests/support/OrdinaryPictures.h), stored as they came, each node
//                                       sized for its picture and the map laid out
//   write_generated_map pictures PATH FILE   a root and 20 children, each with the picture FILE holds
//   write_generated_map title CHARACTERS PATH   the map of 11 nodes whose root's title is CHARACTERS characters
//                                       of words and blanks, as a stranger's file may hold
//   write_generated_map texts KIND NODES TITLE NOTE SECOND PATH   a map of NODES nodes whose root's title has TITLE
//                                       characters, its note NOTE and the second node's title SECOND, of the kind
//                                       of text: words (and blanks), letters (no blank at all), lines (words, a line
//                                       break every 40 characters) or ideographs (no blank); every node sized to
//                                       its title and the map laid out, as the editor saves it
#include "document/DocumentFactory.h"
#include "document/DocumentLayout.h"
#include "document/VQDocument.h"
#include "layout/NodeSizing.h"
#include "picture/PictureDecoding.h"
#include "platform/Heap.h"
#include "support/GeneratedMaps.h"
#include "support/OrdinaryPictures.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A root with a child for each picture; sizedByPicture decodes the pictures here to size their nodes (ours
// only: a file given may be anything).
std::shared_ptr<velquine::VQDocument> mapOfPictures(const std::vector<std::pair<std::string, QByteArray>>& pictures,
                                                    bool sizedByPicture)
{
    using namespace velquine;
    const std::shared_ptr<VQDocument> document = DocumentFactory::makeUntitledDocument();
    document->beginEditingSession("Pictures");
    const Node root = document->createRootNode("Pictures", {0, 0}, false);
    for (const auto& [kind, bytes] : pictures) {
        std::optional<Node> child = document->createChildNode(root.uid, kind);
        // Sized by the picture as the editor shows it, then kept as its bytes, as a file holds it.
        if (sizedByPicture)
            if (const std::optional<Picture> fitted = fittedInto(PictureDecoding::decode(bytes).picture, 1024, 1024))
                child->setImage(Image(fitted->bitmap, Size{fitted->points.width(), fitted->points.height()}));
        Node sized = autosizeNode(*child, autosizeKeepCenter);
        sized.setUnreadPicture(Bytes(bytes.begin(), bytes.end()));
        document->updateNodes({sized}, NodeUpdateOperation::imageSet, false);
    }
    DocumentLayout(*document).autoLayoutGraph(true);
    document->commitEditingSession();
    return document;
}

// The generated map of 11 nodes, its root's title the words of the others over and over, characters long. Its
// size is left as generated: sizing the title is what the program that opens it is timed for.
velquine::VQProject mapWithLongTitle(std::size_t characters)
{
    velquine::VQProject project = velquine::generatedWideTree(11);
    const velquine::Graph& graph = project.graph;
    std::string words;
    for (std::int64_t uid = 1; uid <= 11; ++uid)
        words += graph.findNode(uid)->title.str() + ' ';
    std::string title;
    title.reserve(characters);
    while (title.size() < characters)
        title += words.substr(0, characters - title.size());
    velquine::Node root = *graph.findNode(1);
    root.title = std::move(title);
    project.graph.setNode(root, root.uid);
    return project;
}

// Text of the kind (see the usage above) and length in characters, made of the generated map's words.
std::string textOf(const std::string& kind, std::size_t characters, const velquine::Graph& graph)
{
    std::string words;
    for (const velquine::Node& node : graph.storedNodes())
        words += node.title.str() + ' ';
    std::string text;
    text.reserve(kind == "ideographs" ? 3 * characters : characters);
    for (std::size_t i = 0; i < characters; ++i) {
        const char c = words[i % words.size()];
        if (kind == "letters")
            text += char('a' + i % 26);
        else if (kind == "lines" && i % 40 == 39)
            text += '\n';
        else if (kind == "ideographs")
            text += std::string{char(0xE4), char(0xB8 + i % 4), char(0x80 + i % 64)}; // U+4E00 onwards
        else
            text += c;
    }
    return text;
}

// The generated map of the given nodes with long texts in its first two.
std::shared_ptr<velquine::VQDocument> mapWithLongTexts(const std::string& kind, int nodes, std::size_t title,
                                                       std::size_t note, std::size_t second)
{
    using namespace velquine;
    const std::shared_ptr<VQDocument> document = std::make_shared<VQDocument>();
    document->projectForLoading() = generatedWideTree(nodes);
    std::vector<Node> sized;
    for (Node node : document->project().graph.allNodes()) {
        if (node.uid == 1) {
            node.title = textOf(kind, title, document->project().graph);
            node.note = textOf(kind, note, document->project().graph);
        } else if (node.uid == 2) {
            node.title = textOf(kind, second, document->project().graph);
        }
        sized.push_back(autosizeNode(node, autosizeKeepCenter));
    }
    document->beginEditingSession("Long texts");
    document->updateNodes(sized, NodeUpdateOperation::size, false);
    DocumentLayout(*document).autoLayoutGraph(true);
    document->commitEditingSession();
    return document;
}

} // namespace

int main(int argc, char** argv)
{
    const bool pictures = (argc == 3 || argc == 4) && std::strcmp(argv[1], "pictures") == 0;
    const bool longTitle = argc == 4 && std::strcmp(argv[1], "title") == 0 && std::atol(argv[2]) > 0;
    const bool longTexts = argc == 8 && std::strcmp(argv[1], "texts") == 0 && std::atoi(argv[3]) >= 2;
    if (!pictures && !longTitle && !longTexts && (argc != 3 || std::atoi(argv[1]) < 1)) {
        std::fprintf(stderr,
                     "usage: %s NODES PATH | pictures PATH [FILE] | title CHARACTERS PATH"
                     " | texts KIND NODES TITLE NOTE SECOND PATH\n",
                     argv[0]);
        return 2;
    }
    velquine::keepLargeBlocksInHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::shared_ptr<velquine::VQDocument> document;
    if (pictures && argc == 4) {
        QFile file(QString::fromLocal8Bit(argv[3]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s cannot be read\n", argv[3]);
            return 1;
        }
        document = mapOfPictures(std::vector(20, std::pair(std::string("Picture"), file.readAll())), false);
    } else if (longTitle) {
        document = std::make_shared<velquine::VQDocument>();
        document->projectForLoading() = mapWithLongTitle(std::size_t(std::atol(argv[2])));
        argv[2] = argv[3];
    } else if (longTexts) {
        const auto count = [&](int i) { return std::size_t(std::max(0L, std::atol(argv[i]))); };
        document = mapWithLongTexts(argv[2], std::atoi(argv[3]), count(4), count(5), count(6));
        argv[2] = argv[7];
    } else if (pictures) {
        document = mapOfPictures(velquine::testing::ordinaryPictures(), true);
    } else {
        document = std::make_shared<velquine::VQDocument>();
        document->projectForLoading() = velquine::generatedWideTree(std::atoi(argv[1]));
    }
    std::optional<std::string> error;
    if (!document->writeToURL(argv[2], std::string(velquine::VQDocument::documentType), &error)) {
        std::fprintf(stderr, "%s\n", error.value_or("the map could not be written").c_str());
        return 1;
    }
    return 0;
}
