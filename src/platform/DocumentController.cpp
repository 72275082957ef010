#include "platform/DocumentController.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include "base/FilePaths.h"
#include "platform/DocumentControllerSupport.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/OutOfMemory.h"
#include "platform/RecentDocuments.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"
#include "platform/WriteFailures.h"

namespace velquine {

namespace {

bool endsWithExtension(const std::string& path, const std::string& extension)
{
    return fileInfo(path).suffix().compare(QString::fromStdString(extension), Qt::CaseInsensitive) == 0;
}

} // namespace

DocumentController::DocumentController(DocumentControllerHost& host)
    : host_(host), failures_(std::make_unique<WriteFailures>(host))
{
    writes_.setAfterWrite([this](Document& document, bool autosaveDue) { writeEnded(document, autosaveDue); });
}

DocumentController::~DocumentController()
{
    for (const auto& document : documents_) {
        document->setChangeCountCallback(nullptr);
        document->setUncommittedChangesCallback(nullptr);
    }
    alive_.reset();
}

std::shared_ptr<Document> DocumentController::hold(const Document& document) const
{
    for (const auto& open : documents_)
        if (open.get() == &document)
            return open;
    return nullptr;
}


std::shared_ptr<Document> DocumentController::documentForURL(const std::string& path) const
{
    const std::string wanted = canonicalPath(path);
    for (const auto& document : documents_)
        if (document->fileURL() && canonicalPath(*document->fileURL()) == wanted)
            return document;
    return nullptr;
}

std::string DocumentController::displayName(const Document& document) const
{
    if (document.fileURL())
        return fileInfo(*document.fileURL()).fileName().toStdString();
    const auto found = untitledNumbers_.find(&document);
    return untitledName(found == untitledNumbers_.end() ? 1 : found->second);
}

// ---- Opening ----

void DocumentController::addDocument(const std::shared_ptr<Document>& document, int wantedUntitledNumber)
{
    if (!document->fileURL()) {
        const auto taken = [this](int number) {
            return std::any_of(untitledNumbers_.begin(), untitledNumbers_.end(),
                               [number](const auto& entry) { return entry.second == number; });
        };
        // The lowest number no open untitled document has.
        int number = wantedUntitledNumber > 0 && !taken(wantedUntitledNumber) ? wantedUntitledNumber : 1;
        while (taken(number))
            ++number;
        untitledNumbers_[document.get()] = number;
    }
    documents_.push_back(document);
    Document* raw = document.get();
    document->setChangeCountCallback([this, raw] { unsavedWorkChanged(*raw); });
    document->setUncommittedChangesCallback([this, raw] { unsavedWorkChanged(*raw); });
    document->setReadWarningCallback([this, raw](const std::string& warning) {
        if (!terminating_ && !terminated_ && !endingQuietly_)
            host_.showReadWarningInWindow(*raw, raw->fileURL().value_or(displayName(*raw)), warning);
    });
    host_.showDocument(document);
}

void DocumentController::openDocuments(const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        newDocument();
        return;
    }
    std::size_t cancelled = 0;
    for (const std::string& path : paths) {
        if (terminated_ || endingQuietly_)
            return;
        bool cancelledNow = false;
        openDocumentWithContentsOfURL(path, &cancelledNow);
        cancelled += cancelledNow;
    }
    // A program without a window could not be used: when the user cancelled every open, it ends.
    if (cancelled == paths.size() && documents_.empty() && !terminated_ && !endingQuietly_)
        host_.terminate();
}

void DocumentController::whenNotOpening(std::function<void()> action)
{
    if (opening_ > 0)
        afterOpening_.push_back(std::move(action));
    else
        action();
}

std::shared_ptr<Document> DocumentController::newDocument()
{
    std::shared_ptr<Document> document = host_.makeUntitledDocument();
    addDocument(document);
    return document;
}

// Every open passes here (the panel, Open Recent, the command line). The document makes its own path of the one
// given (Document::setFileURL), which its saves, Open Recent and its window's frame take from it.
std::shared_ptr<Document> DocumentController::openDocumentWithContentsOfURL(const std::string& path, bool* cancelled)
{
    if (std::shared_ptr<Document> open = documentForURL(path)) {
        host_.bringDocumentForward(*open);
        return open;
    }
    const auto fail = [&](const std::string& reason) {
        VQ_LOG("openDocument(withContentsOf:)", "cannot open " + path + ": " + reason);
        host_.showOpenError(path, reason);
        return nullptr;
    };
    const OpeningScope opening(*this);
    // A copy kept for recovery comes back as the map it keeps, not as a file of the recovery folder.
    if (DocumentRecovery::ChosenCopy copy = recovery_ ? recovery_->copyAt(path) : DocumentRecovery::ChosenCopy();
        !copy.id.empty()) {
        if (copy.entry)
            return reopenCopy(*copy.entry, nullptr);
        return fail(copy.keptByRunningProgram
                        ? QObject::tr("It is a copy of unsaved changes that another Velquine keeps while it runs: "
                                      "its map is open there.").toStdString()
                        : QObject::tr("It is a copy of unsaved changes, which could not be taken up now. Velquine "
                                      "opens it at its next start.").toStdString());
    }
    std::shared_ptr<Document> document;
    const std::string name = fileInfo(path).fileName().toStdString();
    // The user may cancel the read, or ask to quit once the open has ended; the map's own pictures then stop being
    // read (LongWork::quitAsked()), so that the open ends now, and the other maps' go on until the quit is decided.
    LongWork::Offer offer;
    offer.cancel = [] {};
    // The window the user typed Ctrl+W in is not the one being made: the key ends the open only.
    offer.closeClosesWindow = false;
    offer.quit = [this] {
        if (!std::exchange(quitAfterOpening_, true))
            whenNotOpening([this] {
                quitAfterOpening_ = false;
                terminate();
            });
    };
    try {
        // Read on a worker, the user waiting, through the door of long work that can run out of memory, as the
        // window made for it below: the open ends with the report, and the other maps stay as they were.
        if (!OutOfMemory::guard(UserReason::noMemoryToOpen(name), [&] {
                LongWork::wait(openingText(name), [&] { document = host_.makeDocument(path); }, offer);
            }))
            return nullptr;
    } catch (const LongWork::Cancelled&) {
        VQ_LOG("openDocument(withContentsOf:)", "the open of " + path + " was cancelled");
        if (cancelled)
            *cancelled = true;
        return nullptr;
    } catch (const std::exception& error) {
        return fail(UserReason::of(error, UserReason::tooLargeToOpen));
    }
    document->noteFileState();
    {
        // Its window is made on the main thread.
        LongWork::Busy busy(openingText(name));
        if (!OutOfMemory::guard(UserReason::noMemoryToOpen(name), [&] { addDocument(document); })) {
            removeDocument(*document); // before its window, whose close then ends nothing more
            host_.closeDocumentWindow(*document);
            return nullptr;
        }
    }
    // A file read into an untitled map (an outline) is noted by the path a document would keep of it.
    RecentDocuments::note(document->fileURL() ? *document->fileURL() : documentPath(path));
    if (const std::string warning = document->readWarning(); !warning.empty())
        host_.showOpenWarning(*document, path, warning);
    return document;
}

void DocumentController::openDocument()
{
    const std::vector<std::string> paths = host_.runOpenPanel();
    // One open from the panel's choice to the last window shown (none, when nothing was chosen).
    const OpeningScope opening(*this);
    for (const std::string& path : paths)
        openDocumentWithContentsOfURL(path);
}

// ---- Saving ----

bool DocumentController::saveInPlace(Document& document, SaveOperation operation, ReportTiming timing)
{
    finishWriting(document);
    if (document.fileChangedOnDisk() && (!host_.askToOverwriteChangedFile(document) || endingQuietly_))
        return false;
    const std::shared_ptr<Document> held = hold(document);
    std::optional<std::string> error;
    const bool written = writes_.save(document, *document.fileURL(), document.fileType(), operation,
                                      savingText(displayName(document)), &error);
    // A review's failure is followed by its question, whose answer decides what becomes of the changes.
    if (!saveEnded(document, written, error.value_or(""), timing, timing != ReportTiming::untilRead))
        return false;
    RecentDocuments::note(*document.fileURL());
    return true;
}

bool DocumentController::saveEnded(Document& document, bool written, const std::string& error, ReportTiming timing,
                                   bool retry)
{
    if (written) {
        failures_->inFile(document);
        return true;
    }
    VQ_LOG("save", displayName(document) + " not saved: " + error);
    if (timing == ReportTiming::byItself)
        failures_->failed(document, StandingReport::saveFailure, error);
    else
        host_.showSaveError(document, error, timing);
    if (retry)
        scheduleAutosave(document, true);
    return false;
}

bool DocumentController::saveDocument(Document& document)
{
    document.finishEditing();
    if (!document.fileURL() || document.readFailed() || !document.canWriteType(document.fileType()))
        return saveDocumentAs(document);
    return saveInPlace(document, SaveOperation::save);
}

std::string DocumentController::suggestedSaveName(const Document& document) const
{
    const std::string extension = document.defaultSaveExtension();
    if (!document.fileURL())
        return extension.empty() ? displayName(document) : displayName(document) + "." + extension;
    const std::filesystem::path file = toPath(*document.fileURL());
    const std::string name = fromPath(file.filename());
    return nameAsText(fromPath(file.parent_path()), name.substr(0, name.rfind('.')), extension);
}

bool DocumentController::saveDocumentAs(Document& document)
{
    document.finishEditing();
    std::optional<std::string> path = host_.runSavePanel(document, suggestedSaveName(document));
    if (!path || path->empty() || endingQuietly_)
        return false;
    const std::string extension = document.defaultSaveExtension();
    if (!extension.empty() && !endsWithExtension(*path, extension))
        *path += "." + extension;
    const std::shared_ptr<Document> held = hold(document);
    std::optional<std::string> error;
    const bool written = writes_.save(document, *path, document.defaultSaveType(), SaveOperation::saveAs,
                                      savingText(fileInfo(*path).fileName().toStdString()), &error);
    if (!saveEnded(document, written, error.value_or(""), ReportTiming::atOnce, false))
        return false;
    untitledNumbers_.erase(&document);
    RecentDocuments::note(*document.fileURL());
    host_.documentStateChanged(document);
    return true;
}

bool DocumentController::revertDocumentToSaved(Document& document)
{
    if (!document.fileURL() || !host_.askToRevert(document) || endingQuietly_)
        return false;
    const std::shared_ptr<Document> held = hold(document);
    finishWriting(document);
    std::optional<std::string> error;
    const bool reverted = [&] {
        const DocumentWrites::Waiting waiting(writes_, document);
        return document.revertToSaved(&error);
    }();
    if (!reverted) {
        host_.showOpenError(*document.fileURL(), error.value_or(""));
        return false;
    }
    failures_->inFile(document);
    return true;
}

void DocumentController::finishWriting(Document& document)
{
    const std::shared_ptr<Document> held = hold(document);
    writes_.finish(document, savingText(displayName(document)));
}

} // namespace velquine
