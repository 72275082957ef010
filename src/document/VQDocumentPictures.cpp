// The pictures of the document's nodes that come in after the map: read apart from the editor and put into the
// nodes that hold them, without an undo step. And the charge of the pictures nodes bring to the map's budget.

#include "document/VQDocumentPictures.h"

#include "document/DocumentPictures.h"
#include "document/VQDocument.h"

namespace velquine {

// Holds only a reference, so the owning document must outlive this object.
VQDocumentPictures::VQDocumentPictures(VQDocument& document) : document_(document) { }

VQDocumentPictures::~VQDocumentPictures() = default;

void VQDocumentPictures::readPicturesAtOpen()
{
    // Names from any earlier read are dropped first; when start gives no reader, nothing is read
    // and the list stays empty.
    picturesNotShown_.clear();
    pictures_ = DocumentPictures::start(document_, document_.project_);
    if (!pictures_)
        return;
    // If reading finishes within openWait, its report becomes the read warning, the unshown
    // pictures are kept and the reader is released. Otherwise it keeps running and answers later.
    if (pictures_->waitFor(document_.project_, DocumentPictures::openWait)) {
        document_.setReadWarning(pictures_->report());
        picturesNotShown_ = pictures_->notShown();
        pictures_.reset();
        return;
    }
    pictures_->answerLater();
}

void VQDocumentPictures::readUnreadPictures()
{
    picturesNotShown_.clear();
    // Replaces any earlier reader with a new one that never waits.
    pictures_ = DocumentPictures::start(document_, document_.project_);
    if (pictures_)
        pictures_->answerLater();
}

bool VQDocumentPictures::isReadingPictures() const
{
    // False when no reader is held or the held one is done.
    return pictures_ && !pictures_->done();
}

void VQDocumentPictures::stopWork()
{
    if (pictures_)
        pictures_->stop();
}

void VQDocumentPictures::notePicturesNotShown(std::vector<PictureNotShown> pictures)
{
    picturesNotShown_ = std::move(pictures);
}

std::string VQDocumentPictures::readWarningNow(const std::string& told) const
{
    // A warning of another kind (a damaged file read up to the damage) holds whatever the user does.
    return picturesNotShown_.empty() ? told : DocumentPictures::standingReport(document_.project_, picturesNotShown_);
}

std::string VQDocument::readWarningNow(const std::string& told) const
{
    return pictures_.readWarningNow(told);
}

void VQDocumentPictures::settlePictures(const std::vector<SettledPicture>& settled)
{
    VQProject& current = document_.project_;
    std::vector<Node> changed;
    for (const SettledPicture& picture : settled) {
        // The map entry keeps the from picture alive, so its address cannot be reused by another
        // picture while it serves as the key.
        settledPictures_[picture.from.get()] = {picture.from, picture.to};
        // When a session is open, its original project is updated too, so cancelling the change
        // does not bring back the unread picture.
        for (VQProject* project : {&current, document_.session_.open ? &document_.session_.original : nullptr}) {
            const Node* node = project ? project->graph.findNode(picture.uid) : nullptr;
            // Only a node that still holds this very picture is updated; a node whose picture
            // changed meanwhile is left alone.
            if (!node || node->picture() != picture.from)
                continue;
            Node read = *node;
            read.setPicture(picture.to);
            project->graph.setNode(read, picture.uid);
            // Only nodes of the current project are reported to listeners.
            if (project == &current)
                changed.push_back(std::move(read));
        }
    }
    if (!changed.empty())
        document_.notifyEventListeners([changed](VQDocumentEventListener& l) { l.documentDidReadPictures(changed); });
}

void VQDocumentPictures::settleRestoredPictures(VQProject& project)
{
    if (settledPictures_.empty())
        return;
    std::vector<Node> read;
    // Nodes are collected first and set afterwards, so the graph is not changed while its stored
    // nodes are walked. Only pictures still being read whose address is recorded are replaced.
    for (const Node& node : project.graph.storedNodes()) {
        if (!node.picture() || node.picture()->state() != NodePicture::State::beingRead)
            continue;
        const auto found = settledPictures_.find(node.picture().get());
        if (found == settledPictures_.end())
            continue;
        Node settled = node;
        settled.setPicture(found->second.second);
        read.push_back(std::move(settled));
    }
    for (const Node& node : read)
        project.graph.setNode(node, node.uid);
}

void VQDocumentPictures::charge(const std::vector<Node>& nodes) const
{
    // An empty refusal text means the nodes fit the budget.
    if (std::string refusal = DocumentPictures::budgetRefusal(document_.project(), nodes); !refusal.empty())
        throw PictureRefused(refusal);
}

void VQDocument::stopWork()
{
    pictures_.stopWork();
}

} // namespace velquine
