#pragma once

// Drawing recorded in parts. A painter on PictureParts records what it draws as a QPicture would; cut()
// closes the part recorded so far, hands it over as a picture of its own and goes on recording into a new one
// that starts with the painter's state as it is. Played one after the other onto one painter, the parts draw
// what a single picture would have drawn, so each can be played (say, on a worker into a PDF page) while the
// next is recorded.
//
// The device has a picture's resolution and paint engine type; a cut is made only while the painter clips
// nothing (the clip is not carried over) and after something was recorded.
//
// Memory running out while recording or playing never throws through Qt's painters: the recording stops (ranOut)
// and the code that cuts it throws; the player drops the parts still to come and ends its device first.

#include <QPaintDevice>
#include <QPicture>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QPainter;

namespace velquine {

class PictureParts : public QPaintDevice {
public:
    // size: what the device reports as its width and height; finished: given each part, in order, on the
    // thread that cuts or ends the painter.
    PictureParts(QSize size, std::function<void(QPicture part)> finished);
    ~PictureParts() override;
    PictureParts(const PictureParts&) = delete;
    PictureParts& operator=(const PictureParts&) = delete;

    // Hands the part recorded since the last cut over. Nothing while no painter is active, nothing was drawn
    // or the painter clips.
    void cut();
    // Whether memory ran out recording: nothing was recorded since, and the part under way is dropped.
    bool ranOut() const;
    // Drops what is recorded from now on, the part under way too (a drawing that failed).
    void discard();

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    QSize size_;
};

// The parts of a drawing on their way from the thread that records them to the one that plays them.
class PictureQueue {
public:
    void push(QPicture part);
    // No part comes after this.
    void close();
    // The next part, waited for; none once the queue is closed and empty, or has failed.
    std::optional<QPicture> pop();
    // The player takes no more (memory ran out playing, or its device would not begin): the parts waiting are let
    // go of, and those to come dropped.
    void fail();
    bool failed() const;
    // Returns once the recorder has closed the queue.
    void waitUntilClosed();

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<QPicture> parts_;
    bool closed_ = false;
    bool failed_ = false;
};

// Records what record draws here, with a painter on PictureParts of the given size cut wherever it calls cut,
// while play takes the parts from the queue as they come, on a worker (without an application to run one, once
// all is recorded). Returns once play has ended, and rethrows what record, or else play, threw. A cut throws
// OutOfMemory once the recording or the player ran out of memory.
void recordWhilePlaying(QSize size, const std::function<void(QPainter&, const std::function<void()>& cut)>& record,
                        const std::function<void(PictureQueue&)>& play);

// Begins a painter on the device, lets setUp prepare it, plays each part the queue brings into it, one unit of the
// recording to a unit of the device (a picture plays scaled from its own resolution to the device's), and ends it.
// False when the painter could not begin (the queue then fails). When playing or ending throws (memory ran out in
// the device), the parts to come are dropped, the device is ended once the recorder has closed the queue, and the
// failure is thrown; a device that could not end is OutOfMemory.
bool playInto(QPaintDevice& device, PictureQueue& parts, const std::function<void(QPainter&)>& setUp);

} // namespace velquine
