#include "picture/PictureSandbox.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace velquine {

namespace {

// The kernel's Landlock interface, as its versions 1 to 6 define it; declared here so that older headers do.
#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

struct RulesetAttributes {
    std::uint64_t handledFileSystem;
    std::uint64_t handledNetwork; // version 4
    std::uint64_t scoped;         // version 6
};

struct PathBeneath {
    std::uint64_t allowed;
    std::int32_t parent;
} __attribute__((packed));

constexpr std::uint32_t createRulesetVersion = 1;
constexpr int rulePathBeneath = 1;
constexpr std::uint64_t readFile = 1 << 2;
constexpr std::uint64_t readDirectory = 1 << 3;

// Every file system right of the version: the thirteen of version 1, then refer (2), truncate (3), and ioctl on
// devices (5).
std::uint64_t fileSystemRights(int version)
{
    std::uint64_t rights = (std::uint64_t(1) << 13) - 1;
    if (version >= 2)
        rights |= std::uint64_t(1) << 13;
    if (version >= 3)
        rights |= std::uint64_t(1) << 14;
    if (version >= 5)
        rights |= std::uint64_t(1) << 15;
    return rights;
}


// The bound of each picture's processor time (limitProcessorTime), and the process's whole.
timer_t pictureTimer{};
bool timerMade = false;
int pictureSeconds = 3;
double lifeSeconds = 1e18;

// The process's mapped memory in kB, from its status; -1 when it cannot be read.
std::int64_t mappedKB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    std::int64_t kB = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %ld kB", &kB) == 1)
            break;
    std::fclose(status);
    return kB;
}

} // namespace

bool PictureSandbox::underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

int PictureSandbox::slowdown()
{
    return underSanitizer() ? 3 : 1;
}

int PictureSandbox::landlockVersion()
{
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
    return version > 0 ? int(version) : 0;
}

bool PictureSandbox::restrictTo(const std::vector<std::string>& readableFolders)
{
    // The leak checker reads the process's threads from /proc at its end, which the restriction forbids.
    const int version = PictureSandbox::underSanitizer() ? 0 : landlockVersion();
    if (version == 0)
        return false;
    RulesetAttributes attributes{fileSystemRights(version), version >= 4 ? 3u : 0u, version >= 6 ? 3u : 0u};
    const std::size_t size = version >= 6 ? 24 : version >= 4 ? 16 : 8;
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0)
        return false;
    for (const std::string& folder : readableFolders) {
        const int opened = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
        if (opened < 0)
            continue;
        PathBeneath rule{readFile | readDirectory, opened};
        ::syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0);
        ::close(opened);
    }
    const bool restricted = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return restricted;
}

std::vector<std::string> PictureSandbox::fontFolders()
{
    std::vector<std::string> folders;
    FcConfig* config = FcConfigGetCurrent();
    for (FcStrList* list : {FcConfigGetFontDirs(config), FcConfigGetCacheDirs(config)}) {
        if (!list)
            continue;
        while (FcChar8* folder = FcStrListNext(list))
            folders.emplace_back(reinterpret_cast<const char*>(folder));
        FcStrListDone(list);
    }
    return folders;
}

bool PictureSandbox::limitMemory(std::int64_t megabytesMore)
{
    if (PictureSandbox::underSanitizer())
        return false;
    const std::int64_t mapped = mappedKB();
    if (mapped < 0)
        return false;
    const rlim_t bytes = rlim_t(mapped) * 1024 + rlim_t(megabytesMore) * 1024 * 1024;
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

double PictureSandbox::processorSecondsUsed()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool PictureSandbox::limitProcessorTime(int seconds)
{
    pictureSeconds = seconds * slowdown();
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timerMade = ::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &pictureTimer) == 0;
    // RLIMIT_CPU counts whole seconds of the process's life, and its hard limit cannot be raised again: the
    // timer bounds each picture, the limit what a reader that ignores the timer's signal may take at most.
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    rlim_t most = rlim_t(std::ceil(processorSecondsUsed())) + 2 * rlim_t(pictureSeconds) + 1;
    if (limit.rlim_max != RLIM_INFINITY && most > limit.rlim_max)
        most = limit.rlim_max;
    lifeSeconds = double(most);
    limit.rlim_cur = most;
    limit.rlim_max = most;
    return ::setrlimit(RLIMIT_CPU, &limit) == 0 && timerMade;
}

void PictureSandbox::startPicture()
{
    itimerspec bound{};
    bound.it_value.tv_sec = pictureSeconds;
    if (timerMade)
        ::timer_settime(pictureTimer, 0, &bound, nullptr);
}

void PictureSandbox::endPicture()
{
    const itimerspec none{};
    if (timerMade)
        ::timer_settime(pictureTimer, 0, &none, nullptr);
}

bool PictureSandbox::roomForAnotherPicture()
{
    // A little to spare, for the reply that follows the picture.
    return processorSecondsUsed() + pictureSeconds + 0.5 < lifeSeconds;
}

bool PictureSandbox::limitWrites()
{
    // The sanitizers write their reports to the editor's standard error, whatever it is.
    if (PictureSandbox::underSanitizer())
        return false;
    // A write past the limit fails rather than ending the process: a reader writes to no file but its standard
    // error (when that is one), where a failed write loses a message and no picture.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
}

void PictureSandbox::endQuietly()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    std::signal(SIGXCPU, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGXCPU);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
}

} // namespace velquine
