#pragma once

// The wait for a reader's answer, as PictureReading waits: the request sent and the answer read while the
// reader's progress is watched. A part of PictureReading, used by nothing else.

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <sys/types.h>

#include "platform/PictureReaderProcess.h"

namespace velquine::reading {

// The processor time the process has had, user and system, in clock ticks, as the kernel tells in /proc; nothing
// when it cannot be read.
std::optional<std::uint64_t> processorTicks(pid_t pid);

// Whether a reader makes progress on the picture it was handed: its processor time grows. One whose time has not
// grown for the limit has stalled (stopped, or waiting on what never comes), however long it was at work before;
// one given the processor seldom, on a busy machine, has not. A reader whose time cannot be read counts as making
// none, as a reader that has gone does.
class ReaderProgress {
public:
    ReaderProgress(pid_t pid, std::chrono::milliseconds limit)
        : pid_(pid), limit_(limit), since_(Clock::now()), ticks_(processorTicks(pid))
    {
    }

    bool stalled()
    {
        const Clock::time_point now = Clock::now();
        if (const std::optional<std::uint64_t> ticks = processorTicks(pid_); ticks && ticks != ticks_) {
            ticks_ = ticks;
            since_ = now;
        }
        return now - since_ >= limit_;
    }

private:
    pid_t pid_;
    std::chrono::milliseconds limit_;
    Clock::time_point since_; // when its time last grew
    std::optional<std::uint64_t> ticks_;
};

enum class Exchange { answered, stopped, stalled, ended, invalid };

// Sends the request and reads the answer's body, stopping when asked, when the reader stalls or when its output
// ends.
Exchange exchange(ReaderProcess& reader, const QByteArray& frame, std::uint64_t longest, ReaderProgress& progress,
                  const std::function<bool()>& stop, QByteArray& body);

} // namespace velquine::reading
