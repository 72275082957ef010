// The one door of long work that can run out of memory, the last net behind it, and the seams where Qt's code
// would meet memory running out: what is told, when, and what goes through.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/LongWork.h"
#include "platform/OutOfMemory.h"
#include "platform/RefusingBuffer.h"
#include "platform/RunLoop.h"
#include "platform/UserReason.h"
#include "support/AddressSpaceLimit.h"

using namespace velquine;
using velquine::testing::AddressSpaceLimit;

namespace {

// The reports shown while it lives.
struct ToldReports {
    std::vector<std::string> sentences;
    ToldReports()
    {
        OutOfMemory::setReporter([this](const std::string& sentence) { sentences.push_back(sentence); });
    }
    ~ToldReports() { OutOfMemory::setReporter(nullptr); }
};

} // namespace

TEST(OutOfMemory, TheDoorTellsTheWorksSentenceOnceTheWorkAndTheLongWorkUnderWayHaveEnded)
{
    ToldReports told;
    EXPECT_TRUE(OutOfMemory::guard(UserReason::noMemoryToExport, [] {}));
    {
        const LongWork::Busy busy("Exporting \u201cBig.pdf\u201d\u2026");
        EXPECT_FALSE(OutOfMemory::guard(UserReason::noMemoryToExport, [] { throw std::bad_alloc(); }));
        RunLoop::drain();
        EXPECT_TRUE(told.sentences.empty()) << "told while long work was under way";
    }
    RunLoop::drain();
    EXPECT_EQ(told.sentences, std::vector<std::string>{std::string(UserReason::noMemoryToExport)});

    // An inner door's sentence comes first; a thread the system could not make and a length past the library's are
    // memory running out too.
    told.sentences.clear();
    EXPECT_FALSE(OutOfMemory::guard(UserReason::noMemoryToExport,
                                    [] { throw OutOfMemory(UserReason::noMemoryToPrint); }));
    EXPECT_FALSE(OutOfMemory::guard(UserReason::noMemoryToSave, [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }));
    EXPECT_FALSE(OutOfMemory::guard(UserReason::noMemoryToSave, [] { throw std::length_error("vector::reserve"); }));
    RunLoop::drain();
    EXPECT_EQ(told.sentences,
              (std::vector<std::string>{std::string(UserReason::noMemoryToPrint), std::string(UserReason::noMemoryToSave),
                                        std::string(UserReason::noMemoryToSave)}));

    // Other failures go through the door as they were, and are not told as memory.
    told.sentences.clear();
    EXPECT_THROW(OutOfMemory::guard(UserReason::noMemoryToExport, [] { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    // The last net: what escaped an event handler is told in the general sentence, at most once in ten seconds.
    OutOfMemory::caughtEscaped("a paint", std::make_exception_ptr(std::bad_alloc()));
    OutOfMemory::caughtEscaped("a paint", std::make_exception_ptr(std::bad_alloc()));
    OutOfMemory::caughtEscaped("a paint", std::make_exception_ptr(std::runtime_error("no")));
    RunLoop::drain();
    EXPECT_EQ(told.sentences, std::vector<std::string>{std::string(UserReason::noMemoryToFinish)});
}

// Under a limit of the address space: room is asked for without being taken, and a buffer Qt's code writes into
// lets go of all it held once memory runs out, throwing nothing.
TEST(OutOfMemory, RoomIsAskedForAndABufferThatRanOutRefusesWhatFollows)
{
    if (!AddressSpaceLimit::applies)
        GTEST_SKIP() << "The sanitizers' allocators end the process at an address-space limit";
    const std::size_t room = std::size_t(96) << 20;
    const std::string part(std::size_t(1) << 20, 'x');
    RefusingBuffer buffer;
    {
        const AddressSpaceLimit limit(room);
        EXPECT_THROW(OutOfMemory::requireRoom(2 * room), OutOfMemory);
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_NO_THROW(OutOfMemory::requireRoom(room / 2)) << "the room asked for was kept";
        std::size_t written = 0;
        while (written < 2 * room && buffer.write(part.data(), qint64(part.size())) == qint64(part.size()))
            written += part.size();
        EXPECT_GT(written, 0u);
    }
    EXPECT_TRUE(buffer.ranOut());
    EXPECT_TRUE(buffer.bytes().empty());
    EXPECT_EQ(buffer.write(part.data(), 1), -1);
}
