// The picture reader's program (PictureReader): it decodes the pictures the editor hands it, bounded by the
// operating system in time and memory, and links the picture library alone.
//
// Its filter of system calls is built here with libseccomp, which the editor does not link.
//
// Its allocator is glibc's, reached through the names glibc exports for it; the functions here only note when
// an allocation fails, so that a picture whose decoding ran out of memory at the reader's bound (RLIMIT_AS) is
// told apart from bytes that are no picture. The sanitizers bring allocators of their own and no such bound.

#include "picture/PictureReader.h"

#include <seccomp.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <initializer_list>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::atomic<bool> failed{false};

bool allocationFailed()
{
    return failed.exchange(false, std::memory_order_relaxed);
}

// Lets the process make, from now on, the system calls reading a picture needs and no other: the kernel ends it
// (SIGSYS) at any other. It reads and writes the descriptors it has, opens files to read (Landlock says which)
// and states them by descriptor, maps memory, waits on futexes, starts threads (not processes) and names them,
// reads the clock, its own usage and the memory the system has (the C library's sort asks), arms its processor
// timer, signals itself (abort), and exits. Every thread is filtered.
bool filterCalls()
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        return false;
    bool built = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0
        && seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> conditions = {}) {
        built = built
            && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, unsigned(conditions.size()), conditions.begin())
                == 0;
    };
    for (const int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev),
                           SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(getdents64),
                           SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                           SCMP_SYS(madvise), SCMP_SYS(brk), SCMP_SYS(futex), SCMP_SYS(set_robust_list),
                           SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
                           SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                           SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(getrusage),
                           SCMP_SYS(timer_settime), SCMP_SYS(getrandom), SCMP_SYS(rt_sigaction),
                           SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                           SCMP_SYS(restart_syscall), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(exit),
                           SCMP_SYS(exit_group), SCMP_SYS(eventfd2), SCMP_SYS(sysinfo)})
        allow(call);
    allow(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)}); // a thread's name
    // Files opened only to read, and stated only by descriptor. A path opened without reading it (O_PATH) is
    // refused with the writing flags: Landlock does not bound it, and its descriptor states any file.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_PATH;
    allow(SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)});
    allow(SCMP_SYS(newfstatat), {SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
    allow(SCMP_SYS(statx), {SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
    allow(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_LE, F_SETFL)}); // F_DUPFD to F_SETFL
    // Threads, but no process: clone3's arguments lie in memory the filter cannot see, so the C library is told
    // it has none and falls back on clone.
    allow(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Whether a descriptor is a terminal (the C library and others ask of standard error): none is.
    built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
    // abort() ends the process by a signal to itself.
    allow(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid()))});
    built = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return built;
}

} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

static void* noted(void* pointer, std::size_t size)
{
    if (!pointer && size > 0)
        failed.store(true, std::memory_order_relaxed);
    return pointer;
}

void* malloc(std::size_t size)
{
    return noted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return noted(__libc_calloc(count, size), count * size);
}

void* realloc(void* pointer, std::size_t size)
{
    return noted(__libc_realloc(pointer, size), size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* allocated = noted(__libc_memalign(alignment, size), size);
    if (!allocated && size > 0)
        return 12; // ENOMEM
    *pointer = allocated;
    return 0;
}

} // extern "C"

#endif

int main(int argc, char** argv)
{
    return velquine::PictureReader::run(argc, argv, allocationFailed, filterCalls);
}
