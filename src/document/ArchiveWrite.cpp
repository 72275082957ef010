#include "document/ArchiveWrite.h"

#include <cstring>
#include <utility>

#include "document/DocumentArchive.h"
#include "document/SaveRoom.h"
#include "document/VQDocumentFiles.h"
#include "platform/Log.h"
#include "platform/UserReason.h"

namespace velquine {

namespace {

// What lies beneath a failed save, in the system's words ("No space left on device", "File too large"):
// the same text whichever step met it. Empty when the failure has no such cause.
std::string saveFailureCause(const std::exception& thrown)
{
    if (const auto* text = dynamic_cast<const TextError*>(&thrown))
        return text->detail();
    const int number = VQDocumentFiles::systemErrorNumber(thrown);
    return number ? std::strerror(number) : std::string();
}

} // namespace

ArchiveWrite::ArchiveWrite(VQProject project, std::string url, bool copy, std::function<void()> saved)
    : project_(std::move(project)), url_(std::move(url)), copy_(copy), saved_(std::move(saved))
{
}

void ArchiveWrite::expectDatabaseSize(std::optional<std::uint64_t> size, std::function<void(std::uint64_t)> measured)
{
    expectedSize_ = size;
    measured_ = std::move(measured);
}

bool ArchiveWrite::run(std::optional<std::string>* error, std::string* detail)
{
    try {
        DocumentArchive::writeProject(project_, url_, copy_, &builtSize_);
        return true;
    } catch (const std::exception& thrown) {
        if (detail)
            *detail = saveFailureCause(thrown);
        if (error)
            *error = UserReason::of(thrown, UserReason::noMemoryToSave);
        return false;
    }
}

void ArchiveWrite::finish(bool written)
{
    if (builtSize_ && measured_)
        measured_(*builtSize_);
    if (written && saved_)
        saved_();
}

int ArchiveWrite::blocked(const std::string& url, std::optional<std::uint64_t> room, std::string* folder) const
{
    if (const int refused = DocumentWrite::blocked(url, std::nullopt, folder))
        return refused;
    // The save writes the map's database whole, as large as it was (a file another program deflated holds much
    // less); the file's own size only stands in for it when it is not known.
    return room ? SaveRoom::blocked(url, expectedSize_.value_or(*room), folder) : 0;
}

} // namespace velquine
