/*
 * Gathers written bytes in a vector and turns a failed append into a write result of -1, the error
 * a QIODevice writer checks for.
 */
#include "platform/RefusingBuffer.h"

#include <utility>

namespace velquine {

RefusingBuffer::RefusingBuffer()
{
    open(QIODevice::WriteOnly);
}

std::vector<std::uint8_t> RefusingBuffer::take()
{
    return std::exchange(bytes_, {});
}

qint64 RefusingBuffer::readData(char*, qint64)
{
    return -1;
}

qint64 RefusingBuffer::writeData(const char* data, qint64 size)
{
    if (ranOut_)
        return -1;
    try {
        bytes_.insert(bytes_.end(), data, data + size);
        return size;
    } catch (...) {
        ranOut_ = true;
        // Swapping frees the memory, which clear() would keep as capacity.
        std::vector<std::uint8_t>().swap(bytes_);
        return -1;
    }
}

} // namespace velquine
