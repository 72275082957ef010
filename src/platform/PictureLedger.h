#pragma once

// The budget's ledger of a reading whose pictures take their pixels from one budget. A part of PictureReading,
// used by nothing else.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "picture/PictureDecoding.h"
#include "platform/PictureReading.h"

namespace velquine::reading {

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

} // namespace velquine::reading
