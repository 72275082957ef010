/*
 * Implements the document base: its default page set-up, the change count and its observer, the
 * save paths, and the noting of the file's state on disk. Writes outside a save go through
 * writeNow at once; a save goes through beginSave, PendingSave::run and endSave, so the write may
 * run elsewhere while the document keeps changing. beginSave fixes the resolved path and the
 * starting change count, run probes and writes, and endSave applies the outcome to the document.
 * The base can neither write nor read: makeWrite and revertToContentsOfURL refuse until a concrete
 * document overrides them.
 */
#include "platform/Document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <QDateTime>
#include <QLocale>
#include <QMarginsF>
#include <QPageSize>

#include "base/FilePaths.h"
#include "platform/SafeSave.h"
#include "platform/UserReason.h"

namespace velquine {

namespace {

QPageLayout defaultPrintInfo()
{
    // Letter only where the system locale uses the US imperial system, else A4; 72-point margins
    // are one inch on each side.
    const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(72, 72, 72, 72), QPageLayout::Point);
}

} // namespace

Document::Document() : printInfo(defaultPrintInfo()), undoManager_(std::make_unique<UndoManager>()) {}

Document::~Document() = default;

void Document::setHasUndoManager(bool hasUndoManager)
{
    if (!hasUndoManager)
        undoManager_.reset();
    else if (!undoManager_)
        undoManager_ = std::make_unique<UndoManager>();
}

void Document::updateChangeCount(DocumentChange change)
{
    // Redone counts as done, and undone can take the count below zero, which still reads as
    // edited: saved at 0, one undo gives -1.
    switch (change) {
    case DocumentChange::done:
    case DocumentChange::redone:
        ++changeCount_;
        break;
    case DocumentChange::undone:
        --changeCount_;
        break;
    case DocumentChange::cleared:
        changeCount_ = 0;
        break;
    }
    // The observer is told of every call, a clear of a count already at zero included.
    if (changeCountChanged_)
        changeCountChanged_();
}

std::unique_ptr<DocumentWrite> Document::makeWrite(const std::string&, const std::string&, WriteContent,
                                                  std::optional<std::string>* error)
{
    if (error)
        *error = "This document can not be saved.";
    return nullptr;
}

namespace {

// Writes outside a save: the outcome touches no file URL, type, change count or noted file state,
// only the save error detail, and finish is called whether or not the file was written.
bool writeNow(Document& document, const std::string& url, const std::string& typeName, WriteContent content,
              std::optional<std::string>* error)
{
    std::unique_ptr<DocumentWrite> write = document.makeWrite(url, typeName, content, error);
    if (!write)
        return false;
    std::string detail;
    const bool written = write->run(error, &detail);
    // Detail is kept only from a failed write, so a success clears what an earlier failure left.
    document.setSaveErrorDetail(written ? std::string() : detail);
    write->finish(written);
    return written;
}

} // namespace

bool Document::writeToURL(const std::string& url, const std::string& typeName, std::optional<std::string>* error)
{
    return writeNow(*this, url, typeName, WriteContent::committed, error);
}

bool Document::writeCopyToURL(const std::string& url, const std::string& typeName, std::optional<std::string>* error)
{
    return writeNow(*this, url, typeName, WriteContent::asItStands, error);
}

bool Document::revertToContentsOfURL(const std::string&, const std::string&, std::optional<std::string>* error)
{
    if (error)
        *error = "This document can not be read again.";
    return false;
}

std::string documentPath(const std::string& given)
{
    return absolutePath(given);
}

void Document::setFileURL(const std::optional<std::string>& url)
{
    fileURL_ = url ? std::optional(documentPath(*url)) : std::nullopt;
}

bool Document::canWriteType(const std::string& typeName) const
{
    return !typeName.empty() && typeName == defaultSaveType();
}

bool Document::saveToURL(const std::string& url, const std::string& typeName, SaveOperation operation,
                         std::optional<std::string>* error)
{
    const std::unique_ptr<PendingSave> save = beginSave(url, typeName, operation, error);
    if (!save)
        return false;
    save->run();
    endSave(*save);
    if (error)
        *error = save->error;
    return save->written;
}

std::unique_ptr<PendingSave> Document::beginSave(const std::string& given, const std::string& typeName,
                                                 SaveOperation operation, std::optional<std::string>* error)
{
    // Written, probed and compared with the document's own file by the path the document would keep of it.
    const std::string url = documentPath(given);
    // Refused only for a plain save or autosave onto the document's own file after a failed read;
    // Save As, or any other path, goes ahead.
    if (readFailed() && operation != SaveOperation::saveAs && fileURL_ == url) {
        if (error)
            *error = "The document could not be read, so it is not saved over its file.";
        return nullptr;
    }
    auto save = std::make_unique<PendingSave>();
    save->write = makeWrite(url, typeName, WriteContent::committed, error);
    if (!save->write)
        return nullptr;
    save->url = url;
    save->typeName = typeName;
    save->operation = operation;
    // Kept so that endSave can subtract it, leaving counted only the changes made while the write
    // ran.
    save->changeCount = changeCount_;
    // Both sides were resolved by documentPath, so two spellings of the same path still compare
    // equal.
    save->probe = fileURL_ == url;
    // After a failed save into its own file, the probe also asks for room as large as the noted
    // file size; a missing or negative size asks for zero.
    if (save->probe && ownFileSaveFailed_)
        save->probeRoom = std::uint64_t(std::max<std::int64_t>(fileState_ ? fileState_->size : 0, 0));
    return save;
}

int DocumentWrite::blocked(const std::string& url, std::optional<std::uint64_t> room, std::string* folder) const
{
    if (folder)
        *folder = replacementFolder(url);
    return replacementBlocked(url, room);
}

void PendingSave::run()
{
    if (probe) {
        std::string folder;
        if (const int blocked = write->blocked(url, probeRoom, &folder)) {
            written = false;
            // An empty folder from blocked is reported as the current folder.
            error = UserReason::folderProblem(folder.empty() ? "." : folder, blocked);
            errorDetail = std::strerror(blocked);
            return;
        }
    }
    // Reached directly for targets that are not the own file, or once the probe answered 0.
    written = write->run(&error, &errorDetail);
    // At once: whatever changes the file after this moment is another program's doing.
    if (written)
        fileState = Document::fileStateOf(url);
}

void Document::endSave(PendingSave& save)
{
    saveErrorDetail_ = save.written ? std::string() : save.errorDetail;
    save.write->finish(save.written);
    // Changes only on a save into the own file or on a successful one: a failed write elsewhere
    // leaves it, and a successful Save As clears it, since that path becomes the own file.
    if (save.url == fileURL_ || save.written)
        ownFileSaveFailed_ = !save.written;
    if (!save.written)
        return;
    setFileURL(save.url);
    fileType_ = save.typeName;
    // When the file could not be stat'ed right after it was written, it is tried again now.
    if (save.fileState)
        fileState_ = save.fileState;
    else
        noteFileState();
    // The changes made while the file was written are not in it.
    changeCount_ -= save.changeCount;
    if (changeCountChanged_)
        changeCountChanged_();
}

bool Document::revertToSaved(std::optional<std::string>* error)
{
    if (!fileURL_) {
        if (error)
            *error = "The document has never been saved.";
        return false;
    }
    if (!revertToContentsOfURL(*fileURL_, fileType_, error))
        return false;
    // The history goes only after the read succeeded; a failed revert has already returned with it
    // intact.
    if (undoManager_)
        undoManager_->removeAllActions();
    noteFileState();
    updateChangeCount(DocumentChange::cleared);
    return true;
}

bool Document::canAutosaveInPlace() const
{
    return fileURL_ && isDocumentEdited() && !readFailed() && canWriteType(fileType_);
}

std::optional<Document::FileState> Document::fileStateOf(const std::string& path)
{
    // By the path's own bytes: a name that is not UTF-8 text names its file too.
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    // Truncated to milliseconds: 12 s and 345,678,901 ns give 12,345 ms.
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return FileState{QDateTime::fromMSecsSinceEpoch(modified), qint64(status.st_size)};
}

void Document::noteFileState()
{
    fileState_ = fileURL_ ? fileStateOf(*fileURL_) : std::nullopt;
}

bool Document::fileChangedOnDisk() const
{
    if (!fileURL_)
        return false;
    const std::optional<FileState> now = fileStateOf(*fileURL_);
    if (!now)
        return false;
    // With no state noted, any existing file counts as changed; otherwise time and size must both
    // match.
    return !fileState_ || !(*now == *fileState_);
}

void Document::reportReadWarning(std::string warning)
{
    // Without an observer the warning replaces any kept read warning.
    if (readWarningReported_)
        readWarningReported_(warning);
    else
        readWarning_ = std::move(warning);
}

} // namespace velquine
