#include "platform/PictureFile.h"

#include "base/Descriptors.h"
#include "platform/BoundedFile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquine {

namespace {

PictureFile::Read refusedFor(std::string reason)
{
    PictureFile::Read read;
    read.refusal = std::move(reason);
    return read;
}

PictureFile::Read refusedAsTooLarge(std::int64_t most)
{
    PictureFile::Read read = refusedFor(PictureFile::tooLarge(most));
    read.tooLarge = true;
    return read;
}

} // namespace

PictureFile::Read PictureFile::read(const std::string& path, const std::function<bool()>& stop, std::int64_t most)
{
    // Without blocking: opening a pipe no one writes to, or a device, would otherwise wait for ever.
    const OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return refusedFor(unreadable(errno));
    struct stat status{};
    if (::fstat(file.get(), &status) != 0)
        return refusedFor(unreadable(errno));
    if (BoundedFile::kindOf(file.get()) != BoundedFile::Kind::regular)
        return refusedFor(notRegular());
    if (status.st_size > most)
        return refusedAsTooLarge(most);
    Bytes bytes;
    std::int64_t total = 0;
    try {
        // A piece more than it says, to find its end without growing; it may grow meanwhile, up to the bound.
        bytes.reserve(std::size_t(status.st_size) + piece);
        while (true) {
            if (stop && stop())
                return {};
            bytes.resize(std::size_t(total) + piece);
            const ssize_t got = ::read(file.get(), bytes.data() + total, piece);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return refusedFor(unreadable(errno));
            if (got == 0)
                break;
            total += got;
            if (total > most)
                return refusedAsTooLarge(most);
        }
        bytes.resize(std::size_t(total));
    } catch (const std::bad_alloc&) {
        return refusedAsTooLarge(most);
    }
    Read read;
    read.bytes = std::move(bytes);
    return read;
}

std::string PictureFile::notRegular()
{
    return "It is not a regular file: a folder, a device or a pipe is never read as a picture.";
}

std::string PictureFile::tooLarge(std::int64_t most)
{
    return "It is larger than " + std::to_string(most >> 20) + " MB, more than a picture Velquine reads.";
}

std::string PictureFile::tooLargeTogether(std::int64_t most)
{
    return "The files dropped together are larger than " + std::to_string(most >> 20)
        + " MB; this one was not read.";
}

std::string PictureFile::unreadable(int error)
{
    return "It could not be read: " + std::string(std::strerror(error)) + ".";
}

} // namespace velquine
