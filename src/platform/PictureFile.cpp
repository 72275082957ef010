#include "platform/PictureFile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace velquine {

namespace {

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) { }
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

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
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return refusedFor(unreadable(errno));
    struct stat status{};
    if (::fstat(file.get(), &status) != 0)
        return refusedFor(unreadable(errno));
    if (!S_ISREG(status.st_mode) || ofTheKernel(file.get()))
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
