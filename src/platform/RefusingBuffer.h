#pragma once

// Bytes written into memory by a library that must not see an exception (Qt's PDF writer, built without them):
// when memory runs out, the buffer lets go of what it holds and refuses every later write, and ranOut() tells the
// code that reads it afterwards.

#include <QIODevice>

#include <cstdint>
#include <vector>

namespace velquine {

class RefusingBuffer : public QIODevice {
public:
    // Opened for writing.
    RefusingBuffer();

    bool ranOut() const { return ranOut_; }
    // What was written; empty once memory ran out.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Takes the bytes out of the buffer.
    std::vector<std::uint8_t> take();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 most) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::vector<std::uint8_t> bytes_;
    bool ranOut_ = false;
};

} // namespace velquine
