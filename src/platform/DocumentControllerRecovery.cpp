// The copies of the document controller's unsaved changes kept for recovery: writing them, letting them go, and
// showing those of programs no longer running again, at a start or when the user opens one.

#include "platform/DocumentController.h"

#include <algorithm>
#include <utility>

#include "base/FilePaths.h"
#include "platform/DocumentControllerSupport.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"
#include "platform/WriteFailures.h"

namespace velquine {

namespace {

// The name the copy's document had: its file, or the untitled name with its number.
std::string copyName(const DocumentRecovery::Entry& entry)
{
    return entry.fileURL ? *entry.fileURL : untitledName(entry.untitledNumber);
}

} // namespace

// The entries and their "current" marks belong to the previous folder's recovery. Clearing them
// means that no copy is removed through the new folder on their account. It also means that any
// document with unsaved work is copied anew at its next automatic save.
void DocumentController::setRecoveryFolder(const std::string& folder)
{
    recoveryEntries_.clear();
    recoveryCurrent_.clear();
    recovery_ = std::make_shared<DocumentRecovery>(folder);
}

// Returns a copy taken on the calling thread and not yet written: its run writes it, and
// recoveryCopyWritten must follow. It returns null without touching why when there is no folder,
// no unsaved work, a failed read, or a copy that is already current. Callers such as reviewChanges
// therefore set their own message in why beforehand.
std::shared_ptr<DocumentRecovery::PendingCopy> DocumentController::takeRecoveryCopy(Document& document, bool quietly,
                                                                                   std::string* why)
{
    // A current copy already holds what the document holds. Each change erases the mark in
    // unsavedWorkChanged, so the next save copies again.
    if (!recovery_ || !document.hasUnsavedWork() || document.readFailed() || recoveryCurrent_.contains(&document))
        return nullptr;
    DocumentRecovery::Entry& entry = recoveryEntries_[&document];
    // The id is made once per document and then kept, so every later copy of the same document is
    // taken under the same entry.
    if (entry.id.empty())
        entry.id = DocumentRecovery::newId();
    entry.fileURL = document.fileURL();
    entry.fileType = document.fileType();
    const auto number = untitledNumbers_.find(&document);
    // 0 where the document has no untitled number.
    entry.untitledNumber = number == untitledNumbers_.end() ? 0 : number->second;
    entry.fileState = document.notedFileState();
    std::string error;
    std::shared_ptr<DocumentRecovery::PendingCopy> copy = recovery_->takeCopy(document, entry, &error);
    if (!copy) {
        if (why)
            *why = error;
        VQ_LOG("autosave()", "the unsaved changes of " + displayName(document) + " could not be copied: " + error);
        // A quiet caller reports by itself or not at all. The failure is still logged either way.
        if (!quietly)
            failures_->failed(document, StandingReport::recoveryCopyFailure, error);
    }
    return copy;
}

// The copy is finished whatever the outcome. The caller passes current as false when a change came
// in while the copy was being written. Such a copy is kept, but the document is not marked, so the
// next save copies it again.
void DocumentController::recoveryCopyWritten(Document& document, DocumentRecovery::PendingCopy& copy, bool written,
                                             const std::string& error, bool current, bool quietly)
{
    copy.finish();
    if (written) {
        // A copy of what stood before a change made meanwhile is kept, but is not up to date.
        if (current)
            recoveryCurrent_.insert(&document);
        // A written copy ends a standing report of earlier copy failures.
        failures_->ended(document, StandingReport::recoveryCopyFailure);
        return;
    }
    VQ_LOG("autosave()", "the unsaved changes of " + displayName(document) + " could not be copied: " + error);
    if (!quietly)
        failures_->failed(document, StandingReport::recoveryCopyFailure, error);
}

// Nothing is done for a document that has no entry. Otherwise the stored copy goes, along with the
// document's entry and its current mark.
void DocumentController::discardRecoveryCopy(Document& document)
{
    const auto found = recoveryEntries_.find(&document);
    if (found == recoveryEntries_.end())
        return;
    if (recovery_)
        recovery_->remove(found->second);
    recoveryEntries_.erase(found);
    recoveryCurrent_.erase(&document);
}

// Takes over at most maximumReopenedCopies copies left by programs no longer running. It reopens
// each one and returns how many were opened. The failures, and the count of copies left waiting,
// are reported afterwards.
int DocumentController::reopenRecoveredDocuments()
{
    if (!recovery_)
        return 0;
    const OpeningScope opening(*this);
    DocumentRecovery::TakenOver taken = recovery_->takeOver(maximumReopenedCopies);
    std::vector<DocumentRecovery::Entry>& entries = taken.entries;
    // Untitled documents first, by their numbers, as they were made.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // Untitled copies sort before those with a file, and by number among themselves. For
        // example, (false, 2) comes before (false, 5), which comes before (true, 0). Equal keys
        // keep the order takeOver gave.
        return std::pair(a.fileURL.has_value(), a.untitledNumber) < std::pair(b.fileURL.has_value(), b.untitledNumber);
    });
    int reopened = 0;
    std::vector<std::pair<std::string, std::string>> unreadable;
    for (DocumentRecovery::Entry& entry : entries) {
        std::string reason;
        if (reopenCopy(entry, &reason))
            ++reopened;
        else
            unreadable.emplace_back(copyName(entry), reason);
    }
    // Once the windows of this start are shown, so that none of them covers the reports.
    if (!unreadable.empty() || taken.left > 0)
        RunLoop::post([this, alive = std::weak_ptr<const bool>(alive_), unreadable, left = taken.left,
                       waitingIn = taken.waitingIn] {
            // The controller may be gone by the time the posted task runs.
            if (!alive.lock())
                return;
            for (const auto& [name, reason] : unreadable)
                host_.showOpenError(name, reason);
            if (left > 0) {
                VQ_LOG("reopenRecoveredDocuments()", std::to_string(left) + " more copies wait in " + waitingIn);
                host_.showRecoveredCopiesLeft(left, waitingIn);
            }
        });
    return reopened;
}

std::shared_ptr<Document> DocumentController::reopenCopy(DocumentRecovery::Entry& entry, std::string* reason)
{
    // With no reason asked for, the error is shown here. Otherwise the caller shows it, as
    // reopenRecoveredDocuments does once its windows are up.
    if (!reason) {
        std::string told;
        std::shared_ptr<Document> document = reopenCopy(entry, &told);
        if (!document)
            host_.showOpenError(copyName(entry), told);
        return document;
    }
    // Shown already (a copy chosen again by hand).
    for (const auto& [shown, itsEntry] : recoveryEntries_)
        if (itsEntry.id == entry.id) {
            // The same id means the same copy. Its window is brought forward instead of opening a
            // second one.
            std::shared_ptr<Document> document = hold(*shown);
            host_.bringDocumentForward(*document);
            return document;
        }
    const std::string name = copyName(entry);
    // One window per file: the copy waits in this program's folder until the map's window is closed.
    if (entry.fileURL && documentForURL(*entry.fileURL)) {
        *reason = QObject::tr("“%1” is open already, so the copy of its unsaved changes from an earlier session was "
                              "not opened beside it. The copy is kept in “%2”: close the map and open the copy, or "
                              "Velquine opens it at its next start.")
                      .arg(fileInfo(name).fileName(), QString::fromStdString(pathAsText(entry.contentPath)))
                      .toStdString();
        // The copy is left in the folder as it is, neither taken over nor put aside.
        return nullptr;
    }
    std::shared_ptr<Document> document;
    try {
        LongWork::wait(openingText(fileInfo(name).fileName().toStdString()),
                       [&] { document = host_.makeDocument(entry.contentPath); });
    } catch (const EnvironmentError& error) {
        // Nothing is wrong with the copy: it stays, and the next start takes it up again.
        VQ_LOG("reopenRecoveredDocuments()", "cannot read the copy of " + name + " now: " + error.what());
        *reason = QObject::tr("The copy of its unsaved changes kept from an earlier session can not be opened now: "
                              "%1\nThe copy is kept, and Velquine opens it again at its next start.")
                      .arg(QString::fromStdString(error.what()))
                      .toStdString();
        // Only an EnvironmentError leaves the copy where it is. Any other exception puts the copy
        // aside below, and the reason names where it went.
        return nullptr;
    } catch (const std::exception& error) {
        const std::string kept = recovery_->putAside(entry);
        VQ_LOG("reopenRecoveredDocuments()", "cannot read the copy of " + name + ", kept in " + kept + ": " + error.what());
        *reason = QObject::tr("The copy of its unsaved changes kept from an earlier session can not be read: %1\nThe "
                              "copy was kept in “%2”.")
                      .arg(QString::fromStdString(UserReason::of(error, UserReason::tooLargeToOpen)),
                           QString::fromStdString(kept))
                      .toStdString();
        return nullptr;
    }
    // The document was read from the copy's path. The map's own file, type and noted file state
    // are restored so that later saves and change checks concern that file rather than the copy.
    document->setFileURL(entry.fileURL);
    if (!entry.fileType.empty())
        document->setFileType(entry.fileType);
    document->setNotedFileState(entry.fileState);
    // Records a change, so the reopened document counts its changes as still unsaved against its
    // file.
    document->updateChangeCount(DocumentChange::done);
    recovery_->reopened(entry);
    // The copy on disk matches the document, so it is marked current: nothing is copied until the
    // next change. A close with Don't Save later discards it through removeDocument.
    recoveryEntries_[document.get()] = entry;
    recoveryCurrent_.insert(document.get());
    addDocument(document, entry.untitledNumber);
    host_.showRecovered(*document, entry.written);
    failures_->told(*document, StandingReport::recovered);
    return document;
}

} // namespace velquine
