#pragma once

// The pictures of a map that come as bytes, read into images apart from the editor (PictureReading).
//
// At the open, the worker that reads the map hands its pictures to a picture reader and waits a moment for them:
// those read by then are in the map the window first shows, so an ordinary map opens whole. The others are read
// beside the window and shown as they come, each without an undo step or a change counted (the map is as its file
// has it), however long a busy machine makes them take: only the reader's own bounds, and a reader that makes no
// progress at all, refuse a picture (PictureReading). Once every picture is answered, one report names those not
// shown, which stay in the map as their bytes. Closing the document, cancelling its open and the program's end
// stop the reading at once.
//
// A paste reads the pictures of the nodes it brings before they are placed (readNow), the user waiting.
//
// What the user adds to a map is charged to the budget its open reads within (PictureBudget::mapPixels), counted
// as the open counts it: a picture that would take the map's pictures past it is refused when it is added
// (budgetRefusal; the document refuses to store it, PictureRefused), so that what a map shows it shows again
// when it is opened.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/graph/Node.h"
#include "platform/PictureReading.h"

namespace velquine {

class VQDocument;
struct PictureNotShown;
struct VQProject;

// A picture the map cannot take: the nodes bringing it are not stored. what() is the reason, for the user.
class PictureRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture that was being read, and what reading it came to, for the node that held it.
struct SettledPicture {
    std::int64_t uid = 0;
    std::shared_ptr<const NodePicture> from;
    std::shared_ptr<const NodePicture> to;
};

class DocumentPictures : public std::enable_shared_from_this<DocumentPictures> {
public:
    // How long an open waits for its pictures before the window shows.
    static constexpr std::chrono::milliseconds openWait{2000};
    // How many reader processes read a map's pictures side by side; each takes its share of the map's budget.
    static constexpr int readers = 2;

    // Starts reading the pictures of the project's nodes that are being read; null when there are none. The
    // document owns what it returns.
    static std::shared_ptr<DocumentPictures> start(VQDocument& document, const VQProject& project);
    ~DocumentPictures();

    // Waits on the calling thread until every picture is answered or `most` has passed, and puts the answers
    // into the project's nodes; true when every picture is answered. The user's cancel of the long work it runs
    // in stops the reading and throws LongWork::Cancelled.
    bool waitFor(VQProject& project, std::chrono::milliseconds most);
    // From now on the answers go to the document on the main thread, once no long work is under way.
    void answerLater();
    // Stops the reading: no more answers come.
    void stop();
    bool done() const;
    // The sentence that names the pictures answered so far that are not shown; empty when all are.
    std::string report() const;
    // The pictures it names.
    std::vector<PictureNotShown> notShown() const;
    // The sentence that names those of the pictures that the project's nodes still hold as they were (a node's
    // present title named); empty once none is.
    static std::string standingReport(const VQProject& project, const std::vector<PictureNotShown>& pictures);

    // The pictures being read of the nodes, read now on the calling thread and put into them. On the main
    // thread the user waits with a way to cancel; pictures not read then stay as their bytes. Returns the report
    // naming those read and not shown (as report() does); empty when there are none.
    static std::string readNow(std::vector<Node>& nodes);
    // What a picture read, refused, or stopped before its answer, becomes in its node.
    static std::shared_ptr<const NodePicture> settled(const NodePicture& from, const PictureRead& read);

    // What a node's picture takes of the map's budget when the map is opened: the pixels its image is saved and
    // read back at (a 64-bit pixel counting twice). A picture not shown takes nothing.
    static std::int64_t pixelsAtOpen(const std::shared_ptr<const NodePicture>& picture);
    // Why the nodes cannot be stored over the project's (by identifier, or as new): the pictures they bring (one
    // shown that its node did not have) would take the map's pictures past PictureBudget::mapPixels together.
    // Empty when they can, and for nodes that bring no picture or take the map's pictures down. While the map's
    // own pictures are still being read, what they will take is not known: nodes that could take the map past
    // its budget with them are refused until they are read.
    static std::string budgetRefusal(const VQProject& project, const std::vector<Node>& nodes);
    static std::string overMapBudget(std::int64_t total);
    static std::string stillReading(std::int64_t total);

private:
    struct Item {
        std::int64_t uid;
        std::shared_ptr<const NodePicture> picture;
        std::string title; // as the window shows it, which names the node in the report
    };
    DocumentPictures(VQDocument& document, std::vector<Item> items);
    void arrived(std::size_t index, PictureRead read);
    std::vector<SettledPicture> takeAnswers();
    void installAnswers();

    VQDocument& document_; // which owns this
    const std::vector<Item> items_;
    std::shared_ptr<PictureReading> reading_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::size_t, PictureRead>> answers_; // not yet put into nodes
    std::size_t answered_ = 0;
    bool later_ = false;
    bool reported_ = false;
    struct NotShown {
        std::string title;
        std::string reason;
        std::shared_ptr<const NodePicture> picture; // as its node holds it
    };
    std::map<std::size_t, NotShown> notShown_; // by place
};

} // namespace velquine
