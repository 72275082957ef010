// The wait for a reader's answer, and the rule that ends a reader that makes no progress.

#include "platform/PictureReaderWait.h"

#include "picture/PictureMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velquine::reading {

// The process's user plus system time in clock ticks, read from /proc; nullopt when the file
// cannot be read or does not parse, as when the process is gone.
std::optional<std::uint64_t> processorTicks(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    char text[1024];
    const ssize_t got = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    // The program's name, in parentheses, may hold anything; after it come the state, ten numbers, and the
    // times in user and system mode.
    const char* field = std::strrchr(text, ')');
    if (!field || field[1] != ' ' || field[2] == '\0')
        return std::nullopt;
    // Skips the ')', the space and the one-letter state, landing on the space before the first
    // number, which strtoll passes over.
    field += 3;
    std::uint64_t ticks = 0;
    // Numbers 0 to 9 are only stepped over; 10 and 11 are the user and system times, a negative
    // one counting as zero.
    for (int i = 0; i < 12; ++i) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(field, &end, 10);
        if (end == field || errno != 0)
            return std::nullopt;
        if (i >= 10)
            ticks += std::uint64_t(std::max(value, 0LL));
        field = end;
    }
    return ticks;
}

// Sends frame while reading the answer, first the fixed header and then as many body bytes as the
// header tells. Returns answered with the whole body in body, or else why it stopped waiting.
Exchange exchange(ReaderProcess& reader, const QByteArray& frame, std::uint64_t longest, ReaderProgress& progress,
                  const std::function<bool()>& stop, QByteArray& body)
{
    qsizetype written = 0;
    char header[PictureMessages::headerBytes];
    std::size_t headerRead = 0;
    std::optional<std::uint64_t> length;
    body.clear();
    while (true) {
        if (stop())
            return Exchange::stopped;
        // Its standard error is read as it comes: a reader that fills the pipe would wait there.
        pollfd watching[2] = {{reader.socket(), short(POLLIN | (written < frame.size() ? POLLOUT : 0)), 0},
                              {reader.errorOutput(), POLLIN, 0}};
        const pollfd& watched = watching[0];
        // After 50 ms with nothing ready, or an interrupted poll, progress decides whether to give
        // up, so stop() is seen within about 50 ms.
        if (::poll(watching, 2, 50) <= 0) {
            if (progress.stalled())
                return Exchange::stalled;
            continue;
        }
        if (watching[1].revents)
            reader.takeErrors();
        if ((watched.revents & POLLOUT) && written < frame.size()) {
            // Sends only what the socket takes now; MSG_NOSIGNAL turns a gone reader into an error
            // instead of SIGPIPE.
            const ssize_t put = ::send(reader.socket(), frame.constData() + written,
                                       std::size_t(frame.size() - written), MSG_NOSIGNAL);
            if (put > 0)
                written += put;
        }
        if (!(watched.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        ssize_t got = 0;
        if (length) {
            // Reads no further than the body lacks, at most 1 MiB at a time: a 3 MiB body takes at
            // least three reads.
            const std::size_t room = std::size_t(*length) - std::size_t(body.size());
            QByteArray chunk(qsizetype(std::min<std::size_t>(room, 1 << 20)), Qt::Uninitialized);
            got = ::recv(reader.socket(), chunk.data(), std::size_t(chunk.size()), 0);
            if (got > 0)
                body.append(chunk.constData(), got);
        } else {
            got = ::recv(reader.socket(), header + headerRead, sizeof header - headerRead, 0);
            if (got > 0)
                headerRead += std::size_t(got);
        }
        // Zero is the reader's end of output; EAGAIN and EINTR only mean trying again.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return Exchange::ended;
        if (!length && headerRead == sizeof header) {
            length = PictureMessages::bodyLength(header);
            // Checked before reserving, so no header can make this allocate more than longest.
            if (*length > longest)
                return Exchange::invalid;
            body.reserve(qsizetype(*length));
        }
        // An empty body answers as soon as the header is read.
        if (length && std::uint64_t(body.size()) == *length)
            return Exchange::answered;
    }
}

} // namespace velquine::reading
