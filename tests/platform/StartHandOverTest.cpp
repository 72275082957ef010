#include "platform/StartHandOver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/WindowActivation.h"
#include "support/Patience.h"
#include "support/TempFiles.h"

using namespace velquine;
using velquine::testing::Folder;

namespace {

void processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < waitPatience)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

StartRequest gestureAt(std::uint32_t time)
{
    return StartRequest{.startupId = "launcher/velquine/7_TIME" + std::to_string(time), .userTime = time};
}

// A knock of another start, on a thread of its own, as the running program's event loop runs here.
std::future<std::unique_ptr<StartHandOver>> knockBeside(const std::string& door, std::vector<std::string> files,
                                                        std::chrono::milliseconds patience = std::chrono::milliseconds(waitPatience))
{
    return std::async(std::launch::async, [door, files = std::move(files), patience] {
        return std::make_unique<StartHandOver>(door, files, [] { return gestureAt(42); }, patience);
    });
}

// A raw connection to the door, or -1.
int connectRaw(const std::string& door)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    door.copy(address.sun_path, sizeof address.sun_path - 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Whether the door shuts the connection (a read ends) while the events run.
bool shutBy(int socket)
{
    timeval wait{0, 20000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    bool shut = false;
    processEventsUntil([&] {
        char byte = 0;
        shut = ::recv(socket, &byte, 1, 0) == 0;
        return shut;
    });
    return shut;
}

std::string number(std::uint32_t value)
{
    return {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff), char(value >> 24)};
}

} // namespace

// A request's bytes carry each path byte for byte, a name that is not UTF-8 text too; they are read back whole,
// and every prefix reads as incomplete. What breaks a bound, or is no absolute path, is refused as soon as it is
// announced.
TEST(StartRequest, IsReadBackByteForByteAndRefusedBeyondItsBounds)
{
    const StartRequest request{.paths = {"/home/u/caf\xE9.radovudo", "/tmp/a b/\xF0\x9F\x97\xBA.radovudo"},
                               .startupId = "host/velquine/12-0-host_TIME4000000000",
                               .userTime = 4000000000u};
    ASSERT_TRUE(request.fits());
    const std::string bytes = request.bytes();
    StartRequest read;
    ASSERT_EQ(StartRequest::read(bytes, &read), StartRequest::Read::complete);
    EXPECT_EQ(read, request);
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(StartRequest::read(bytes.substr(0, length), &read), StartRequest::Read::incomplete) << length;

    const std::string head = "VQS1" + number(0) + number(0);
    // Counts and lengths past the bounds, refused before their bytes come.
    EXPECT_EQ(StartRequest::read(head + number(StartRequest::maximumPaths + 1), &read), StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read("VQS1" + number(0) + number(StartRequest::maximumStartupIdBytes + 1), &read),
              StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read(head + number(1) + number(StartRequest::maximumPathBytes + 1), &read),
              StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read(head + number(1) + number(0), &read), StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read("GET /", &read), StartRequest::Read::refused);
    // A relative path, one with a NUL, an id that is not printable text.
    EXPECT_EQ(StartRequest::read(head + number(1) + number(3) + "a/b", &read), StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read(head + number(1) + number(3) + std::string("/a\0", 3), &read),
              StartRequest::Read::refused);
    EXPECT_EQ(StartRequest::read("VQS1" + number(0) + number(2) + "a\n" + number(0), &read), StartRequest::Read::refused);
    EXPECT_FALSE(StartRequest{.paths = std::vector<std::string>(StartRequest::maximumPaths + 1, "/a")}.fits());
    EXPECT_FALSE(StartRequest{.paths = {"/" + std::string(StartRequest::maximumPathBytes, 'a')}}.fits());

    EXPECT_EQ(StartRequest::timeOfStartupId("xfce4/velquine/1-2-host_TIME123456"), 123456u);
    EXPECT_EQ(StartRequest::timeOfStartupId("no-time"), 0u);
    EXPECT_EQ(StartRequest::timeOfStartupId("x_TIME99999999999"), 0u);
    EXPECT_EQ(StartRequest::timeOfStartupId("x_TIME12a"), 0u);
}

// The door is per user and display (the screens of one share it), in the runtime folder when only its user may
// enter it, else in a folder of the user's own in the temporary folder.
TEST(StartHandOver, TheDoorIsNamedAfterTheDisplayInAFolderOfTheUsersOwn)
{
    Folder runtime;
    ::chmod(runtime.path().c_str(), 0700);
    Folder temporary;
    const std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string savedTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    EXPECT_EQ(StartHandOver::socketPath(":0"), runtime / "velquine-display-%3A0");
    EXPECT_EQ(StartHandOver::socketPath(":0.1"), runtime / "velquine-display-%3A0");
    EXPECT_EQ(StartHandOver::socketPath("localhost:10.0"), runtime / "velquine-display-localhost%3A10");
    EXPECT_EQ(StartHandOver::socketPath(""), std::nullopt);
    EXPECT_EQ(StartHandOver::socketPath("nothing"), std::nullopt);
    // A runtime folder others may enter is not used.
    ::chmod(runtime.path().c_str(), 0755);
    const std::string own = temporary / ("velquine-" + std::to_string(::geteuid()));
    EXPECT_EQ(StartHandOver::socketPath(":1"), own + "/velquine-display-%3A1");
    struct stat status{};
    ASSERT_EQ(::lstat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (savedTemporary.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", savedTemporary.c_str(), 1);
}

// The first start takes the door, over a socket a killed program left there; a later one hands its files over,
// more than one request carries, and ends; one naming none hands over its time alone. Two starts at once never
// both take the door.
TEST(StartHandOver, ALaterStartHandsItsFilesToTheOneListening)
{
    Folder folder;
    const std::string door = folder / "door";
    {
        // Left by a killed program: a socket nobody listens on.
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        door.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    bool gestured = false;
    StartHandOver first(door, {"/maps/a.radovudo"}, [&] {
        gestured = true;
        return StartRequest{};
    });
    ASSERT_EQ(first.outcome(), StartHandOver::Outcome::listening);
    EXPECT_FALSE(gestured) << "the time is asked for only when there is a program to hand over to";
    EXPECT_EQ(first.files(), std::vector<std::string>{"/maps/a.radovudo"});
    std::vector<StartRequest> received;
    first.listen([&](const StartRequest& request) { received.push_back(request); });

    std::vector<std::string> many;
    for (std::size_t i = 0; i < StartRequest::maximumPaths + 3; ++i)
        many.push_back("/maps/m" + std::to_string(i) + "\xE9.radovudo");
    auto later = knockBeside(door, many);
    processEventsUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const std::unique_ptr<StartHandOver> handed = later.get();
    EXPECT_EQ(handed->outcome(), StartHandOver::Outcome::handedOver);
    EXPECT_TRUE(handed->files().empty());
    processEventsUntil([&] { return received.size() >= 2; });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].paths.size(), StartRequest::maximumPaths);
    std::vector<std::string> all = received[0].paths;
    all.insert(all.end(), received[1].paths.begin(), received[1].paths.end());
    EXPECT_EQ(all, many);
    EXPECT_EQ(received[1].userTime, 42u);
    EXPECT_EQ(received[1].startupId, "launcher/velquine/7_TIME42");

    auto bare = knockBeside(door, {});
    processEventsUntil([&] { return received.size() >= 3; });
    ASSERT_EQ(received.size(), 3u);
    EXPECT_TRUE(received[2].paths.empty());
    EXPECT_EQ(bare.get()->outcome(), StartHandOver::Outcome::handedOver);

    // Two at once at a new door: one takes it, and the other hands over to it once it listens.
    const std::string other = folder / "other";
    auto one = knockBeside(other, {"/one"});
    auto two = knockBeside(other, {"/two"});
    std::optional<std::unique_ptr<StartHandOver>> settled[2];
    std::vector<StartRequest> gotten;
    processEventsUntil([&] {
        for (int i = 0; i < 2; ++i) {
            auto& knock = i == 0 ? one : two;
            if (!settled[i] && knock.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                settled[i] = knock.get();
                (*settled[i])->listen([&](const StartRequest& request) { gotten.push_back(request); });
            }
        }
        return settled[0] && settled[1] && !gotten.empty();
    });
    ASSERT_TRUE(settled[0] && settled[1]);
    const int listening = int((*settled[0])->outcome() == StartHandOver::Outcome::listening)
        + int((*settled[1])->outcome() == StartHandOver::Outcome::listening);
    EXPECT_EQ(listening, 1);
    ASSERT_EQ(gotten.size(), 1u);
}

// A running program that does not answer (stopped, hung) keeps a later start waiting only for its patience: the
// start then runs on its own, with its files, and does not listen. Woken, the program leaves the request it was
// never told to go on with. Once the program has closed its door, a later start waits for it to be gone.
TEST(StartHandOver, AStartThatFindsNoAnswerRunsOnItsOwnAndLeavesNothingBehind)
{
    Folder folder;
    const std::string door = folder / "door";
    StartHandOver first(door, {}, [] { return StartRequest{}; });
    ASSERT_EQ(first.outcome(), StartHandOver::Outcome::listening);
    std::vector<StartRequest> received;
    first.listen([&](const StartRequest& request) { received.push_back(request); });

    // No events run here meanwhile: the program answers nothing.
    QElapsedTimer clock;
    clock.start();
    StartHandOver unanswered(door, {"/maps/b.radovudo"}, [] { return gestureAt(7); }, std::chrono::milliseconds(300));
    EXPECT_EQ(unanswered.outcome(), StartHandOver::Outcome::alone);
    EXPECT_LT(clock.elapsed(), 300 + 5000) << "the patience";
    EXPECT_EQ(unanswered.files(), std::vector<std::string>{"/maps/b.radovudo"});
    // The program wakes: the start after it is served, the one that gave up is not.
    auto awake = knockBeside(door, {"/maps/c.radovudo"});
    processEventsUntil([&] { return !received.empty(); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().paths, std::vector<std::string>{"/maps/c.radovudo"});
    EXPECT_EQ(awake.get()->outcome(), StartHandOver::Outcome::handedOver);

    first.close();
    clock.restart();
    StartHandOver afterTheEnd(door, {"/c"}, [] { return StartRequest{}; }, std::chrono::milliseconds(300));
    EXPECT_EQ(afterTheEnd.outcome(), StartHandOver::Outcome::alone);
    EXPECT_GE(clock.elapsed(), 300);
}

// What comes through the door is data: a request past its bounds is shut out as soon as it says so, so are bytes
// that go on past a request, and only so many visitors are served at once.
TEST(StartHandOver, TheDoorShutsOutWhatBreaksItsBounds)
{
    Folder folder;
    const std::string door = folder / "door";
    StartHandOver first(door, {}, [] { return StartRequest{}; });
    ASSERT_EQ(first.outcome(), StartHandOver::Outcome::listening);
    std::vector<StartRequest> received;
    first.listen([&](const StartRequest& request) { received.push_back(request); });

    const int counted = connectRaw(door);
    const std::string tooMany = "VQS1" + number(0) + number(0) + number(1u << 30);
    ASSERT_EQ(::send(counted, tooMany.data(), tooMany.size(), MSG_NOSIGNAL), ssize_t(tooMany.size()));
    EXPECT_TRUE(shutBy(counted));
    ::close(counted);

    // One path announced at its longest, its bytes never ending.
    const int endless = connectRaw(door);
    std::string head = "VQS1" + number(0) + number(0) + number(1) + number(StartRequest::maximumPathBytes) + "/";
    ::send(endless, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string more(StartRequest::maximumPathBytes + 10000, 'x');
    std::atomic<bool> sending = true;
    std::thread writer([&] {
        std::size_t sent = 0;
        while (sending && sent < more.size()) {
            const ssize_t written = ::send(endless, more.data() + sent, more.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                break;
            sent += std::size_t(written);
        }
    });
    EXPECT_TRUE(shutBy(endless));
    sending = false;
    ::shutdown(endless, SHUT_RDWR);
    writer.join();
    ::close(endless);

    std::vector<int> idle;
    for (int i = 0; i < StartHandOver::maximumVisitors; ++i)
        idle.push_back(connectRaw(door));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int oneTooMany = connectRaw(door);
    EXPECT_TRUE(shutBy(oneTooMany));
    ::close(oneTooMany);
    for (const int socket : idle)
        ::close(socket);
    EXPECT_TRUE(received.empty());
}

// Only a process of the same user is heard: a request from another user's process, however well made, is shut out.
TEST(StartHandOver, OnlyTheSameUsersStartsAreHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a process of another user";
    Folder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string door = folder / "door";
    StartHandOver first(door, {}, [] { return StartRequest{}; });
    ASSERT_EQ(first.outcome(), StartHandOver::Outcome::listening);
    ::chmod(door.c_str(), 0777);
    std::vector<StartRequest> received;
    first.listen([&](const StartRequest& request) { received.push_back(request); });
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int socket = connectRaw(door);
        if (socket < 0)
            ::_exit(4);
        const std::string bytes = StartRequest{.paths = {"/etc/passwd"}}.bytes();
        ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Shut out: the connection ends (reset, as the request was never read) without an answer.
        char byte = 0;
        if (::recv(socket, &byte, 1, 0) <= 0)
            ::_exit(0);
        ::send(socket, "G", 1, MSG_NOSIGNAL);
        ::_exit(5);
    }
    int status = -1;
    processEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(received.empty());
}

// The end of a launch is told in pieces of 20 bytes, the first holding the start of the message, the id quoted.
TEST(WindowActivation, TheEndOfALaunchIsToldInPiecesOfTwentyBytes)
{
    const std::vector<std::string> pieces = WindowActivation::startupEndPieces("a\"b\\c_TIME5");
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_EQ(piece.size(), 20u);
        joined += piece;
    }
    EXPECT_EQ(joined.substr(0, joined.find('\0')), "remove: ID=\"a\\\"b\\\\c_TIME5\"");
    EXPECT_EQ(pieces.size(), 2u);
}
