#include "platform/BoundedFile.h"

#include "base/Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace velquine {

namespace {

// Whether the opened file lies in a file system of the kernel's own, whose files say they are regular and small
// while they give what the kernel makes up.
bool ofTheKernel(int descriptor)
{
    struct statfs system{};
    if (::fstatfs(descriptor, &system) != 0)
        return true;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

BoundedFile::Read ended(BoundedFile::Outcome outcome, int error = 0)
{
    BoundedFile::Read read;
    read.outcome = outcome;
    read.error = error;
    return read;
}

// Reads the opened file to its end into bytes, no further than most + 1 bytes.
BoundedFile::Outcome readToEnd(int descriptor, std::int64_t most, std::int64_t stated,
                               const std::function<bool()>& stop, std::string& bytes, int& error)
{
    // A piece more than it states, to find its end without growing; it may grow meanwhile, up to the bound.
    bytes.reserve(std::size_t(std::min(stated, most)) + BoundedFile::piece);
    std::int64_t total = 0;
    while (true) {
        if (stop && stop())
            return BoundedFile::Outcome::stopped;
        const std::size_t wanted = std::size_t(std::min<std::int64_t>(BoundedFile::piece, most + 1 - total));
        bytes.resize(std::size_t(total) + wanted);
        const ssize_t got = ::read(descriptor, bytes.data() + total, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return BoundedFile::Outcome::unopenable;
        }
        if (got == 0)
            break;
        total += got;
        if (total > most)
            return BoundedFile::Outcome::tooLarge;
    }
    bytes.resize(std::size_t(total));
    return BoundedFile::Outcome::read;
}

} // namespace

BoundedFile::Kind BoundedFile::kindOf(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        return Kind::ofTheKernel;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    if (S_ISFIFO(status.st_mode))
        return Kind::pipe;
    if (S_ISSOCK(status.st_mode))
        return Kind::socket;
    if (!S_ISREG(status.st_mode))
        return Kind::device;
    return ofTheKernel(descriptor) ? Kind::ofTheKernel : Kind::regular;
}

BoundedFile::Read BoundedFile::read(const std::string& path, std::int64_t most, const std::function<bool()>& stop)
{
    // Without blocking: opening a pipe no one writes to, or a device, would otherwise wait for ever.
    int opened;
    do
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (opened < 0 && errno == EINTR);
    const OwnedDescriptor file(opened);
    if (file.get() < 0)
        return ended(Outcome::unopenable, errno);
    if (const Kind kind = kindOf(file.get()); kind != Kind::regular) {
        Read read = ended(Outcome::notRegular);
        read.kind = kind;
        return read;
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0)
        return ended(Outcome::unopenable, errno);
    if (status.st_size > most)
        return ended(Outcome::tooLarge);
    Read read;
    try {
        read.outcome = readToEnd(file.get(), most, status.st_size, stop, read.bytes, read.error);
    } catch (const std::bad_alloc&) {
        return ended(Outcome::tooLarge);
    } catch (const std::length_error&) {
        return ended(Outcome::tooLarge);
    }
    if (read.outcome != Outcome::read)
        return ended(read.outcome, read.error);
    return read;
}

} // namespace velquine
