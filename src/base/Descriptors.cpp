/*
 * Moves whole buffers through raw read and write calls, retrying interrupted calls and short
 * transfers, and closes an owned descriptor when it is destroyed.
 */
#include "base/Descriptors.h"

#include <cerrno>

#include <unistd.h>

namespace velquine {

bool writeFully(int descriptor, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Without this, a write of zero bytes would leave length unchanged and loop forever.
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

bool readFully(int descriptor, char* into, std::size_t length)
{
    while (length > 0) {
        const ssize_t got = ::read(descriptor, into, length);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of input before length bytes, which leaves errno untouched.
        if (got <= 0)
            return false;
        into += got;
        length -= std::size_t(got);
    }
    return true;
}

OwnedDescriptor::~OwnedDescriptor()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

} // namespace velquine
