#pragma once

// The reader's process, as PictureReading starts and talks to it: its program started with the reading's bounds,
// and why it ended when it ended without an answer. A part of PictureReading, used by nothing else.

#include <chrono>
#include <memory>
#include <string>

#include <sys/types.h>

#include "platform/PictureReaderErrors.h"
#include "platform/PictureReading.h"

namespace velquine::reading {

using Clock = std::chrono::steady_clock;

// A reader process, talked to through one end of a socket pair whose other end is its standard input and output
// (a socket, so that writing to a reader that has ended gives an error instead of a signal); its standard error
// is a pipe of its own (PictureReaderErrors).
class ReaderProcess {
public:
    static std::unique_ptr<ReaderProcess> spawn(const PictureReading::Limits& limits);
    ~ReaderProcess();

    int socket() const { return socket_; }
    // Its standard error, to watch while waiting for it; -1 when there is none to read.
    int errorOutput() const { return errors_.descriptor(); }
    void takeErrors() { errors_.take(); }
    pid_t pid() const { return pid_; }

    // Ends it now, and waits for it: how it ended, as waitpid tells.
    int end();
    // Waits for it to end of itself, as it does once its output has ended.
    int ended();

private:
    ReaderProcess(pid_t pid, int socket, int errors) : pid_(pid), socket_(socket), errors_(errors) { }

    pid_t pid_;
    int socket_;
    PictureReaderErrors errors_;
    int status_ = 0;
    bool exited_ = false;
};

// Why the reader ended without an answer, from how it ended.
std::string reasonOfEnd(int status, const PictureReading::Limits& limits);

} // namespace velquine::reading
