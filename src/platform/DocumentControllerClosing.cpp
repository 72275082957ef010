// The closing of the document controller's documents and the program's end: the question about unsaved changes,
// its answers, and the windows let go.

#include "platform/DocumentController.h"

#include <algorithm>
#include <utility>

#include <QObject>
#include <QTimer>

#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/PictureReading.h"
#include "platform/WriteFailures.h"

namespace velquine {

bool DocumentController::reviewChanges(Document& document, bool quitting)
{
    if (endingQuietly_)
        return false;
    finishWriting(document);
    document.finishEditing();
    if (!document.isDocumentEdited())
        return true;
    const bool inPlace = document.canAutosaveInPlace();
    // A failure is read before the question that follows it.
    if (inPlace && saveInPlace(document, SaveOperation::autosaveInPlace, ReportTiming::untilRead))
        return true;
    const SaveChangesAnswer answer = host_.askToSaveChanges(document, quitting);
    if (endingQuietly_)
        return false;
    switch (answer) {
    case SaveChangesAnswer::save:
        // Where saving in place failed or was refused, the user picks another file.
        return inPlace ? saveDocumentAs(document) : saveDocument(document);
    case SaveChangesAnswer::dontSave:
        return true;
    case SaveChangesAnswer::keepForNextStart: {
        // Into the copy that a killed program leaves, the map's file as it is: the next start reopens it.
        std::string error = QObject::tr("There is no folder to keep them in.").toStdString();
        if (recovery_ && !recoveryCurrent_.contains(&document)) {
            error = "The copy could not be written.";
            if (const auto copy = takeRecoveryCopy(document, true, &error)) {
                const bool written = copy->run(&error);
                recoveryCopyWritten(document, *copy, written, error, true, true);
            }
        }
        if (recovery_ && recoveryCurrent_.contains(&document)) {
            recoveryEntries_[&document].keptForNextStart = true;
            return true;
        }
        VQ_LOG("terminate()", displayName(document) + " could not be kept for the next start: " + error);
        host_.showSaveError(document,
                            QObject::tr("Its changes could not be kept for the next start: %1\nThe map stays open.")
                                .arg(QString::fromStdString(error))
                                .toStdString(),
                            ReportTiming::untilRead);
        [[fallthrough]];
    }
    case SaveChangesAnswer::cancel:
        // The map stays open: a save that failed is tried again by itself from now on.
        if (inPlace && document.canAutosaveInPlace())
            scheduleAutosave(document, true);
        return false;
    }
    return false;
}

bool DocumentController::shouldCloseDocument(Document& document)
{
    if (closeApproved_.contains(&document))
        return true;
    // A wait for the document is under way (its save, its revert), or long work that a command on some map
    // waits for (parting thousands of pasted nodes): the window stays until that has ended, as the command goes
    // on with its map afterwards.
    if (writes_.isWaitedFor(document) || LongWork::busy())
        return false;
    if (!reviewChanges(document, false))
        return false;
    closeApproved_.insert(&document);
    return true;
}

void DocumentController::removeDocument(Document& document)
{
    finishWriting(document);
    document.stopWork();
    document.setChangeCountCallback(nullptr);
    document.setUncommittedChangesCallback(nullptr);
    document.setReadWarningCallback(nullptr);
    // Closed after asking (Don't Save): the copy is not wanted. Closed by the program's end, or kept for the next
    // start: it stays.
    const auto entry = recoveryEntries_.find(&document);
    if (closeApproved_.contains(&document) && (entry == recoveryEntries_.end() || !entry->second.keptForNextStart))
        discardRecoveryCopy(document);
    recoveryEntries_.erase(&document);
    recoveryCurrent_.erase(&document);
    firstUnsavedChange_.erase(&document);
    autosaveTimers_.erase(&document);
    changeGenerations_.erase(&document);
    writes_.forget(document);
    untitledNumbers_.erase(&document);
    failures_->forget(document);
    closeApproved_.erase(&document);
    std::erase_if(documents_, [&](const std::shared_ptr<Document>& open) { return open.get() == &document; });
}

void DocumentController::documentWindowClosed(Document& document)
{
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&](const std::shared_ptr<Document>& open) { return open.get() == &document; });
    if (found == documents_.end())
        return;
    const std::shared_ptr<Document> keep = *found; // alive until it is let go completely
    removeDocument(document);
    if (documents_.empty() && !terminating_)
        host_.terminate();
}

bool DocumentController::terminate()
{
    if (terminating_)
        return false;
    // Asked for inside the loop of long work (a wait, an export drawing its map): the windows it works for stay
    // until it has ended, and the program ends then.
    if (LongWork::busy()) {
        if (!std::exchange(quitWhenNotBusy_, true))
            LongWork::whenNotBusy([this, alive = std::weak_ptr(alive_)] {
                if (alive.expired())
                    return;
                quitWhenNotBusy_ = false;
                terminate();
            });
        return false;
    }
    const std::vector<std::shared_ptr<Document>> open = documents_;
    for (const auto& document : open) {
        if (!reviewChanges(*document, true)) {
            // The maps the user chose not to save stay open after all: their automatic saves are due again.
            const std::set<const Document*> approved = std::exchange(closeApproved_, {});
            for (auto& [kept, entry] : recoveryEntries_)
                entry.keptForNextStart = false;
            for (const auto& kept : open)
                if (approved.contains(kept.get()) && kept->hasUnsavedWork())
                    scheduleAutosave(*kept);
            return false;
        }
        closeApproved_.insert(document.get());
    }
    // Decided: every map's pictures stop being read at once, rather than one map after another as they close. Not
    // sooner: a quit the user cancels leaves the maps reading.
    PictureReading::stopAll();
    terminating_ = true;
    for (const auto& document : open) {
        host_.closeDocumentWindow(*document);
        documentWindowClosed(*document); // in case the window was gone already
    }
    terminating_ = false;
    terminated_ = true;
    host_.terminate();
    return true;
}

} // namespace velquine
