/*
 * A start settles whether it is the running program through a lock file and a Unix socket beside
 * it: whoever takes the exclusive flock binds the socket and listens, and every other start
 * connects, sends a StartRequest, waits for the one-byte receipt and then sends the go-on byte.
 * knock runs that loop up to a deadline, handing files over in batches, and falls back to takeDoor
 * or to running alone. listen gives the bound descriptor to a QLocalServer, and welcome reads each
 * visitor's bytes, answers the receipt and passes the request to received_ only once the go-on
 * byte arrives. lock_ stays held until the destructor, so close stops taking requests while later
 * starts still find the lock taken.
 */
#include "platform/StartHandOver.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Log.h"

namespace velquine {

namespace {

using Clock = std::chrono::steady_clock;

// The answers of the door: the request came whole, and (from the start) go on with it.
constexpr char receivedWord = 'K';
constexpr char goOnWord = 'G';

// lstat does not follow a symbolic link; the folder must be owned by the effective user with no
// group or other permission bits.
bool privateFolder(const std::string& folder)
{
    struct stat status{};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

std::optional<std::string> doorFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && privateFolder(runtime))
        return std::string(runtime);
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/velquine-"
        + std::to_string(::geteuid());
    ::mkdir(folder.c_str(), 0700);
    if (privateFolder(folder))
        return folder;
    return std::nullopt;
}

bool sameUser(int socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the peer's credentials as of its connect, so a process of another user is
    // told apart whatever it sends.
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

bool addressOf(const std::string& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    // The address was zeroed, so a path one byte shorter than sun_path keeps its terminating NUL.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline gives 0, so poll returns at once; the upper bound keeps the count within
    // int.
    return int(std::clamp<long long>(left, 0, 60000));
}

// A connection to the program listening at the door, or -1 when none listens.
int connectTo(const std::string& path)
{
    sockaddr_un address{};
    if (!addressOf(path, &address))
        return -1;
    // Non-blocking, so send and recv return EAGAIN and every wait goes through poll with the
    // deadline.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    // Any failure, a socket file a killed program left with no listener or a full backlog alike,
    // counts as none listening and knock tries again.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

enum class Visit { done, shutOut, unanswered };

// Sends the bytes before the deadline.
Visit sendAll(int socket, const std::string& bytes, Clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a peer that closed from raising SIGPIPE; the error comes back instead
        // and ends as shutOut.
        const ssize_t written = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += std::size_t(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return Visit::shutOut;
        pollfd ready{socket, POLLOUT, 0};
        // poll timing out means the deadline passed with the peer not reading.
        if (::poll(&ready, 1, millisecondsLeft(deadline)) == 0)
            return Visit::unanswered;
    }
    return Visit::done;
}

// The door's one-byte answer before the deadline.
Visit answer(int socket, Clock::time_point deadline)
{
    for (;;) {
        char byte = 0;
        const ssize_t read = ::recv(socket, &byte, 1, 0);
        if (read == 1)
            return byte == receivedWord ? Visit::done : Visit::shutOut;
        // A read of 0 is the peer closing the connection.
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            return Visit::shutOut;
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, millisecondsLeft(deadline)) == 0)
            return Visit::unanswered;
    }
}

// One request through the door: sent, its receipt awaited, and the word to go on given.
Visit handOver(int socket, const StartRequest& request, Clock::time_point deadline)
{
    if (!sameUser(socket))
        return Visit::unanswered; // not our program's door: nothing is handed to it
    Visit visit = sendAll(socket, request.bytes(), deadline);
    if (visit == Visit::done)
        visit = answer(socket, deadline);
    if (visit == Visit::done)
        visit = sendAll(socket, std::string(1, goOnWord), deadline);
    return visit;
}

} // namespace

std::optional<std::string> StartHandOver::socketPath(const std::string& display)
{
    // E.g. "host:10.0" keeps "host:10" (cut at the first '.' after the last colon) and names the
    // door "velquine-display-host%3A10"; ":0" gives "velquine-display-%3A0". A name ending at its
    // colon, or longer than 64 characters, has no door.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || colon + 1 >= display.size() || display.size() > 64)
        return std::nullopt;
    const std::string server = display.substr(0, display.find('.', colon));
    std::string name = "velquine-display-";
    for (const char c : server) {
        // Every other byte becomes '%' and two uppercase hex digits, so no '/' enters the name and
        // distinct display names stay distinct.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            name += c;
            continue;
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        name += '%';
        name += hex[static_cast<unsigned char>(c) >> 4];
        name += hex[static_cast<unsigned char>(c) & 15];
    }
    const std::optional<std::string> folder = doorFolder();
    if (!folder)
        return std::nullopt;
    std::string path = *folder + "/" + name;
    // The whole path must fit sun_path with its terminating NUL.
    sockaddr_un address{};
    if (!addressOf(path, &address))
        return std::nullopt;
    return path;
}

StartHandOver::StartHandOver(std::string path, std::vector<std::string> files,
                             const std::function<StartRequest()>& gesture, std::chrono::milliseconds patience)
    : path_(std::move(path)), files_(std::move(files))
{
    knock(gesture, patience);
}

StartHandOver::~StartHandOver()
{
    close();
    if (listening_ >= 0)
        ::close(listening_);
    if (lock_ >= 0)
        ::close(lock_);
}

void StartHandOver::knock(const std::function<StartRequest()>& gesture, std::chrono::milliseconds patience)
{
    // Files that no request can carry (a path longer than the kernel takes) are opened here, by a program of its own,
    // which tells why each cannot be.
    if (!std::all_of(files_.begin(), files_.end(), [](const std::string& file) {
            // A start with any file too long for a request runs alone without touching the lock,
            // so it never becomes the listening program.
            return StartRequest{.paths = {file}}.fits();
        })) {
        outcome_ = Outcome::alone;
        return;
    }
    // O_NOFOLLOW refuses a symbolic link at the lock's path; the lock file is never removed, and
    // only the flock on it matters.
    lock_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        // Without a lock the outcome stays alone and files_ keeps every file.
        VQ_LOG("StartHandOver", "no lock at " + path_ + ".lock: " + std::strerror(errno));
        return;
    }
    const Clock::time_point deadline = Clock::now() + patience;
    std::optional<StartRequest> request;
    std::size_t handed = 0;
    for (;;) {
        // The exclusive lock is tried without waiting: it is free only when no program holds it,
        // and holding it from here on makes this start the one later starts find.
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            // No program runs (any more): this one is it, with the files not handed over yet.
            files_.erase(files_.begin(), files_.begin() + std::ptrdiff_t(handed));
            outcome_ = takeDoor() ? Outcome::listening : Outcome::alone;
            return;
        }
        if (const int socket = connectTo(path_); socket >= 0) {
            // The gesture is asked once, only when a listening program is reached, and repeated
            // with every batch.
            if (!request)
                request = gesture();
            // Files go at most maximumPaths at a time from where the last accepted batch ended;
            // were maximumPaths 10, 25 files would go as 10, 10 and 5.
            const std::size_t count = std::min(files_.size() - handed, StartRequest::maximumPaths);
            request->paths.assign(files_.begin() + std::ptrdiff_t(handed),
                                  files_.begin() + std::ptrdiff_t(handed + count));
            const Visit visit = handOver(socket, *request, deadline);
            ::close(socket);
            if (visit == Visit::done) {
                handed += count;
                if (handed == files_.size()) {
                    files_.clear();
                    outcome_ = Outcome::handedOver;
                    return;
                }
                // After an accepted batch the loop goes on at once, with no pause, and tries the
                // lock again first.
                continue;
            }
            // An unanswered visit (a hung program, or a socket of another user) ends the waiting
            // at once; a refused one is tried again after a pause.
            if (visit == Visit::unanswered)
                break;
        }
        // The program found is on its way out, or not listening yet: it is asked again until the patience ends.
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    VQ_LOG("StartHandOver", "the running program did not answer: this start runs on its own");
    // Giving up keeps the files not handed over and drops the lock, so this start runs alone and
    // never listens.
    files_.erase(files_.begin(), files_.begin() + std::ptrdiff_t(handed));
    ::close(std::exchange(lock_, -1));
    outcome_ = Outcome::alone;
}

bool StartHandOver::takeDoor()
{
    // What a killed program left goes; anything else at the path stays, and so the door stays shut.
    struct stat status{};
    // Only a socket at the path is removed; anything else there, or a failed unlink, refuses the
    // door.
    if (::lstat(path_.c_str(), &status) == 0 && (!S_ISSOCK(status.st_mode) || ::unlink(path_.c_str()) != 0)) {
        VQ_LOG("StartHandOver", "cannot take over " + path_);
        return false;
    }
    sockaddr_un address{};
    addressOf(path_, &address);
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The backlog is maximumVisitors; starts that connect before listen() wait in it.
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listening_, maximumVisitors) != 0) {
        VQ_LOG("StartHandOver", "cannot listen at " + path_ + ": " + std::strerror(errno));
        if (listening_ >= 0)
            ::close(std::exchange(listening_, -1));
        return false;
    }
    return true;
}

void StartHandOver::listen(std::function<void(StartRequest)> received)
{
    if (listening_ < 0)
        return;
    received_ = std::move(received);
    server_ = std::make_unique<QLocalServer>();
    // The starts that came before the application object waited in the socket's queue.
    if (!server_->listen(qintptr(listening_))) {
        VQ_LOG("StartHandOver", "cannot listen at " + path_ + ": " + server_->errorString().toStdString());
        server_.reset();
        return;
    }
    // The server owns the descriptor from here, so the destructor must not close it.
    listening_ = -1; // the server's now
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
        // Every pending connection is taken at each signal, since one signal may stand for
        // several.
        while (QLocalSocket* socket = server_->nextPendingConnection())
            welcome(socket);
    });
}

void StartHandOver::close()
{
    if (!server_)
        return;
    server_->close();
    // The server's sockets are its children and go with it, so the count of visitors starts again
    // from 0.
    server_.reset();
    visitors_ = 0;
    received_ = nullptr;
}

void StartHandOver::welcome(QLocalSocket* socket)
{
    const auto shut = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Past maximumVisitors, or from another user, a connection is aborted before anything of it is
    // read.
    if (visitors_ >= maximumVisitors || !sameUser(int(socket->socketDescriptor()))) {
        shut();
        return;
    }
    ++visitors_;
    // The count drops whenever the socket object is destroyed, whichever way its visit ended.
    QObject::connect(socket, &QObject::destroyed, server_.get(), [this] { --visitors_; });
    // The timer belongs to the socket: a visit ends after visitPatience whatever it has reached,
    // and the timer goes with the socket if that goes first.
    QTimer::singleShot(visitPatience, socket, shut);
    struct Visit {
        std::string bytes;
        std::optional<StartRequest> request;
    };
    // The bytes so far and the received request live with the visit, shared by the lambda across
    // readyRead calls.
    const auto visit = std::make_shared<Visit>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, visit, shut] {
        if (visit->request) {
            // Only the word to go on may follow.
            const QByteArray word = socket->readAll();
            // Anything but exactly that one byte in this read, such as more bytes after it,
            // refuses the request.
            if (word != QByteArray(1, goOnWord)) {
                shut();
                return;
            }
            // The request is taken out and the socket shut before received_ runs, so it is given
            // at most once.
            const StartRequest request = std::move(*visit->request);
            visit->request.reset();
            shut();
            if (received_)
                received_(request);
            return;
        }
        // Only what keeps the buffer within maximumBytes is read; the rest stays in the socket.
        const QByteArray bytes = socket->read(qint64(StartRequest::maximumBytes - visit->bytes.size()));
        visit->bytes.append(bytes.constData(), std::size_t(bytes.size()));
        StartRequest request;
        switch (StartRequest::read(visit->bytes, &request)) {
        case StartRequest::Read::incomplete:
            // A buffer full at maximumBytes with no whole request in it is refused.
            if (visit->bytes.size() >= StartRequest::maximumBytes)
                shut();
            return;
        case StartRequest::Read::refused:
            shut();
            return;
        case StartRequest::Read::complete:
            // Nothing may come before the answer.
            if (request.bytes().size() != visit->bytes.size()) {
                shut();
                return;
            }
            visit->request = std::move(request);
            // Until the go-on word comes the request is only held; should the start give up, the
            // timer shuts the socket and received_ never sees it.
            socket->write(QByteArray(1, receivedWord));
            socket->flush();
            return;
        }
    });
}

} // namespace velquine
