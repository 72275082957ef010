#pragma once

// Lets this process map no more than `room` bytes beyond what it has mapped now, while it lives: a test of a bound
// then fails at once when the bound is gone (the allocation past the room fails, and the program ends) instead of
// taking the machine's memory. The sanitizers' allocators reserve far more address space than they use and end
// the process at such a limit, so under them it is not applied.

#include <cstdint>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace velquine::testing {

class AddressSpaceLimit {
public:
    // Whether a limit of the address space is applied in this build, to this process or to a program it starts
    // (built alike): not under the sanitizers.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool applies = false;
#else
    static constexpr bool applies = true;
#endif

    explicit AddressSpaceLimit(std::uint64_t room)
    {
        if (!applies)
            return;
        ::getrlimit(RLIMIT_AS, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = mappedBytes() + room;
        if (previous_.rlim_max != RLIM_INFINITY && limit.rlim_cur > previous_.rlim_max)
            limit.rlim_cur = previous_.rlim_max;
        applied_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (applied_)
            ::setrlimit(RLIMIT_AS, &previous_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // The address space this process (or the one of that id) has mapped now, in bytes.
    static std::uint64_t mappedBytes(const std::string& process = "self")
    {
        std::ifstream status("/proc/" + process + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmSize:"))
                return std::stoull(line.substr(7)) * 1024;
        return 0;
    }

private:
    rlimit previous_{};
    bool applied_ = false;
};

} // namespace velquine::testing
