// The picture reader's sandbox, asked of the real reader: started by the editor with nothing of its environment
// or descriptors and under a filter of system calls, it is ended at any call beyond reading a picture, opens no
// file but the fonts, and takes no more processor time than its bound. Sanitizer builds go without the filter
// and Landlock.

#include "platform/PictureReading.h"

#include "picture/PictureReader.h"
#include "picture/PictureSandbox.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "picture/CraftedPictures.h"
#include "support/TempFiles.h"

extern char** environ;

using namespace velquine;
using namespace velquine::testing;

namespace {

const bool sandboxed = !PictureSandbox::underSanitizer();

std::shared_ptr<const Bytes> smallPng()
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray png = encoded(picture, "PNG");
    return std::make_shared<const Bytes>(png.begin(), png.end());
}

double seconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childrenSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage);
}

struct Ended {
    int status = 0;
    std::string said;
    double processorSeconds = 0;
    bool by(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// The reader asked to make one call once set up as for pictures (PictureReader::tryOption), in an empty
// environment, and waited for at most half a minute; its standard error the descriptor given, else this
// program's.
Ended tryInReader(const std::string& call, int processorSeconds = 3, int errorOutput = -1)
{
    const std::string reader = PictureReading::readerPath(), bound = std::to_string(processorSeconds);
    const char* arguments[] = {reader.c_str(), PictureReader::tryOption, call.c_str(),
                               PictureReader::processorOption, bound.c_str(), nullptr};
    std::vector<char*> environment;
    for (char** variable = environ; !sandboxed && *variable; ++variable)
        if (std::strstr(*variable, "SAN_OPTIONS="))
            environment.push_back(*variable);
    environment.push_back(nullptr);
    int output[2];
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (errorOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorOutput, STDERR_FILENO);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, reader.c_str(), &actions, nullptr, const_cast<char**>(arguments),
                            environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    Ended ended;
    char chunk[256];
    pollfd watched{output[0], POLLIN, 0};
    for (ssize_t got = 1, waits = 0; got > 0 && waits < 300; ++waits)
        if (::poll(&watched, 1, 100) > 0 && (got = ::read(output[0], chunk, sizeof chunk)) > 0)
            ended.said.append(chunk, std::size_t(got));
    ::close(output[0]);
    ::kill(pid, SIGKILL); // one still running
    rusage usage{};
    ::wait4(pid, &ended.status, 0, &usage);
    ended.processorSeconds = seconds(usage);
    return ended;
}

} // namespace

// While a reader the editor started waits for its next picture, it has no environment (no display, no bus
// address), none of the editor's descriptors, not its working folder, and a filter of system calls.
TEST(PictureSandbox, AReaderTheEditorStartsIsGivenNothingOfTheEditorsAndIsFiltered)
{
    qputenv("DISPLAY", ":77");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    int kept[2];
    ASSERT_EQ(::pipe(kept), 0); // left open across an exec
    const std::string keptName = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(kept[0]));
    int readers = 0;
    std::string environment, filter, errorOutput, fileSizeLimit, workingFolder;
    std::vector<std::string> descriptors;
    PictureReading::read({smallPng(), smallPng()}, {}, nullptr, [&](std::size_t index, PictureRead read) {
        EXPECT_TRUE(read.image);
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = std::atoi(entry.path().filename().c_str()) > 0 && index == 0
                ? fileBytes(entry.path() / "stat") : std::string();
            const std::size_t name = stat.find("(velquine-pictur) ");
            if (name == std::string::npos || std::atoi(stat.c_str() + name + 20) != ::getpid())
                continue;
            ++readers;
            environment = fileBytes(entry.path() / "environ");
            const std::string status = fileBytes(entry.path() / "status");
            filter = status.substr(status.find("Seccomp:"), 10);
            // "Max file size  <soft>  <hard>  bytes"
            const std::string limits = fileBytes(entry.path() / "limits");
            std::istringstream line(limits.substr(limits.find("Max file size") + 13));
            std::string soft, hard;
            line >> soft >> hard;
            fileSizeLimit = soft + ' ' + hard;
            errorOutput = std::filesystem::read_symlink(entry.path() / "fd" / "2").string();
            workingFolder = std::filesystem::read_symlink(entry.path() / "cwd").string();
            std::error_code error;
            for (const auto& descriptor : std::filesystem::directory_iterator(entry.path() / "fd", error))
                descriptors.push_back(std::filesystem::read_symlink(descriptor.path(), error).string());
        }
    });
    ::close(kept[0]);
    ::close(kept[1]);
    qunsetenv("DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(readers, 1);
    EXPECT_EQ(environment.find("DISPLAY="), std::string::npos);
    EXPECT_EQ(environment.find("DBUS_SESSION_BUS_ADDRESS="), std::string::npos);
    EXPECT_TRUE(environment.empty() || !sandboxed) << environment;
    EXPECT_EQ(filter, sandboxed ? "Seccomp:\t2" : "Seccomp:\t0");
    EXPECT_FALSE(descriptors.empty());
    EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), keptName), 0);
    EXPECT_EQ(workingFolder, "/") << "not the editor's " << std::filesystem::current_path();
    // Its standard error is a pipe of its own, not the editor's (PictureReaderErrors); it may write no byte to a file.
    if (sandboxed) {
        EXPECT_EQ(errorOutput.rfind("pipe:", 0), 0u) << errorOutput;
        EXPECT_NE(errorOutput, std::filesystem::read_symlink("/proc/self/fd/2").string());
        EXPECT_EQ(fileSizeLimit, "0 0");
    }
}

// Set up as for pictures, the reader is ended at its first call beyond reading one: a socket, a new process or
// program, tracing, another process's memory, a path stated, opened to write or opened as a path alone (O_PATH,
// which Landlock does not bound and whose descriptor states the file), openat2. It may open the fonts to read,
// and (where the kernel offers Landlock) nothing else.
TEST(PictureSandbox, TheReaderMayMakeNoCallBeyondReadingAPicture)
{
    Folder folder;
    writeBytes(folder / "secret", "not for pictures");
    for (const std::string& call : {std::string("unix-socket"), std::string("udp-socket"), std::string("fork"),
                                    std::string("execve=/bin/true"), std::string("ptrace"), std::string("process-vm"),
                                    std::string("stat=/"), "write=" + folder / "written", "path=" + folder / "secret",
                                    std::string("path=/"), "openat2=" + folder / "secret"})
        EXPECT_EQ(tryInReader(call).by(SIGSYS), sandboxed) << call;
    EXPECT_FALSE(std::filesystem::exists(folder / "written") && sandboxed);

    std::vector<std::string> fonts = PictureSandbox::fontFolders();
    std::erase_if(fonts, [](const std::string& font) { return !std::filesystem::is_directory(font); });
    ASSERT_FALSE(fonts.empty());
    const Ended font = tryInReader("read=" + fonts.front());
    EXPECT_EQ(font.said.rfind("returned -", 0), std::string::npos) << font.said;
    const Ended secret = tryInReader("read=" + folder / "secret");
    EXPECT_EQ(secret.said.rfind("returned", 0), 0u);
    if (sandboxed && PictureSandbox::landlockVersion() > 0) {
        EXPECT_EQ(secret.said, "returned -1 errno 13\n");
    }
}

// A reader writes no byte to a file, were it handed one as its standard error: the write fails (the file size
// limit is nothing), and the reader goes on (the limit's signal does not end it).
TEST(PictureSandbox, TheReaderWritesNothingToAFile)
{
    if (!sandboxed)
        GTEST_SKIP() << "The sanitizers write their reports to the reader's standard error, a file or not";
    Folder folder;
    const std::string log = folder / "log";
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const Ended written = tryInReader("error-output=1000000", 3, file);
    ::close(file);
    EXPECT_TRUE(WIFEXITED(written.status) && WEXITSTATUS(written.status) == 0) << written.status;
    EXPECT_EQ(written.said, "returned -1 errno " + std::to_string(EFBIG) + "\n");
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
}

namespace {

// The processor time the reader this process started has taken so far, read from /proc; -1 when there is none.
double readerSecondsSoFar()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = std::atoi(entry.path().filename().c_str()) > 0 ? fileBytes(entry.path() / "stat")
                                                                               : std::string();
        const std::size_t name = stat.find("(velquine-pictur) ");
        if (name == std::string::npos || std::atoi(stat.c_str() + name + 20) != ::getpid())
            continue;
        // After the name: the state, ten numbers, and the times in user and system mode, in clock ticks.
        std::istringstream fields(stat.substr(name + 18));
        std::string field;
        for (int skipped = 0; skipped < 11; ++skipped)
            fields >> field;
        double user = 0, system = 0;
        fields >> user >> system;
        return (user + system) / double(::sysconf(_SC_CLK_TCK));
    }
    return -1;
}

} // namespace

// A picture is ended at its bound of its own processor time, not at the next whole second of the reader's; a
// reader that ignores the bound's signal is still ended soon after. What a reader takes before its picture is
// read from that reader: its start-up takes more processor time on a busy machine than on an idle one, and
// varies from one reader to the next.
TEST(PictureSandbox, APictureIsEndedAtItsOwnBoundOfProcessorTime)
{
    const double slowdown = PictureSandbox::slowdown();
    PictureReading::Limits limits;
    limits.processorSeconds = 1;
    // One reader reads both pictures; as the first is answered, it waits for the second.
    const QByteArray zigzag = zigzagSvg(1000);
    double before = -1;
    std::string refusal;
    const double children = childrenSeconds();
    PictureReading::read({smallPng(), std::make_shared<const Bytes>(zigzag.begin(), zigzag.end())}, limits, nullptr,
                         [&](std::size_t index, PictureRead read) {
                             if (index == 0)
                                 before = readerSecondsSoFar();
                             else
                                 refusal = read.refusal;
                         });
    ASSERT_GE(before, 0) << "no reader answered the first picture";
    EXPECT_EQ(refusal, PictureReader::tookTooLong(1));
    const double picture = childrenSeconds() - children - before;
    EXPECT_GT(picture, 0.9 * slowdown) << "after " << before << " s";
    EXPECT_LT(picture, 1.4 * slowdown) << "after " << before << " s";

    const Ended spinning = tryInReader("spin", 1);
    EXPECT_TRUE(spinning.by(SIGKILL)) << spinning.status;
    // It says how long it took before it spins.
    ASSERT_EQ(spinning.said.rfind("spinning after ", 0), 0u) << spinning.said;
    const double setUp = std::atof(spinning.said.c_str() + std::strlen("spinning after "));
    EXPECT_LT(spinning.processorSeconds, std::ceil(setUp) + 3 * slowdown + 1) << "set up in " << setUp << " s";
}

// A reader that says it runs without part of its sandbox is logged once, however many say so; one that says it
// has no time left for another picture is let go, and the next picture gets a new one. One the kernel ends at
// a call its filter refuses is refused with a sentence of its own.
TEST(PictureSandbox, AnUnsandboxedReaderIsLoggedOnceASpentOneReplacedAndAFilteredOneNamed)
{
    Folder folder;
    const std::string script = folder / "reader";
    // An answer of no picture, flagged: no Landlock, no filter, the last it gives.
    writeBytes(script, "#!/bin/sh\nhead -c 20 >/dev/null\nprintf '\\112\\0\\0\\0\\0\\0\\0\\0\\2'\n"
                       "head -c 40 /dev/zero\nprintf '\\7'\nhead -c 32 /dev/zero\nsleep 20\n");
    ::chmod(script.c_str(), 0700);
    PictureReading::setReaderPath(script);
    LogCapture log;
    int answered = 0;
    PictureReading::Limits limits;
    limits.stall = std::chrono::seconds(10);
    PictureReading::read({smallPng(), smallPng(), smallPng()}, limits, nullptr,
                         [&](std::size_t, PictureRead read) { answered += read.answered && read.refusal.empty(); });
    writeBytes(script, "#!/bin/sh\nhead -c 20 >/dev/null\nkill -SYS $$\n");
    std::string refusal;
    PictureReading::read({smallPng()}, limits, nullptr, [&](std::size_t, PictureRead read) { refusal = read.refusal; });
    PictureReading::setReaderPath({});
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(refusal, PictureReading::forbidden());
    const std::vector<std::string> lines = log.lines();
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("runs without Landlock") != std::string::npos;
    });
    EXPECT_LE(told, 1);
    if (sandboxed && PictureSandbox::landlockVersion() > 0) {
        EXPECT_EQ(told, 1) << "said by the first reader";
    }
}
