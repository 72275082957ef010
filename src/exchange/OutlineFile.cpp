#include "exchange/OutlineFile.h"

#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/LongWork.h"

namespace velquine {

namespace {

// What the opened file is, in the user's words.
std::string kindName(BoundedFile::Kind kind)
{
    switch (kind) {
    case BoundedFile::Kind::folder:
        return "a folder";
    case BoundedFile::Kind::pipe:
        return "a pipe";
    case BoundedFile::Kind::socket:
        return "a socket";
    case BoundedFile::Kind::device:
        return "a device";
    case BoundedFile::Kind::ofTheKernel:
    case BoundedFile::Kind::regular:
        break;
    }
    return "a file the system makes up as it is read";
}

} // namespace

std::optional<std::string> OutlineFile::read(const std::string& path, int* error, std::int64_t most)
{
    BoundedFile::Read read = BoundedFile::read(path, most, [] { return LongWork::cancelled(); });
    switch (read.outcome) {
    case BoundedFile::Outcome::read:
        return std::move(read.bytes);
    case BoundedFile::Outcome::unopenable:
        if (error)
            *error = read.error;
        return std::nullopt;
    case BoundedFile::Outcome::notRegular:
        throw TextError(notAFile(kindName(read.kind)));
    case BoundedFile::Outcome::tooLarge:
        throw TextError(tooLarge(most));
    case BoundedFile::Outcome::stopped:
        break;
    }
    throw LongWork::Cancelled();
}

std::string OutlineFile::tooLarge(std::int64_t most)
{
    return "It is larger than " + std::to_string(most >> 20) + " MB, more than Velquine reads as an outline.";
}

std::string OutlineFile::notAFile(const std::string& what)
{
    return "It is " + what + ", not a file: it is not read.";
}

} // namespace velquine
