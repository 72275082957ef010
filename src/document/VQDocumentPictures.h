#pragma once

// The document's side of its map's pictures: the reading of those that are still bytes (DocumentPictures), what
// each picture read became, in the project and in the projects an undo or a cancelled change bring back, and the
// charge of the pictures the nodes stored bring to the map's budget. One for each document, which owns it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/graph/Node.h"

namespace velquine {

class DocumentPictures;
class VQDocument;
struct SettledPicture;
struct VQProject;

// A picture a report names as not shown: the node that held it, the picture it was then, and why it is not shown.
struct PictureNotShown {
    std::int64_t uid = 0;
    std::shared_ptr<const NodePicture> picture;
    std::string reason;
};

class VQDocumentPictures {
public:
    explicit VQDocumentPictures(VQDocument& document);
    ~VQDocumentPictures();
    VQDocumentPictures(const VQDocumentPictures&) = delete;
    VQDocumentPictures& operator=(const VQDocumentPictures&) = delete;

    // Has the pictures of the map's nodes that are still bytes read apart from the editor (DocumentPictures),
    // waiting a moment for them on the calling thread (the open's worker): those read by then are in the project,
    // the others come in on the main thread as they are read. The reading stops when the document is closed.
    void readPicturesAtOpen();
    // The same without waiting, on the main thread (the project reverted to its file).
    void readUnreadPictures();
    // Whether pictures of the map are still being read.
    bool isReadingPictures() const;
    // Pictures that were being read, each replaced by what reading it came to in the node that holds it, in the
    // project and in the project the change under way started from; nodes an undo or a cancelled change bring
    // back later get it too. No undo step, no change counted; posts documentDidReadPictures.
    void settlePictures(const std::vector<SettledPicture>& settled);
    // The pictures read so far in place of those being read, in the nodes of a project brought back.
    void settleRestoredPictures(VQProject& project);
    // The reading stops: no more pictures come in.
    void stopWork();

    // The pictures the read warning names as not shown (DocumentPictures::notShown), and what of that warning
    // holds now: the pictures it names that their nodes still hold (the warning as told when it names none).
    void notePicturesNotShown(std::vector<PictureNotShown> pictures);
    std::string readWarningNow(const std::string& told) const;

    // Throws PictureRefused when the nodes, stored over the project's (by identifier, or as new), bring pictures
    // the map cannot take (DocumentPictures::budgetRefusal); nothing when they can.
    void charge(const std::vector<Node>& nodes) const;

private:
    VQDocument& document_; // which owns this
    std::shared_ptr<DocumentPictures> pictures_;
    // Each picture that was being read, by its address, with what it became.
    std::unordered_map<const NodePicture*, std::pair<std::shared_ptr<const NodePicture>, std::shared_ptr<const NodePicture>>>
        settledPictures_;
    std::vector<PictureNotShown> picturesNotShown_;
};

} // namespace velquine
