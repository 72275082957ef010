// The reader's process: started with its bounds and an empty environment, talked to through a socket, and ended.

#include "platform/PictureReaderProcess.h"

#include "picture/PictureReader.h"
#include "picture/PictureSandbox.h"
#include "platform/Log.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velquine::reading {

namespace {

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

} // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::spawn(const PictureReading::Limits& limits)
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

ReaderProcess::~ReaderProcess()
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

int ReaderProcess::end()
{
    if (!exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        exited_ = true;
        errors_.take(); // its last words, before its end is told
    }
    return status_;
}

int ReaderProcess::ended()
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

} // namespace velquine::reading
