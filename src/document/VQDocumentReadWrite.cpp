// Reading and writing a document by file type: the framework's entry points and the choice of reader for a
// file (the document archive or one of the other formats).

#include "document/VQDocument.h"
#include "document/ArchiveWrite.h"
#include "document/DocumentArchive.h"
#include "document/DocumentImport.h"

#include "base/FilePaths.h"
#include "document/VQDocumentFiles.h"
#include "platform/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "files/Database.h"
#include "files/ProjectLoader.h"
#include "files/ProjectWriter.h"
#include "files/QXZipArchive.h"
#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/UserReason.h"
#include "sql/Connection.h"

namespace fs = std::filesystem;

namespace velquine {

// ---- Saving ----

std::unique_ptr<DocumentWrite> VQDocument::makeWrite(const std::string& url, const std::string& /*typeName*/,
                                                     WriteContent content, std::optional<std::string>* error)
{
    // A document whose read failed, or is still under way, refuses to be written, and the error
    // names the URL.
    if (readFailed()) {
        if (error)
            *error = "A document that could not be read is not saved: " + url;
        return nullptr;
    }
    // asItStands writes the live project with no save notice; any other content writes the
    // committed project and tells listeners documentDidSave through the write's callback.
    auto write = content == WriteContent::asItStands
        ? std::make_unique<ArchiveWrite>(project_, url, true, nullptr)
        : std::make_unique<ArchiveWrite>(committedProject(), url, false, [this] {
              notifyEventListeners([](VQDocumentEventListener& listener) { listener.documentDidSave(); });
          });
    // The write starts from the last known database size and reports the measured size back; the
    // callback holds this document, which must outlive the write.
    write->expectDatabaseSize(databaseSize, [this](std::uint64_t measured) { databaseSize = measured; });
    return write;
}

// ---- Reading ----

bool VQDocument::revertToContentsOfURL(const std::string& url, const std::string& typeName,
                                       std::optional<std::string>* error)
{
    try {
        // The file is read into a separate document, so a failed read leaves this one's project
        // untouched and the error reaches the catch below.
        VQDocument saved;
        saved.setFileURL(url);
        saved.setFileType(typeName);
        // Read on a worker while the user waits, the window repainting.
        LongWork::wait("Reading \u201c" + fromPath(toPath(url).filename()) + "\u201d\u2026",
                       [&] { saved.read(url, typeName); });
        // read clears the file URL for every reader but the document archive, so a file imported
        // from another format is refused here.
        if (!saved.fileURL())
            throw TextError("The file is not a Velquine document: " + url);
        // The session is closed and its original reset to the new project; then pictures still
        // unread start reading without waiting.
        session_.open = false;
        project_ = saved.project_;
        databaseSize = saved.databaseSize;
        session_.original = project_;
        pictures_.readUnreadPictures();
        notifyEventListeners([](VQDocumentEventListener& listener) { listener.documentDidReplaceProject(); });
        return true;
    } catch (const std::exception& thrown) {
        // Any exception becomes a message for the user through UserReason::of, which is passed
        // tooLargeToOpen.
        if (error)
            *error = UserReason::of(thrown, UserReason::tooLargeToOpen);
        return false;
    }
}

bool VQDocument::readFromURL(const std::string& url, const std::string& typeName, std::optional<std::string>* error)
{
    try {
        read(url, typeName);
        return true;
    } catch (const std::exception& thrown) {
        if (error)
            *error = UserReason::of(thrown, UserReason::tooLargeToOpen);
        return false;
    }
}

void VQDocument::read(const std::string& url, const std::string& typeName)
{
    // Listeners hear of every read, a failed one too, in this order.
    struct PostReadEvents {
        VQDocument& document;
        // This runs in a destructor, so both events fire after a successful read and also during
        // unwinding after a throw, the read event first.
        ~PostReadEvents()
        {
            document.notifyEventListeners([](VQDocumentEventListener& listener) { listener.documentDidReadProject(); });
            document.notifyEventListeners(
                [](VQDocumentEventListener& listener) { listener.documentDidReplaceProject(); });
        }
    } postEvents{*this};

    // Until the read has finished, this document must not be saved over anything.
    setReadFailed(true);
    // A warning from an earlier read is cleared before the new read can set its own.
    setReadWarning({});
    const DocumentReader reader = VQDocumentFiles::readerFor(typeName, url);
    // Only the document archive keeps the file's URL; any other format leaves the document with no
    // file URL and the native document type.
    if (reader != DocumentReader::documentArchive) {
        setFileURL(std::nullopt);
        setFileType(std::string(documentType));
    }
    // Opened once and judged by what was opened; every reader reads that, whatever the path names meanwhile.
    const BoundedFile file(url);
    // If the bounded file refuses, its reason is thrown before any reader runs.
    if (const std::optional<std::string> refusal = file.refusal())
        throw TextError(*refusal);
    switch (reader) {
    case DocumentReader::documentArchive:
        DocumentArchive(*this).readDocumentArchive(file);
        break;
    case DocumentReader::plainText:
        DocumentImport(*this).readPlainText(file);
        break;
    case DocumentReader::markdown:
        DocumentImport(*this).readMarkdown(file);
        break;
    case DocumentReader::rtf:
        DocumentImport(*this).readRTFTextDocumentFormat(file);
        break;
    case DocumentReader::docx:
        DocumentImport(*this).readDocx(file);
        break;
    case DocumentReader::opml:
        DocumentImport(*this).readOPML(file);
        break;
    // With no reader nothing is read, yet the read still counts as finished.
    case DocumentReader::none:
        break;
    }
    // The flag is cleared only after the reader returns; the read events fire after this, from the
    // destructor.
    setReadFailed(false);
}

} // namespace velquine
