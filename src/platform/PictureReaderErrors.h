#pragma once

// What a picture reader (PictureReading) writes to its standard error: its messages, and those of the libraries
// it links. It is read from a pipe of the reader's own into the log, never left to the editor's standard
// error, which may be a file without bound (a taken-over decoder can write gigabytes in its processor time).
// The first loggedBytes are logged line by line, each byte that is no printable ASCII character shown as '?';
// past them the pipe is closed, which is noted once, and the reader's further writes there fail (it ignores
// SIGPIPE), costing the editor nothing. The reading watches descriptor() while it waits for the reader's
// answers, and takes what is left once the reader has ended.

#include <cstddef>
#include <string>

namespace velquine {

class PictureReaderErrors {
public:
    static constexpr std::size_t loggedBytes = 4096;

    // Takes the pipe's reading end, non-blocking; -1 for none.
    explicit PictureReaderErrors(int pipe) : pipe_(pipe) { }
    ~PictureReaderErrors() { close(); }
    PictureReaderErrors(const PictureReaderErrors&) = delete;
    PictureReaderErrors& operator=(const PictureReaderErrors&) = delete;

    // The pipe to watch; -1 once it is closed.
    int descriptor() const { return pipe_; }
    // Reads what there is to read now, without waiting.
    void take();

private:
    void add(char c);
    void logLine();
    void close();

    int pipe_;
    std::size_t logged_ = 0;
    std::string line_;
};

} // namespace velquine
