/*
 * Reads the reader's standard-error pipe into the log without blocking. take drains whatever is
 * there in chunks, add counts and filters each byte into a line buffer that logLine flushes at
 * each newline, and close logs any unfinished line before giving up the descriptor.
 */
#include "platform/PictureReaderErrors.h"

#include "platform/Log.h"

#include <cerrno>

#include <unistd.h>

namespace velquine {

void PictureReaderErrors::take()
{
    char chunk[1024];
    while (pipe_ >= 0) {
        const ssize_t got = ::read(pipe_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        if (got <= 0) { // its end: every writer is gone
            close();
            return;
        }
        for (ssize_t i = 0; i < got && pipe_ >= 0; ++i)
            add(chunk[i]);
    }
}

void PictureReaderErrors::add(char c)
{
    // The byte that finds logged_ equal to loggedBytes closes the pipe unlogged, so bytes 1 to
    // 4096 are logged and the 4097th ends it.
    if (logged_++ == loggedBytes) {
        close();
        VQ_LOG("PictureReading", "the picture reader wrote more than " + std::to_string(loggedBytes)
                   + " bytes to its standard error; the rest is not read");
        return;
    }
    if (c == '\n')
        logLine();
    else
        line_ += c == '\t' || (c >= ' ' && c != '\x7f') ? c : '?';
}

void PictureReaderErrors::logLine()
{
    VQ_LOG("PictureReading", "the picture reader said: " + line_);
    line_.clear();
}

void PictureReaderErrors::close()
{
    if (pipe_ < 0)
        return;
    if (!line_.empty())
        logLine();
    ::close(pipe_);
    pipe_ = -1;
}

} // namespace velquine
