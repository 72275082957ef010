/*
 * Reads a map's byte-only pictures into images beside the editor and puts each result back into
 * the node that held it. start collects every stored node whose picture is still being read, sorts
 * them by uid and hands their bytes to a PictureReading, whose answers arrive by index into items_
 * and queue in answers_ under mutex_. During an open, waitFor polls the reading and writes what
 * has arrived straight into the project. After answerLater, each arrival posts installAnswers to
 * the main thread, which settles the answers into the document and, once every item is answered,
 * reports the pictures not shown exactly once. The static helpers serve a paste (readNow) and the
 * adding of pictures (budgetRefusal).
 */
#include "document/DocumentPictures.h"

#include <algorithm>
#include <unordered_set>

#include "document/VQDocument.h"
#include "document/VQDocumentFiles.h"
#include "model/project/VQProject.h"
#include "picture/PictureChecks.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"

namespace velquine {

static_assert(Node::maxImageWidth == Image::readBox && Node::maxImageHeight == Image::readBox,
              "pictures are read into the box a node keeps them in");

DocumentPictures::DocumentPictures(VQDocument& document, std::vector<Item> items)
    : document_(document), items_(std::move(items))
{
}

DocumentPictures::~DocumentPictures()
{
    // Cancelling here means the reader stops producing answers; any that still reach the callback
    // find the weak pointer expired and are dropped.
    stop();
}

std::shared_ptr<DocumentPictures> DocumentPictures::start(VQDocument& document, const VQProject& project)
{
    std::vector<Item> items;
    // Only pictures still in the beingRead state are collected. The title is captured now so that
    // the report names the node as it was shown at the open.
    for (const Node& node : project.graph.storedNodes())
        if (node.picture() && node.picture()->state() == NodePicture::State::beingRead)
            items.push_back({node.uid, node.picture(), node.shownTitle().text()});
    // With nothing to read, no object exists, so callers must handle a null result.
    if (items.empty())
        return nullptr;
    // Read in the order of the nodes, so that the budget refuses the same pictures at every open.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.uid < b.uid; });
    // Built with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<DocumentPictures> pictures(new DocumentPictures(document, std::move(items)));
    // The bytes are pushed in items_ order, so the index each answer carries is the item's
    // position in items_.
    std::vector<std::shared_ptr<const Bytes>> bytes;
    for (const Item& item : pictures->items_)
        bytes.push_back(item.picture->bytes());
    PictureReading::Limits limits;
    limits.readers = readers;
    // The callback holds only a weak pointer, so the reading never keeps this object alive.
    std::weak_ptr<DocumentPictures> weak = pictures;
    pictures->reading_ = PictureReading::start(std::move(bytes), limits, [weak](std::size_t index, PictureRead read) {
        if (const std::shared_ptr<DocumentPictures> self = weak.lock())
            self->arrived(index, std::move(read));
    });
    return pictures;
}

void DocumentPictures::arrived(std::size_t index, PictureRead read)
{
    const std::lock_guard lock(mutex_);
    answers_.emplace_back(index, std::move(read));
    // Until answerLater sets later_, answers just wait in the queue for waitFor to take them.
    if (!later_)
        return;
    // Put in on the main thread, outside long work: an open's worker may still be reading the document.
    RunLoop::post([weak = weak_from_this()] {
        LongWork::whenNotBusy([weak] {
            if (const std::shared_ptr<DocumentPictures> self = weak.lock())
                self->installAnswers();
        });
    });
}

// Drains the queue and pairs each answer with the picture its item started from, which lets
// callers check that the node still holds that same picture. notShown_ is keyed by item index, so
// the report lists pictures in uid order, not in arrival order.
std::vector<SettledPicture> DocumentPictures::takeAnswers()
{
    std::vector<SettledPicture> settledPictures;
    const std::lock_guard lock(mutex_);
    for (auto& [index, read] : answers_) {
        const Item& item = items_[index];
        std::shared_ptr<const NodePicture> to = settled(*item.picture, read);
        if (to->state() == NodePicture::State::notShown) {
            VQ_LOG("DocumentPictures", "the picture of node " + std::to_string(item.uid) + " is not shown: " + to->reason());
            notShown_.emplace(index, NotShown{item.title, to->reason(), to});
        }
        settledPictures.push_back({item.uid, item.picture, std::move(to)});
    }
    // answered_ counts every answer drained, shown or not, and is what done(), waitFor and
    // installAnswers compare with items_.size().
    answered_ += answers_.size();
    answers_.clear();
    return settledPictures;
}

bool DocumentPictures::waitFor(VQProject& project, std::chrono::milliseconds most)
{
    const auto until = std::chrono::steady_clock::now() + most;
    bool stopping = false;
    // Polls in 50 ms steps so that a cancel or a quit is noticed promptly; with most at 2000 ms
    // that is about 40 polls before the deadline breaks the loop.
    while (!reading_->waitUntilDone(std::chrono::milliseconds(50))) {
        if (LongWork::cancelled()) {
            stop();
            throw LongWork::Cancelled();
        }
        // The user asked to quit once the open has ended: it ends as soon as the reading has stopped, with the
        // pictures read so far.
        if (!stopping && LongWork::quitAsked()) {
            // Once stopping, the deadline is no longer checked: the loop runs until the cancelled
            // reading reports done.
            stop();
            stopping = true;
        }
        if (!stopping && std::chrono::steady_clock::now() >= until)
            break;
    }
    // Runs after a timeout as well, installing whatever has arrived so far; the rest come later
    // through answerLater.
    for (const SettledPicture& picture : takeAnswers()) {
        const Node* node = project.graph.findNode(picture.uid);
        // Skips a node that is gone, or whose picture is no longer the same object as the one
        // being read.
        if (!node || node->picture() != picture.from)
            continue;
        Node changed = *node;
        changed.setPicture(picture.to);
        project.graph.setNode(changed, picture.uid);
    }
    const std::lock_guard lock(mutex_);
    // True only when every item has been answered, whether or not its picture is shown.
    return answered_ == items_.size();
}

void DocumentPictures::answerLater()
{
    // Taken under the same lock as arrived, so no answer slips between the flag and the check.
    // Answers already queued get a single post here; each later one gets its own post from
    // arrived.
    const std::lock_guard lock(mutex_);
    later_ = true;
    if (!answers_.empty())
        RunLoop::post([weak = weak_from_this()] {
            LongWork::whenNotBusy([weak] {
                if (const std::shared_ptr<DocumentPictures> self = weak.lock())
                    self->installAnswers();
            });
        });
}

void DocumentPictures::installAnswers()
{
    const std::vector<SettledPicture> settledPictures = takeAnswers();
    if (!settledPictures.empty())
        document_.pictures().settlePictures(settledPictures);
    std::unique_lock lock(mutex_);
    // std::exchange returns the old flag and sets it, so the report runs once, and only after the
    // last item is answered.
    if (answered_ < items_.size() || std::exchange(reported_, true))
        return;
    // Released because report() and notShown() lock mutex_ themselves, and std::mutex cannot be
    // locked twice by the same thread.
    lock.unlock();
    const std::string text = report();
    document_.pictures().notePicturesNotShown(notShown());
    if (!text.empty())
        document_.reportReadWarning(text);
}

void DocumentPictures::stop()
{
    if (reading_)
        reading_->cancel();
}

bool DocumentPictures::done() const
{
    const std::lock_guard lock(mutex_);
    // True also when there is no reader, or when the reader has finished and every answer has
    // already been taken.
    return answered_ == items_.size() || !reading_ || (reading_->done() && answers_.empty());
}

std::string DocumentPictures::report() const
{
    const std::lock_guard lock(mutex_);
    // Named in the map's order, whichever reader answered first.
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [index, picture] : notShown_)
        named.emplace_back(picture.title, picture.reason);
    return VQDocumentFiles::picturesNotShownMessage(named);
}

std::vector<PictureNotShown> DocumentPictures::notShown() const
{
    const std::lock_guard lock(mutex_);
    std::vector<PictureNotShown> pictures;
    for (const auto& [index, picture] : notShown_)
        pictures.push_back({items_[index].uid, picture.picture, picture.reason});
    return pictures;
}

std::string DocumentPictures::standingReport(const VQProject& project, const std::vector<PictureNotShown>& pictures)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const PictureNotShown& picture : pictures)
        if (const Node* node = project.graph.findNode(picture.uid); node && node->picture() == picture.picture)
            named.emplace_back(node->shownTitle().text(), picture.reason);
    return VQDocumentFiles::picturesNotShownMessage(named);
}

std::shared_ptr<const NodePicture> DocumentPictures::settled(const NodePicture& from, const PictureRead& read)
{
    // With no image the node keeps its bytes and becomes notShown. An empty refusal on an answered
    // read becomes the not-a-picture message; a read stopped before any answer keeps an empty
    // reason.
    if (read.image)
        return std::make_shared<const NodePicture>(*read.image);
    std::string reason = read.refusal;
    if (reason.empty() && read.answered)
        reason = VQDocumentFiles::notAPictureMessage;
    return std::make_shared<const NodePicture>(from.bytes(), NodePicture::State::notShown, std::move(reason));
}

std::int64_t DocumentPictures::pixelsAtOpen(const std::shared_ptr<const NodePicture>& picture)
{
    // Null pictures, and pictures without an image (being read or not shown), count as zero.
    if (!picture || !picture->image())
        return 0;
    const QImage& bitmap = picture->image()->bitmap();
    return PictureChecks::pixelsOf(bitmap.size(), bitmap.depth());
}

std::string DocumentPictures::budgetRefusal(const VQProject& project, const std::vector<Node>& nodes)
{
    std::int64_t added = 0;
    bool brings = false;
    std::unordered_set<std::int64_t> replaced;
    for (const Node& node : nodes) {
        const Node* stored = project.graph.findNode(node.uid);
        const std::shared_ptr<const NodePicture> before = stored ? stored->picture() : nullptr;
        // Unchanged pictures are compared by pointer. Each changed node adds its new cost minus
        // the stored one's, so replacing a picture counted at 4M pixels with one counted at 6M
        // adds 2M.
        if (node.picture() == before)
            continue;
        replaced.insert(node.uid);
        brings = brings || node.image();
        added += pixelsAtOpen(node.picture()) - pixelsAtOpen(before);
    }
    // Nothing is refused when no changed node brings an image, or when the change does not raise
    // the total.
    if (!brings || added <= 0)
        return {};
    // A picture still being read takes at most what the largest bitmap the box holds takes; unknown until then.
    const std::int64_t mostPerPicture = PictureChecks::pixelsOf(QSize(int(Image::readBox), int(Image::readBox)), 128);
    std::int64_t total = added;
    std::int64_t unknown = 0;
    for (const Node& node : project.graph.storedNodes()) {
        total += pixelsAtOpen(node.picture());
        // Replaced nodes are skipped because the stored pixels of their old pictures already
        // cancel out within added.
        if (node.picture() && node.picture()->state() == NodePicture::State::beingRead && !replaced.count(node.uid))
            unknown += mostPerPicture;
    }
    // The known pixels alone over the limit give overMapBudget. A total pushed over only by the
    // unread estimate gives stillReading: with a limit of 100, a known total of 90 and one unread
    // picture charged 20, the answer is stillReading.
    if (total > PictureBudget::mapPixels)
        return overMapBudget(PictureBudget::mapPixels);
    return total + unknown > PictureBudget::mapPixels ? stillReading(PictureBudget::mapPixels) : std::string();
}

std::string DocumentPictures::overMapBudget(std::int64_t total)
{
    return "With the map's other pictures, it would make more than " + millionsOf(total)
        + " pixels together; Velquine reads up to that many for a map, and would not show them all when it is "
          "opened again.";
}

std::string DocumentPictures::stillReading(std::int64_t total)
{
    return "The map's other pictures are still being read, and with them it might make more than " + millionsOf(total)
        + " pixels together; Velquine reads up to that many for a map. Add it again once they are read.";
}

std::string DocumentPictures::readNow(std::vector<Node>& nodes)
{
    std::vector<std::size_t> holders;
    std::vector<std::shared_ptr<const Bytes>> bytes;
    // holders records each reading node's position in nodes, so reads[i] maps back to
    // nodes[holders[i]].
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const auto& picture = nodes[i].picture(); picture && picture->state() == NodePicture::State::beingRead) {
            holders.push_back(i);
            bytes.push_back(picture->bytes());
        }
    if (holders.empty())
        return {};
    // Blocks until done, with a title that reads singular or plural to match the count.
    const std::vector<PictureRead> reads = PictureReading::readWaiting(
        bytes, holders.size() == 1 ? "Reading the picture\u2026" : "Reading the pictures\u2026");
    std::vector<std::pair<std::string, std::string>> notShown;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        Node& node = nodes[holders[i]];
        node.setPicture(settled(*node.picture(), reads[i]));
        if (const std::string reason = PictureReading::reasonNotShown(reads[i]); !reason.empty())
            notShown.emplace_back(node.shownTitle().text(), reason);
    }
    return VQDocumentFiles::picturesNotShownMessage(notShown);
}

} // namespace velquine
