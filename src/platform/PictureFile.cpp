/*
 * Reads a file no further than a bound through BoundedFile and turns each outcome into a
 * PictureFile::Read: the bytes, a reason for the user, or nothing at all when the read was
 * stopped. It also builds the size refusals, giving the bound in MB.
 */
#include "platform/PictureFile.h"

#include "platform/BoundedFile.h"
#include "platform/UserReason.h"

namespace velquine {

namespace {

PictureFile::Read refusedFor(std::string reason)
{
    PictureFile::Read read;
    read.refusal = std::move(reason);
    return read;
}

} // namespace

PictureFile::Read PictureFile::read(const std::string& path, const std::function<bool()>& stop, std::int64_t most)
{
    const BoundedFile file(path);
    BoundedFile::ReadInto<Bytes> read = file.readBytes(most, stop);
    switch (read.outcome) {
    case BoundedFile::Outcome::read: {
        PictureFile::Read picture;
        picture.bytes = std::move(read.bytes);
        return picture;
    }
    case BoundedFile::Outcome::unopenable:
    case BoundedFile::Outcome::notRegular:
        // An unopenable file is explained from the system error, a file that is not regular from
        // its kind.
        return refusedFor(read.outcome == BoundedFile::Outcome::unopenable ? unreadableReason(read.error)
                                                                           : notAFileReason(read.kind));
    case BoundedFile::Outcome::tooLarge: {
        PictureFile::Read refused = refusedFor(tooLarge(most));
        // Marks the refusal as being over the bound, as opposed to any other reason.
        refused.tooLarge = true;
        return refused;
    }
    case BoundedFile::Outcome::noMemory:
        return refusedFor(std::string(UserReason::tooLargeToOpen));
    case BoundedFile::Outcome::stopped:
        break;
    }
    // Only a stopped read gets here: no bytes and an empty refusal, which Read::stopped() reports
    // as true.
    return {};
}

std::string PictureFile::tooLarge(std::int64_t most)
{
    // Whole MB, rounded down: largest, 256 << 20, reads as "256 MB".
    return "It is larger than " + std::to_string(most >> 20) + " MB, more than a picture Velquine reads.";
}

std::string PictureFile::tooLargeTogether(std::int64_t most)
{
    return "The files dropped together are larger than " + std::to_string(most >> 20)
        + " MB; this one was not read.";
}

} // namespace velquine
