/*
 * Opens a file once without blocking, takes its kind from the opened descriptor, and reads it
 * whole only when that kind is regular. read and readBytes both go through readWhole, which checks
 * the open, the kind and the size fstat states before handing the filling to readToEnd. readToEnd
 * reads by pread in pieces, asking stop before each, and goes at most one byte past the bound, so
 * a file larger than the bound is told apart from one exactly at it. Allocation failures come back
 * as noMemory rather than as exceptions.
 */
#include "platform/BoundedFile.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquine {

namespace {

// Builds a result holding only an outcome and an error number, with empty bytes, for every path
// that ends without a whole file.
template <typename Container>
BoundedFile::ReadInto<Container> ended(BoundedFile::Outcome outcome, int error = 0)
{
    BoundedFile::ReadInto<Container> read;
    read.outcome = outcome;
    read.error = error;
    return read;
}

// Reads the opened file from its start into bytes, no further than most + 1 bytes.
template <typename Container>
BoundedFile::Outcome readToEnd(int descriptor, std::int64_t most, std::int64_t stated,
                               const std::function<bool()>& stop, Container& bytes, int& error)
{
    // A piece more than it states, to find its end without growing; it may grow meanwhile, up to the bound.
    bytes.reserve(std::size_t(std::min(stated, most)) + BoundedFile::piece);
    std::int64_t total = 0;
    while (true) {
        if (stop && stop())
            return BoundedFile::Outcome::stopped;
        // Capped so the total never passes most + 1: with most 10 and total 8, wanted is 3, and an
        // eleventh byte shows the file passes the bound.
        const std::size_t wanted = std::size_t(std::min<std::int64_t>(BoundedFile::piece, most + 1 - total));
        // Grown to the end of this piece before reading into it; cut back to what was actually
        // read once the end is found.
        bytes.resize(std::size_t(total) + wanted);
        // pread reads at the given offset from the start, whatever the descriptor's position, so
        // an earlier firstBytes or read does not shift where this one begins.
        const ssize_t got = ::pread(descriptor, bytes.data() + total, wanted, off_t(total));
        // A read interrupted by a signal is tried again, with stop asked once more first.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return BoundedFile::Outcome::unopenable;
        }
        // Zero bytes is the end of the file.
        if (got == 0)
            break;
        total += got;
        // Reachable only when the file gives that extra byte, having grown after fstat or holding
        // more than it stated.
        if (total > most)
            return BoundedFile::Outcome::tooLarge;
    }
    bytes.resize(std::size_t(total));
    return BoundedFile::Outcome::read;
}

} // namespace

BoundedFile::BoundedFile(std::string path) : path_(std::move(path))
{
    // Without blocking: opening a pipe no one writes to, or a device, would otherwise wait for ever.
    do
        descriptor_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (descriptor_ < 0 && errno == EINTR);
    // open is retried while interrupted; on failure its errno is kept for refusal and readWhole,
    // on success the kind is taken from the descriptor, not from the path.
    if (descriptor_ < 0)
        error_ = errno;
    else
        kind_ = fileKindOf(descriptor_);
}

BoundedFile::~BoundedFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<std::string> BoundedFile::refusal() const
{
    if (descriptor_ < 0)
        return unreadableReason(error_);
    if (kind_ != FileKind::regular)
        return notAFileReason(kind_);
    return std::nullopt;
}

std::string BoundedFile::openedPath() const
{
    // Names the opened file only while the descriptor is open; the destructor closes it.
    return "/proc/self/fd/" + std::to_string(descriptor_);
}

template <typename Container>
BoundedFile::ReadInto<Container> BoundedFile::readWhole(std::int64_t most, const std::function<bool()>& stop) const
{
    if (descriptor_ < 0)
        return ended<Container>(Outcome::unopenable, error_);
    if (kind_ != FileKind::regular) {
        ReadInto<Container> read = ended<Container>(Outcome::notRegular);
        read.kind = kind_;
        return read;
    }
    struct stat status{};
    if (::fstat(descriptor_, &status) != 0)
        return ended<Container>(Outcome::unopenable, errno);
    // A stated size past the bound is refused before anything is allocated or read.
    if (status.st_size > most)
        return ended<Container>(Outcome::tooLarge);
    ReadInto<Container> read;
    // reserve and resize can throw bad_alloc or length_error when the bound is large; both become
    // noMemory.
    try {
        read.outcome = readToEnd(descriptor_, most, status.st_size, stop, read.bytes, read.error);
    } catch (const std::bad_alloc&) {
        return ended<Container>(Outcome::noMemory);
    } catch (const std::length_error&) {
        return ended<Container>(Outcome::noMemory);
    }
    // On any outcome but read, the partly filled bytes are dropped and only the outcome and error
    // go back.
    if (read.outcome != Outcome::read)
        return ended<Container>(read.outcome, read.error);
    return read;
}

BoundedFile::Read BoundedFile::read(std::int64_t most, const std::function<bool()>& stop) const
{
    return readWhole<std::string>(most, stop);
}

BoundedFile::ReadInto<Bytes> BoundedFile::readBytes(std::int64_t most, const std::function<bool()>& stop) const
{
    return readWhole<Bytes>(most, stop);
}

std::optional<std::string> BoundedFile::firstBytes(std::size_t count) const
{
    if (!readable())
        return std::nullopt;
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t now = ::pread(descriptor_, bytes.data() + got, count - got, off_t(got));
        if (now < 0 && errno == EINTR)
            continue;
        // A read error ends the loop as the end of file does, so the caller gets what was read up
        // to it, possibly nothing.
        if (now <= 0)
            break;
        got += std::size_t(now);
    }
    bytes.resize(got);
    return bytes;
}

// The temporary object closes its descriptor when the statement ends.
BoundedFile::Read BoundedFile::read(const std::string& path, std::int64_t most, const std::function<bool()>& stop)
{
    return BoundedFile(path).read(most, stop);
}

} // namespace velquine
