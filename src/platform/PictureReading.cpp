#include "platform/PictureReading.h"

#include "picture/PictureMessages.h"
#include "picture/PictureReader.h"
#include "picture/PictureSandbox.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/PictureFile.h"
#include "platform/PictureReaderErrors.h"
#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velquine {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> stopGeneration{0};
std::mutex readerPathMutex;
std::string chosenReaderPath;

// The reader's arguments: its bounds, and the variables of the editor's environment that say where fonts are
// (its own environment is empty: no display, session bus or other address to reach).
std::vector<std::string> argumentsFor(const std::string& path, const PictureReading::Limits& limits)
{
    std::vector<std::string> arguments = {path, PictureReader::processorOption,
                                          std::to_string(limits.processorSeconds), PictureReader::memoryOption,
                                          std::to_string(limits.memoryMegabytes)};
    for (const char* name : PictureReader::fontVariables)
        if (const char* value = std::getenv(name)) {
            arguments.emplace_back(PictureReader::fontOption);
            arguments.push_back(std::string(name) + '=' + value);
        }
    return arguments;
}

// The reader's environment: a sanitizer build's settings for its runtime (read before main), else nothing.
std::vector<char*> sanitizerSettings()
{
    std::vector<char*> settings;
    if (!PictureSandbox::underSanitizer())
        return settings;
    for (char** variable = environ; *variable; ++variable)
        for (const char* name : {"ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS=", "TSAN_OPTIONS="})
            if (std::strncmp(*variable, name, std::strlen(name)) == 0)
                settings.push_back(*variable);
    return settings;
}

// The first reply of a reader that could not apply part of its sandbox is logged, once for the program.
void noteSandbox(const PictureReply& reply)
{
    static std::atomic<bool> told{false};
    if (reply.unenforced == 0 || told.exchange(true))
        return;
    std::string missing;
    if (reply.unenforced & PictureReply::noLandlock)
        missing = "Landlock (it may read any file its user may)";
    if (reply.unenforced & PictureReply::noCallFilter)
        missing += std::string(missing.empty() ? "" : " and without ")
            + "its filter of system calls (it may open sockets, start processes and state any path)";
    VQ_LOG("PictureReading", "the picture reader runs without " + missing
               + (PictureSandbox::underSanitizer() ? ", in a sanitizer build" : ", which the kernel does not offer"));
}

// A reader process, talked to through one end of a socket pair whose other end is its standard input and output
// (a socket, so that writing to a reader that has ended gives an error instead of a signal); its standard error
// is a pipe of its own (PictureReaderErrors).
class ReaderProcess {
public:
    static std::unique_ptr<ReaderProcess> spawn(const PictureReading::Limits& limits)
    {
        const std::string path = PictureReading::readerPath();
        int ends[2];
        if (path.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return nullptr;
        // The sanitizers' reports go to the editor's standard error, whole.
        int errors[2] = {-1, -1};
        if (!PictureSandbox::underSanitizer() && ::pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (errors[1] >= 0)
            posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // It starts with every signal at its default and none blocked, whatever the thread starting it has.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes, &mask);
        sigfillset(&mask);
        posix_spawnattr_setsigdefault(&attributes, &mask);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::vector<std::string> given = argumentsFor(path, limits);
        std::vector<char*> arguments;
        for (const std::string& argument : given)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> environment = sanitizerSettings();
        environment.push_back(nullptr);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments.data(),
                                         environment.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (errors[1] >= 0)
            ::close(errors[1]);
        if (failed != 0) {
            ::close(ends[0]);
            if (errors[0] >= 0)
                ::close(errors[0]);
            VQ_LOG("PictureReading", "the picture reader " + path + " did not start: " + std::strerror(failed));
            return nullptr;
        }
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        return std::unique_ptr<ReaderProcess>(new ReaderProcess(pid, ends[0], errors[0]));
    }

    ~ReaderProcess()
    {
        // Its input ends, and it ends with it; one that does not is ended.
        ::shutdown(socket_, SHUT_WR);
        if (!exited_) {
            int status = 0;
            for (int i = 0; i < 20 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
                errors_.take();
                ::usleep(5000);
            }
            if (::waitpid(pid_, &status, WNOHANG) == 0)
                end();
        }
        errors_.take();
        ::close(socket_);
    }

    int socket() const { return socket_; }
    // Its standard error, to watch while waiting for it; -1 when there is none to read.
    int errorOutput() const { return errors_.descriptor(); }
    void takeErrors() { errors_.take(); }
    pid_t pid() const { return pid_; }

    // Ends it now, and waits for it: how it ended, as waitpid tells.
    int end()
    {
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            exited_ = true;
            errors_.take(); // its last words, before its end is told
        }
        return status_;
    }
    // Waits for it to end of itself, as it does once its output has ended.
    int ended()
    {
        if (!exited_) {
            const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
            while (::waitpid(pid_, &status_, WNOHANG) == 0) {
                if (Clock::now() > until)
                    return end();
                errors_.take();
                ::usleep(2000);
            }
            exited_ = true;
            errors_.take();
        }
        return status_;
    }

private:
    ReaderProcess(pid_t pid, int socket, int errors) : pid_(pid), socket_(socket), errors_(errors) { }

    pid_t pid_;
    int socket_;
    PictureReaderErrors errors_;
    int status_ = 0;
    bool exited_ = false;
};

// The processor time the process has had, user and system, in clock ticks, as the kernel tells in /proc; nothing
// when it cannot be read.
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
    field += 3;
    std::uint64_t ticks = 0;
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
        if (::poll(watching, 2, 50) <= 0) {
            if (progress.stalled())
                return Exchange::stalled;
            continue;
        }
        if (watching[1].revents)
            reader.takeErrors();
        if ((watched.revents & POLLOUT) && written < frame.size()) {
            const ssize_t put = ::send(reader.socket(), frame.constData() + written,
                                       std::size_t(frame.size() - written), MSG_NOSIGNAL);
            if (put > 0)
                written += put;
        }
        if (!(watched.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        ssize_t got = 0;
        if (length) {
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
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return Exchange::ended;
        if (!length && headerRead == sizeof header) {
            length = PictureMessages::bodyLength(header);
            if (*length > longest)
                return Exchange::invalid;
            body.reserve(qsizetype(*length));
        }
        if (length && std::uint64_t(body.size()) == *length)
            return Exchange::answered;
    }
}

// Why the reader ended without an answer, from how it ended.
std::string reasonOfEnd(int status, const PictureReading::Limits& limits)
{
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return PictureReader::tookTooLong(limits.processorSeconds);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) {
        VQ_LOG("PictureReading", "the picture reader made a system call its filter refuses");
        return PictureReading::forbidden();
    }
    VQ_LOG("PictureReading", WIFSIGNALED(status) ? "the picture reader ended by signal " + std::to_string(WTERMSIG(status))
                                                 : "the picture reader exited with " + std::to_string(WEXITSTATUS(status)));
    return PictureReading::crashed();
}

// What the reader's answer says of the picture.
PictureRead readOf(const PictureReply& reply, const PictureReading::Limits& limits)
{
    PictureRead read;
    read.answered = true;
    read.stated = reply.stated;
    read.processorSeconds = reply.processorSeconds;
    read.grownKB = reply.grownKB;
    switch (reply.outcome) {
    case PictureReply::Outcome::picture:
        read.image = Image(reply.bitmap, Size{reply.points.width(), reply.points.height()});
        break;
    case PictureReply::Outcome::refused:
        read.refusal = reply.refusal;
        break;
    case PictureReply::Outcome::outOfMemory:
        // The reader says its own bound, which may not be the one asked for.
        read.refusal = reply.refusal.empty() ? PictureReader::neededTooMuch(limits.memoryMegabytes) : reply.refusal;
        break;
    case PictureReply::Outcome::none:
        break;
    }
    return read;
}

PictureRead refused(std::string reason)
{
    PictureRead read;
    read.answered = true;
    read.refusal = std::move(reason);
    return read;
}

// One budget for the pictures of a reading, however many readers share them: each picture is charged in its
// place among them, once those before it are, whichever reader reads it and whenever its answer comes. So the
// pictures the budget refuses are the same whichever reader is quicker.
//
// A reader hands a picture to its process with what is left of the budget now (left()): at least what will be
// left when the picture's turn comes, as the pictures before it still being read may take some. A picture the
// process refuses for the budget would be refused in its turn all the same; one it decodes takes its pixels in
// its turn (settle()), or is refused there as the process would have refused it, had it known what the pictures
// before it took. A picture not shown takes nothing. A reader waits in settle() only for pictures before its
// own, each read by a reader that is bounded in processor time and ended when it stalls, and a reader that stops
// passes over the pictures it will not hand on (pass()): the others never wait for it.
class PictureLedger {
public:
    PictureLedger(PictureBudget& budget, std::size_t pictures) : budget_(budget), settled_(pictures, false) { }

    std::int64_t total() const { return budget_.total(); }
    std::int64_t left()
    {
        const std::lock_guard lock(mutex_);
        return budget_.pixelsLeft();
    }
    // Charges the answer to the picture at the place once every picture before it is settled: its pixels taken,
    // or, when they no longer fit, the picture refused. False, settling nothing, when the reading stops first.
    bool settle(std::size_t place, PictureRead& read, std::int64_t taken, const std::function<bool()>& stop)
    {
        std::unique_lock lock(mutex_);
        while (next_ < place) {
            if (stop())
                return false;
            turn_.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (read.image && !budget_.take(std::max<std::int64_t>(taken, 0))) {
            read.image.reset();
            read.refusal = PictureDecoding::overBudget(budget_.total());
        }
        if (!read.refusal.empty())
            budget_.noteRefusal(read.refusal);
        markSettled(place);
        return true;
    }
    // The picture at the place is not handed on: the pictures after it do not wait for it.
    void pass(std::size_t place)
    {
        const std::lock_guard lock(mutex_);
        markSettled(place);
    }

private:
    void markSettled(std::size_t place)
    {
        settled_[place] = true;
        while (next_ < settled_.size() && settled_[next_])
            ++next_;
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    PictureBudget& budget_;
    std::vector<bool> settled_;
    std::size_t next_ = 0; // the first picture not settled
};

// The request as sent; none when there is no memory for it.
std::optional<QByteArray> framed(const PictureRequest& request)
{
    try {
        return PictureMessages::frame(request);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Reads the pictures at the places (in order) on the calling thread: PictureReading::read for a share of a
// reading's pictures, the answers handed on with their places and charged to the ledger when there is one.
void readInOrder(const std::vector<std::shared_ptr<const Bytes>>& pictures, const std::vector<std::size_t>& places,
                 const PictureReading::Limits& limits, PictureLedger* ledger, const PictureReading::Arrived& arrived,
                 const std::function<bool()>& shouldStop)
{
    const std::uint64_t generation = stopGeneration.load();
    const auto stop = [&] { return stopGeneration.load() != generation || (shouldStop && shouldStop()); };
    // False when the reading stopped before the answer's turn came.
    const auto handOn = [&](std::size_t place, PictureRead read, std::int64_t taken) {
        if (ledger && !ledger->settle(place, read, taken, stop))
            return false;
        arrived(place, std::move(read));
        return true;
    };
    std::unique_ptr<ReaderProcess> reader;
    QByteArray body;
    for (const std::size_t place : places) {
        if (stop())
            return;
        const Bytes& bytes = *pictures[place];
        // The reader holds the bytes twice before it decodes them: bytes its memory cannot hold are refused here
        // as it would refuse them, instead of ending it.
        if (bytes.size() > std::size_t(limits.memoryMegabytes) * (std::size_t(1) << 20) / 3) {
            if (!handOn(place, refused(PictureReader::neededTooMuch(limits.memoryMegabytes)), 0))
                return;
            continue;
        }
        PictureRequest request;
        request.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        request.budgetTotal = ledger ? ledger->total() : -1;
        request.budgetLeft = ledger ? ledger->left() : -1;
        request.fitWidth = limits.box.width();
        request.fitHeight = limits.box.height();
        if (!reader)
            reader = ReaderProcess::spawn(limits);
        if (!reader) {
            if (!handOn(place, refused(PictureReading::notStarted()), 0))
                return;
            continue;
        }
        const std::optional<QByteArray> frame = framed(request);
        if (!frame) {
            if (!handOn(place, refused(PictureReader::neededTooMuch(limits.memoryMegabytes)), 0))
                return;
            continue;
        }
        ReaderProgress progress(reader->pid(), limits.stall * PictureSandbox::slowdown());
        const Exchange exchanged = exchange(*reader, *frame,
                                            PictureMessages::longestReply(request.fitWidth, request.fitHeight),
                                            progress, stop, body);
        if (exchanged == Exchange::stopped) {
            reader->end();
            return;
        }
        std::optional<PictureReply> reply;
        if (exchanged == Exchange::answered)
            reply = PictureMessages::reply(body, request.fitWidth, request.fitHeight);
        if (reply) {
            noteSandbox(*reply);
            // Its memory is left as the failure left it; or it has no processor time left for another picture.
            if (reply->outcome == PictureReply::Outcome::outOfMemory || reply->last)
                reader.reset();
            if (!handOn(place, readOf(*reply, limits), reply->taken))
                return;
            continue;
        }
        // An answer that is none (too long for what was asked, or not one at all) is the reader's failure.
        std::string reason = exchanged == Exchange::stalled ? PictureReading::stalled(limits.stall)
            : exchanged == Exchange::ended                  ? reasonOfEnd(reader->ended(), limits)
                                                            : PictureReading::crashed();
        reader->end();
        reader.reset();
        if (!handOn(place, refused(std::move(reason)), 0))
            return;
    }
}

} // namespace

void PictureReading::read(const std::vector<std::shared_ptr<const Bytes>>& pictures, const Limits& limits,
                          PictureBudget* budget, const Arrived& arrived, const std::function<bool()>& shouldStop)
{
    std::vector<std::size_t> places(pictures.size());
    std::iota(places.begin(), places.end(), std::size_t(0));
    std::optional<PictureLedger> ledger;
    if (budget)
        ledger.emplace(*budget, pictures.size());
    readInOrder(pictures, places, limits, ledger ? &*ledger : nullptr, arrived, shouldStop);
}

PictureRead PictureReading::readOne(const Bytes& picture, PictureBudget* budget)
{
    PictureRead result;
    // The caller's bytes, not copied.
    const std::shared_ptr<const Bytes> bytes(std::shared_ptr<const Bytes>(), &picture);
    read({bytes}, Limits(), budget, [&](std::size_t, PictureRead read) { result = std::move(read); },
         [] { return LongWork::cancelled(); });
    return result;
}

namespace {

// Runs the reading on a worker while the user waits (on the main thread), offering to cancel and to quit, either
// of which stops it; elsewhere at once. What the reading does is told what stops it. False when the wait was
// cancelled.
bool readingWaited(const std::string& what, const std::function<void(const std::function<bool()>& stop)>& reading)
{
    // A quit asked from the progress window stops the reading now (LongWork::quitAsked()), and the program quits
    // once the wait has ended.
    const auto work = [&] { reading([] { return LongWork::cancelled() || LongWork::quitAsked(); }); };
    if (!QCoreApplication::instance() || !RunLoop::isMainThread()) {
        work();
        return true;
    }
    LongWork::Offer offer;
    offer.cancel = [] {};
    if (LongWork::quitCommand())
        offer.quit = [asked = std::make_shared<bool>(false)] {
            if (!std::exchange(*asked, true))
                LongWork::whenNotBusy(LongWork::quitCommand());
        };
    try {
        LongWork::wait(what, work, offer);
    } catch (const LongWork::Cancelled&) {
        // What was not read is left unanswered.
        return false;
    }
    return true;
}

} // namespace

std::vector<PictureRead> PictureReading::readWaiting(const std::vector<std::shared_ptr<const Bytes>>& pictures,
                                                     const std::string& what)
{
    std::vector<PictureRead> reads(pictures.size());
    readingWaited(what, [&](const std::function<bool()>& stop) {
        read(pictures, Limits(), nullptr,
             [&](std::size_t index, PictureRead answer) { reads[index] = std::move(answer); }, stop);
    });
    return reads;
}

bool PictureReading::readFilesWaiting(const std::vector<std::string>& paths, const std::string& what,
                                      const FileArrived& arrived, std::int64_t together)
{
    bool whole = false;
    // The program's end (stopAll) stops the reading of a file as it stops the reader.
    const std::uint64_t generation = stopGeneration.load();
    const bool waited = readingWaited(what, [&](const std::function<bool()>& asked) {
        const auto stop = [&] { return asked() || stopGeneration.load() != generation; };
        std::int64_t left = together;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            PictureFile::Read file = PictureFile::read(paths[index], stop, std::min(left, PictureFile::largest));
            if (file.stopped() || stop())
                return;
            PictureRead result;
            if (!file.bytes) {
                const bool pastTogether = file.tooLarge && left < PictureFile::largest;
                result = refused(pastTogether ? PictureFile::tooLargeTogether(together)
                                              : std::move(file.refusal));
            } else {
                left -= std::int64_t(file.bytes->size());
                // The caller's bytes, not copied.
                const std::shared_ptr<const Bytes> bytes(std::shared_ptr<const Bytes>(), &*file.bytes);
                read({bytes}, Limits(), nullptr, [&](std::size_t, PictureRead answer) { result = std::move(answer); },
                     stop);
                if (!result.answered)
                    return;
            }
            if (!arrived(index, std::move(result), file.bytes ? *file.bytes : Bytes()))
                break;
        }
        whole = !stop();
    });
    return waited && whole;
}

std::string PictureReading::reasonNotShown(const PictureRead& read)
{
    if (read.image || !read.answered)
        return {};
    return read.refusal.empty() ? std::string(notAPicture) : read.refusal;
}

std::shared_ptr<PictureReading> PictureReading::start(std::vector<std::shared_ptr<const Bytes>> pictures,
                                                      Limits limits, Arrived arrived)
{
    std::shared_ptr<PictureReading> reading(new PictureReading());
    // Each reader takes every n-th picture, in order; the pictures share one budget, charged in their order
    // (PictureLedger).
    const std::size_t readers = std::clamp<std::size_t>(limits.readers, 1, std::max<std::size_t>(pictures.size(), 1));
    reading->state_->running = int(readers);
    auto shared = std::make_shared<const std::vector<std::shared_ptr<const Bytes>>>(std::move(pictures));
    auto budget = std::make_shared<PictureBudget>(PictureBudget::mapPixels);
    auto ledger = std::make_shared<PictureLedger>(*budget, shared->size());
    for (std::size_t first = 0; first < readers; ++first)
        reading->threads_.emplace_back([state = reading->state_, shared, budget, ledger, limits, arrived, first,
                                        readers] {
            std::vector<std::size_t> mine;
            for (std::size_t place = first; place < shared->size(); place += readers)
                mine.push_back(place);
            readInOrder(*shared, mine, limits, ledger.get(), arrived, [&state] { return state->cancelled.load(); });
            // What it did not hand on, stopped, holds up no other reader.
            for (const std::size_t place : mine)
                ledger->pass(place);
            const std::lock_guard lock(state->mutex);
            if (--state->running == 0)
                state->finished.notify_all();
        });
    return reading;
}

PictureReading::~PictureReading()
{
    cancel();
    for (std::thread& thread : threads_) {
        if (!thread.joinable())
            continue;
        // Let go of by an answer handed on from one of its own threads: that one ends by itself, holding what
        // it shares.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void PictureReading::cancel()
{
    state_->cancelled = true;
}

bool PictureReading::waitUntilDone(std::chrono::milliseconds most)
{
    std::unique_lock lock(state_->mutex);
    return state_->finished.wait_for(lock, most, [this] { return state_->running == 0; });
}

bool PictureReading::done() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->running == 0;
}

void PictureReading::stopAll()
{
    ++stopGeneration;
}

void PictureReading::setReaderPath(std::string path)
{
    const std::lock_guard lock(readerPathMutex);
    chosenReaderPath = std::move(path);
}

std::string PictureReading::readerPath()
{
    {
        const std::lock_guard lock(readerPathMutex);
        if (!chosenReaderPath.empty())
            return chosenReaderPath;
    }
    if (const char* named = std::getenv("VELQUINE_PICTURE_READER"); named && *named)
        return named;
    const QString here = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString folder = QCoreApplication::instance() ? here : QFileInfo(here).absolutePath();
    const QString name = QString::fromLatin1(PictureReader::programName);
    for (const QString& candidate : {folder + u'/' + name,
                                     folder + QStringLiteral("/" VELQUINE_READER_INSTALLED "/") + name}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath().toStdString();
    }
    return {};
}

std::string PictureReading::crashed()
{
    return "The picture could not be read: its decoder failed on it.";
}

std::string PictureReading::forbidden()
{
    return "The picture could not be read: its decoder tried to do what a picture reader may not, and was stopped.";
}

std::string PictureReading::notStarted()
{
    return "The picture could not be read: Velquine's picture reader did not start.";
}

std::string PictureReading::stalled(std::chrono::milliseconds limit)
{
    return "The picture could not be read: Velquine's picture reader made no progress on it for "
        + std::to_string((limit.count() + 999) / 1000) + " seconds (it was stopped or stuck), and was ended.";
}

} // namespace velquine
