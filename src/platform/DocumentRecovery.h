#pragma once

// Copies of unsaved changes, kept in a private folder so that the documents they belong to can be taken up
// again when the program ended before they were saved (killed, or the computer went down).
//
// Each running program keeps its copies in a folder of its own inside the recovery folder, named by a fresh
// UUID and locked for as long as the program runs. At start the copies in folders no running program holds
// are taken over into the program's own folder, as many as the program asks for; the others wait where they are
// for a later start. A document's copy is two files named by the document's id: the content, written by the
// document itself, and a description of how the document was shown ("<id>.json": its file, type, untitled number,
// the state its file had, and its turn). Both are written through replaceFile, so that a copy is never
// half-written.
//
// Which copies a start takes: those of the earliest turn first, and among them the most recently written. A
// program's turn is one past the latest turn of the copies it found at its start; every copy it writes, and every
// copy it reopens, gets its turn, kept in the description however often the copy is written again. So a copy
// passed over keeps its earlier turn while those shown move past it, and no copy waits forever, however many are
// kept again unsaved at each end. Turns are counted, not read from a clock, so a clock set back (or forward)
// changes no order but that of copies of one turn.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Document.h"

namespace velquine {

class DocumentRecovery {
public:
    struct Entry {
        std::string id;
        // The copy of the content.
        std::string contentPath;
        // The document's own file; none for a document never saved.
        std::optional<std::string> fileURL;
        // The document's type; empty when not known.
        std::string fileType;
        // The number in the untitled document's name ("Untitled 2"); 0 when not known.
        int untitledNumber = 0;
        std::optional<Document::FileState> fileState;
        // When the copy was written; known of the copies taken over from an earlier program.
        QDateTime written;
        // The turn of the program that last wrote or reopened the copy; 0 for a copy described without one.
        std::int64_t turn = 0;
        // The user chose to keep the copy for the next start (as the program quits): it stays as the document's
        // window closes. Not described in the copy's file.
        bool keptForNextStart = false;
    };
    // Turns beyond this are read as this (a description is outside input): the count never overflows.
    static constexpr std::int64_t latestTurn = std::int64_t(1) << 53;

    // Makes and locks the program's own folder inside the recovery folder (made when missing).
    explicit DocumentRecovery(std::string folder);
    // Unlocks the program's own folder, and removes it when no copy is left in it.
    ~DocumentRecovery();
    DocumentRecovery(const DocumentRecovery&) = delete;
    DocumentRecovery& operator=(const DocumentRecovery&) = delete;

    const std::string& folder() const { return folder_; }
    // The folder copies that cannot be read are put into.
    std::string unreadableFolder() const;
    static std::string newId();

    // A copy taken on the main thread (takeCopy) and written by run() on any thread: the document's content as
    // it stood, with the change under way, and its description.
    class PendingCopy {
    public:
        // The content's write into the folder, and the entry described in the file at descriptionPath.
        PendingCopy(std::unique_ptr<DocumentWrite> content, std::string folder, std::string descriptionPath,
                    Entry entry);
        // The state of the document's file as a save that wrote it after the copy was taken left it: described
        // with the copy in place of the state noted before. Before run, on the thread that runs it.
        void noteFileState(std::optional<Document::FileState> state) { entry_.fileState = std::move(state); }
        // Writes both; false with the reason when either could not be written.
        bool run(std::string* error);
        // On the main thread after run, while the document lives.
        void finish();

    private:
        std::unique_ptr<DocumentWrite> content_;
        std::string folder_;
        std::string descriptionPath_;
        Entry entry_;
        bool written_ = false;
    };
    // The copy of the document's content (its write of what it holds as it stands) and its description under the
    // entry's id, taken now; the entry's content path and turn (this program's) are set. Null with the reason when
    // the document gives no write.
    std::unique_ptr<PendingCopy> takeCopy(Document& document, Entry& entry, std::string* error);
    // takeCopy written at once on the calling thread.
    bool write(Document& document, Entry& entry, std::string* error);
    // Removes the copy; failures are ignored.
    void remove(const Entry& entry);
    // What takeOver found: the copies taken, in the order they were chosen, the number of those left where they
    // were, and where those wait: their folder, or the recovery folder when they are in several.
    struct TakenOver {
        std::vector<Entry> entries;
        std::size_t left = 0;
        std::string waitingIn;
    };
    // The copies of programs no longer running, `limit` of them (the earliest turn first, and within a turn the
    // most recently written) moved into this program's own folder; the others stay where they are, for a later
    // start. This program's turn is set past theirs.
    TakenOver takeOver(std::size_t limit = SIZE_MAX);
    // The copy taken over has been shown again as its document: its description gets this program's turn, so
    // that the copies still waiting come before it at the next start even when it is never written again.
    void reopened(Entry& entry);
    // What a file chosen by the user is to the recovery folder.
    struct ChosenCopy {
        // The id of the copy the file is the content of (a file named by it in the folder of a program here);
        // empty when it is no such copy, or none is there now.
        std::string id;
        // The copy, in this program's own folder: there already, or taken over from the folder of a program no
        // longer running. None when a running program keeps it, or it could not be moved.
        std::optional<Entry> entry;
        bool keptByRunningProgram = false;
    };
    // The copy whose content is at path, as described, taken into this program's own folder when it waits. A
    // copy this program took already is found by its id, wherever it was when it was chosen.
    ChosenCopy copyAt(const std::string& path);
    // Moves the copy into unreadableFolder(), where it stays; the path of the content there.
    std::string putAside(const Entry& entry);

private:
    struct Found;
    // The copies in the folder by id, their descriptions read; with tidy set, what a write killed midway left
    // there goes.
    static std::map<std::string, Found> copiesIn(const std::string& folder, bool tidy);
    // The copies in the folders of programs no longer running, and those folders.
    void findCopies(std::vector<Found>& found, std::vector<std::string>& folders);
    // The entry of a copy in this program's own folder.
    Entry entryOf(const Found& copy) const;
    // Moves the copy into this program's own folder; none when it could not be moved.
    std::optional<Entry> takeOver(const Found& copy);

    std::string folder_;
    std::string ownFolder_;
    int lock_ = -1;
    // This program's turn: 1 until takeOver finds copies of earlier programs.
    std::int64_t turn_ = 1;
};

} // namespace velquine
