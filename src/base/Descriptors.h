#pragma once

// Whole reads and writes on file descriptors: the system may move fewer bytes than asked, or be interrupted by a
// signal, and these go on until every byte has moved.

#include <cstddef>

namespace velquine {

// Writes all length bytes. False when the descriptor takes no more, with errno saying why (EIO where a write
// took nothing without an error).
bool writeFully(int descriptor, const char* bytes, std::size_t length);

// Reads exactly length bytes. False at the end of the input before them, or on an error (errno says which).
bool readFully(int descriptor, char* into, std::size_t length);

// Closes the descriptor (when one was opened) as it goes.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) { }
    ~OwnedDescriptor();
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

} // namespace velquine
