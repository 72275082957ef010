/*
 * Reads outline files through BoundedFile with a byte limit and LongWork's cancellation check,
 * then turns the outcome into a result. A successful read gives the bytes, and an unopenable file
 * gives none along with its error code. A file that is not regular or is too large raises
 * TextError, a memory failure raises std::bad_alloc, and a stopped read raises
 * LongWork::Cancelled. The path overload returns an empty optional for an unopenable file, while
 * the BoundedFile overload throws TextError with unreadableReason instead.
 */
#include "exchange/OutlineFile.h"

#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/LongWork.h"

#include <new>

namespace velquine {

namespace {

// The bytes read, or none when the file could not be opened (*error then says why); the refusals thrown.
std::optional<std::string> bytesOf(BoundedFile::Read read, int* error, std::int64_t most)
{
    switch (read.outcome) {
    case BoundedFile::Outcome::read:
        return std::move(read.bytes);
    case BoundedFile::Outcome::unopenable:
        if (error)
            *error = read.error;
        return std::nullopt;
    case BoundedFile::Outcome::notRegular:
        throw TextError(notAFileReason(read.kind));
    case BoundedFile::Outcome::tooLarge:
        throw TextError(OutlineFile::tooLarge(most));
    case BoundedFile::Outcome::noMemory:
        throw std::bad_alloc();
    case BoundedFile::Outcome::stopped:
        break;
    }
    // Reached by the stopped outcome and by any outcome the switch does not list.
    throw LongWork::Cancelled();
}

// Wraps LongWork::cancelled as a plain function so that it can be handed to the reads as their
// poll.
bool cancelled()
{
    return LongWork::cancelled();
}

} // namespace

std::optional<std::string> OutlineFile::read(const std::string& path, int* error, std::int64_t most)
{
    return bytesOf(BoundedFile::read(path, most, cancelled), error, most);
}

std::string OutlineFile::read(const BoundedFile& file, std::int64_t most)
{
    int error = 0;
    std::optional<std::string> bytes = bytesOf(file.read(most, cancelled), &error, most);
    // An empty result means the file was unopenable, and bytesOf has then stored its error code.
    if (!bytes)
        throw TextError(unreadableReason(error));
    return std::move(*bytes);
}

std::string OutlineFile::tooLarge(std::int64_t most)
{
    // most >> 20 gives whole mebibytes rounded down: 52428800 gives 50, and any limit under
    // 1048576 reads as 0 MB.
    return "It is larger than " + std::to_string(most >> 20) + " MB, more than Velquine reads as an outline.";
}

} // namespace velquine
