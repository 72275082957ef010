#include "platform/OutOfMemory.h"

#include <chrono>
#include <cstdlib>

#include "platform/Heap.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"

namespace velquine {

namespace {

// The doors open on this thread, one inside another.
thread_local int openDoors = 0;

OutOfMemory::Reporter& installedReporter()
{
    static OutOfMemory::Reporter reporter;
    return reporter;
}

void tellNow(const std::string& sentence)
{
    try {
        if (installedReporter()) {
            installedReporter()(sentence);
            return;
        }
    } catch (const std::exception& failure) {
        systemLog(std::string("the report of memory running out failed: ") + failure.what());
    }
    systemLog(sentence);
}

// Tells the user once the code that ran the work has ended it (a session cancelled, the keys it held let go) and
// no other long work is under way.
void tell(const std::string& sentence)
{
    RunLoop::post([sentence] { LongWork::whenNotBusy([sentence] { tellNow(sentence); }); });
}

// The sentence an inner door gave the failure, else the one given.
std::string sentenceFor(const std::exception_ptr& failure, std::string_view given)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OutOfMemory& own) {
        if (own.told())
            return own.what();
    } catch (...) {
    }
    return std::string(given);
}

} // namespace

OutOfMemory::OutOfMemory(std::string_view sentence) : sentence_(std::make_shared<const std::string>(sentence)) {}

const char* OutOfMemory::what() const noexcept
{
    return sentence_ ? sentence_->c_str() : std::bad_alloc::what();
}

void OutOfMemory::requireRoom(std::size_t bytes)
{
    // Asked of the allocator, not touched: it costs neither time nor memory when there is room. Called through a
    // pointer the compiler cannot see through, which would otherwise drop an allocation nothing uses.
    static void* (*volatile allocate)(std::size_t) = &std::malloc;
    void* probe = allocate(bytes);
    if (!probe)
        throw OutOfMemory();
    std::free(probe);
}

bool OutOfMemory::guard(std::string_view sentence, const std::function<void()>& work)
{
    std::exception_ptr ranOut;
    {
        ++openDoors;
        struct Leave {
            ~Leave() { --openDoors; }
        } leave;
        try {
            work();
            return true;
        } catch (const std::exception& failure) {
            if (!UserReason::isOutOfMemory(failure))
                throw;
            ranOut = std::current_exception();
        }
    }
    // Out of the handler, the work's unwinding has let go of all it held: what the heap keeps of it goes back.
    releaseFreedMemory();
    const std::string told = sentenceFor(ranOut, sentence);
    VQ_LOG("guard(_:_:)", "memory ran out: " + told);
    tell(told);
    return false;
}

bool OutOfMemory::guarding()
{
    return openDoors > 0;
}

void OutOfMemory::caughtEscaped(std::string_view where, std::exception_ptr failure) noexcept
{
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& escaped) {
            if (!UserReason::isOutOfMemory(escaped)) {
                systemLog(std::string(where) + " failed: " + escaped.what());
                return;
            }
        } catch (...) {
            systemLog(std::string(where) + " failed with an unknown exception");
            return;
        }
        releaseFreedMemory();
        if (guarding()) {
            systemLog("memory ran out in " + std::string(where) + " during long work");
            return;
        }
        using Clock = std::chrono::steady_clock;
        static Clock::time_point lastTold;
        static bool toldBefore = false;
        const Clock::time_point now = Clock::now();
        if (toldBefore && now - lastTold < std::chrono::seconds(10))
            return;
        toldBefore = true;
        lastTold = now;
        tell(std::string(UserReason::noMemoryToFinish));
    } catch (...) {
        // Nothing is left to tell it with.
    }
}

void OutOfMemory::setReporter(Reporter reporter)
{
    installedReporter() = std::move(reporter);
}

} // namespace velquine
