/*
 * Tests record what a document announces through RecordingListener objects that all append to one
 * journal owned by the fixture, so a test calls listen() before acting and deliver() afterwards to
 * read the events in order. DocumentTest::SetUp creates the journal before the document, so every
 * listener made by listen() writes into that fresh journal. sameProject, logHas and
 * outsideSessionWarning check results, while makeNode, uidsOf and listEvent build inputs and
 * expected journal entries. RefusingPasteboard lets a test make one pasteboard type fail to store.
 */
#pragma once

// Shared pieces of the document tests: a listener that writes down every event, project comparison, and a
// fixture with private settings, a captured debug log and an empty run loop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/VQDocument.h"
#include "document/VQDocumentPasteboard.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace velquine::testing {

// Writes "<name>:<event>" into a shared journal, so the order across listeners shows.
class RecordingListener : public VQDocumentEventListener {
public:
    // The priority defaults to 10 and is only handed back through priority(); an empty name makes
    // entries the bare event text.
    RecordingListener(std::string name, std::shared_ptr<std::vector<std::string>> journal, int priority = 10)
        : name_(std::move(name)), journal_(std::move(journal)), priority_(priority)
    {
    }

    void documentDidReplaceProject() override { note("replace"); }
    void documentDidBeginEditingSession() override { note("begin"); }
    void documentDidCancelEditingSession() override { note("cancel"); }
    void documentDidCommitEditingSession() override { note("commit"); }
    void documentDidChangeProjectInfo() override { note("info"); }
    void documentDidChangeBackgroundColor() override { note("background"); }
    void documentDidChangeStyle() override { note("style"); }
    void documentDidAddNodes(const std::vector<Node>& nodes) override
    {
        // added grows across every add event, while updated below keeps only the latest batch.
        note("add" + uids(nodes));
        added.insert(added.end(), nodes.begin(), nodes.end());
    }
    void documentDidUpdateNodes(const std::vector<Node>& nodes, NodeUpdateOperation operation) override
    {
        // The operation is written as its integer value, giving entries shaped like
        // "update<n>[uids]".
        note("update" + std::to_string(static_cast<int>(operation)) + uids(nodes));
        updated = nodes;
    }
    void documentDidDeleteNodes(const std::vector<Node>& nodes) override { note("delete" + uids(nodes)); }
    void documentDidChangeSelection() override { note("selection"); }
    void documentDidReadProject() override { note("read"); }
    void documentDidSave() override { note("save"); }
    void documentDidBeginEditingNodeTitle() override { note("beginTitle"); }
    void documentDidEndEditingNodeTitle() override { note("endTitle"); }
    int priority() const override { return priority_; }

    std::vector<Node> added;
    std::vector<Node> updated;

private:
    static std::string uids(const std::vector<Node>& nodes)
    {
        // Nodes 5 and 6 give "[5,6]"; an empty list gives "[]".
        std::string text = "[";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (i)
                text += ',';
            text += std::to_string(nodes[i].uid);
        }
        text += ']';
        return text;
    }
    void note(const std::string& event)
    {
        // With name "a" and event "read" the entry is "a:read"; with an empty name it is just
        // "read", the form DocumentImports matches.
        std::string entry = name_;
        if (!entry.empty())
            entry += ':';
        entry += event;
        journal_->push_back(std::move(entry));
    }

    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
    int priority_;
};

// Field-by-field comparison of two projects, nodes compared in full (identifier equality is not enough);
// the message names the fields that differ.
inline ::testing::AssertionResult sameProject(const VQProject& a, const VQProject& b)
{
    // Checks run in a fixed order and return at the first group that differs, so the message names
    // only that group.
    if (a.title != b.title || a.author != b.author || a.notes != b.notes)
        return ::testing::AssertionFailure() << "project texts differ";
    if (!(a.projectStyle == b.projectStyle))
        return ::testing::AssertionFailure() << "project styles differ";
    if (a.grid.type != b.grid.type || !(a.grid.size == b.grid.size))
        return ::testing::AssertionFailure() << "grids differ";
    if (!(a.baseLayoutOptions == b.baseLayoutOptions))
        return ::testing::AssertionFailure() << "base layout options differ";
    if (a.selectedNodeUIDs != b.selectedNodeUIDs)
        return ::testing::AssertionFailure() << "selections differ";
    // Counts are compared first: with equal counts and every uid of a found in b, a node present
    // only in b cannot slip through.
    if (a.graph.count() != b.graph.count())
        return ::testing::AssertionFailure() << "node counts differ: " << a.graph.count() << " and " << b.graph.count();
    for (const auto& [uid, node] : a.graph.nodeBin()) {
        const Node* other = b.graph.findNode(uid);
        if (!other)
            return ::testing::AssertionFailure() << "node " << uid << " missing";
        // The modified timestamp is checked alongside differs(), and the message then lists every
        // field that differs.
        if (node.differs(*other) || node.modifiedTimestamp != other->modifiedTimestamp)
            return ::testing::AssertionFailure()
                << "node " << uid << " differs:" << (node.title != other->title ? " title" : "")
                << (node.url != other->url ? " url" : "") << (node.note != other->note ? " note" : "")
                << (node.childrenUIDs != other->childrenUIDs ? " children" : "")
                << (node.parentUID != other->parentUID ? " parent" : "")
                << (!(node.center == other->center) ? " center" : "") << (!(node.size == other->size) ? " size" : "")
                << (node.shape != other->shape ? " shape" : "") << (node.image() != other->image() ? " image" : "")
                << (node.style != other->style ? " style" : "")
                << (node.createdTimestamp != other->createdTimestamp ? " created" : "")
                << (node.modifiedTimestamp != other->modifiedTimestamp ? " modified" : "")
                << (node.horizontalAffinity != other->horizontalAffinity ? " horizontal" : "")
                << (node.verticalAffinity != other->verticalAffinity ? " vertical" : "")
                << (node.layoutOptions != other->layoutOptions ? " layout" : "");
        // Images are compared by value even when differs() passes; an image on only one side
        // fails.
        if (node.image().has_value() != other->image().has_value()
            || (node.image() && !(*node.image() == *other->image())))
            return ::testing::AssertionFailure() << "image of node " << uid << " differs";
    }
    return ::testing::AssertionSuccess();
}

// The tail of a debug line from the function on: "<function> - <message>".
inline bool logHas(const LogCapture& log, const std::string& function, const std::string& message)
{
    // logHas(log, "f", "m") searches for " f - m"; the leading space keeps a longer function name
    // ending in "f" from matching.
    std::string tail(" ");
    tail += function;
    tail += " - ";
    tail += message;
    return log.contains(tail);
}

inline std::string outsideSessionWarning(const std::string& name)
{
    // outsideSessionWarning("updateNodes") gives "warning. updateNodes func called while not being
    // in an editing session!".
    std::string text("warning. ");
    text += name;
    text += " func called while not being in an editing session!";
    return text;
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Draining first drops events still posted from earlier work, so they cannot reach this
        // test's journal.
        RunLoop::drain();
        settings.defaults().registerDefaults({{"isCollisionDetectionEnabled", true}});
        journal = std::make_shared<std::vector<std::string>>();
        document = std::make_unique<VQDocument>();
    }
    void TearDown() override { RunLoop::drain(); }

    // Each listener writes to the fixture's one journal, so events from several listeners
    // interleave in the order they arrived.
    std::shared_ptr<RecordingListener> listen(const std::string& name = "", int priority = 10)
    {
        auto listener = std::make_shared<RecordingListener>(name, journal, priority);
        document->registerEventListener(listener);
        return listener;
    }
    // Runs the posted events and hands back what was recorded, clearing the journal.
    std::vector<std::string> deliver()
    {
        // Posted events only reach listeners once the run loop drains, so the copy must come after
        // it; clearing means the next deliver() sees only newer events.
        RunLoop::drain();
        std::vector<std::string> events = *journal;
        journal->clear();
        return events;
    }

    ScopedStandardUserDefaults settings;
    LogCapture log;
    std::shared_ptr<std::vector<std::string>> journal;
    std::unique_ptr<VQDocument> document;
};

} // namespace velquine::testing

namespace velquine::testing {

// Refuses data for one type.
class RefusingPasteboard : public Pasteboard {
public:
    explicit RefusingPasteboard(std::string refused) : refused_(std::move(refused)) { }
    bool setData(const Bytes& data, const std::string& type) override
    {
        // Only data of the refused type is turned away without being stored; every other type goes
        // through to the base pasteboard.
        if (type == refused_)
            return false;
        return Pasteboard::setData(data, type);
    }

private:
    std::string refused_;
};

// A node with the given links and centre, every other field at its default.
inline Node makeNode(std::int64_t uid, std::optional<std::int64_t> parentUID, std::vector<std::int64_t> children = {},
                     Point center = {0, 0})
{
    Node node(uid, parentUID, NodeStyle());
    node.childrenUIDs = std::move(children);
    node.center = center;
    // Every node gets the same 80 by 30 size, so only the centre tells nodes apart in layout
    // checks.
    node.size = Size{80, 30};
    // The title is built in two steps from the uid: uid 12 becomes "12" and then "n12".
    node.title = std::to_string(uid);
    node.title = 'n' + node.title.str();
    return node;
}

inline std::vector<std::int64_t> uidsOf(const std::vector<Node>& nodes)
{
    // Keeps the order of the given nodes, so it can be compared directly with the uids listed in a
    // journal entry.
    std::vector<std::int64_t> uids;
    for (const Node& node : nodes)
        uids.push_back(node.uid);
    return uids;
}

} // namespace velquine::testing

namespace velquine::testing {

// The journal entry of an event with a node list, such as "add[12]".
inline std::string listEvent(const char* name, std::initializer_list<std::int64_t> uids)
{
    // listEvent("add", {12}) gives "add[12]", the same form RecordingListener writes for an
    // unnamed listener; an empty list gives "add[]".
    std::string text(name);
    text += '[';
    bool first = true;
    for (std::int64_t uid : uids) {
        if (!first)
            text += ',';
        first = false;
        text += std::to_string(uid);
    }
    text += ']';
    return text;
}

} // namespace velquine::testing
