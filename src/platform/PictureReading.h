#pragma once

// The editor's side of the picture reader: every picture that comes from outside the program (a map's node
// pictures, a file chosen or dropped, a paste) is decoded in the reader's process (PictureReader), never here.
//
// A reading hands the reader one picture at a time and waits for its answer: the fitted pixels, or the reason it
// refused them. The operating system ends the reader when a picture takes more processor time than its bound and
// refuses it memory past its own; a reader that crashes ends alone. Each such end refuses that picture with a
// sentence for the user, and the next picture gets a new reader. One reader serves all the pictures of one
// reading (or of its share, where a reading shares them among a few readers side by side), so its start is paid
// once; a reading of no pictures starts none.
//
// Nothing here waits for ever, and nothing refuses a picture for the time the machine takes to give the reader
// the processor: a reader at work is waited for however slowly it goes (its bound of processor time ends one that
// works too long), and one that makes no progress at all, its processor time not growing for a while (stopped, or
// stuck on what never comes), is ended and its picture refused. A reading stops at once (within a twentieth of a
// second) when it is cancelled or when stopAll() is called (the program ends).

#include <QSize>
#include <QSizeF>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "picture/PictureDecoding.h"
#include "platform/Base64.h"
#include "platform/Image.h"
#include "platform/PictureFile.h"

namespace velquine {

// What reading one picture came to.
struct PictureRead {
    std::optional<Image> image;   // in the form a node keeps it: fitted into the reading's box
    std::string refusal;          // why there is none, for the user; empty for bytes that are no picture
    QSize stated;                 // the size the picture states; invalid when none
    bool answered = false;        // false when the reading stopped before this picture was read
    double processorSeconds = 0;  // what it took the reader: processor time, and peak memory gained
    std::int64_t grownKB = 0;
};

class PictureReading {
public:
    struct Limits {
        int processorSeconds = 3;
        int memoryMegabytes = 400;
        // How long a reader may go without processor time while a picture is read before it is ended, the picture
        // refused (stalled()). Time the reader spends at work, however long on a busy machine, never counts.
        std::chrono::milliseconds stall{10000};
        // The box the pictures are fitted into, in points.
        QSizeF box{Image::readBox, Image::readBox};
        // How many readers a reading on a thread of its own (start) shares its pictures among, at most.
        int readers = 1;
    };
    using Arrived = std::function<void(std::size_t index, PictureRead read)>;

    // Reads the pictures in order on the calling thread, handing each answer to `arrived` as it comes, until all
    // are read or the reading stops (shouldStop is asked between waits; stopAll() stops it too). Pictures shown
    // take their pixels from the budget when one is given; a picture refused takes none. The pictures not read
    // when it stops are not handed on.
    static void read(const std::vector<std::shared_ptr<const Bytes>>& pictures, const Limits& limits,
                     PictureBudget* budget, const Arrived& arrived, const std::function<bool()>& shouldStop = {});
    // One picture, read at once on the calling thread; on a long work's worker its cancel stops the reading.
    static PictureRead readOne(const Bytes& picture, PictureBudget* budget = nullptr);
    // The pictures, each answer in its place; on the main thread the user waits (LongWork, titled what) with a way
    // to cancel, and to quit (LongWork::quitCommand) once the wait has ended; both leave the pictures not read by
    // then unanswered. The loop runs meanwhile: a termination signal taken up there stops the reading (stopAll).
    static std::vector<PictureRead> readWaiting(const std::vector<std::shared_ptr<const Bytes>>& pictures,
                                                const std::string& what);
    // What reading one file of readFilesWaiting came to, handed on from the worker: the picture read (refused with
    // the reason when the file was not read, PictureFile), and the file's bytes (empty when none were read). The
    // files after it are read only when it returns true.
    using FileArrived = std::function<bool(std::size_t index, PictureRead read, const Bytes& bytes)>;
    // Reads the files at the paths in order, each through PictureFile::read and then the reader, all in one wait
    // as readWaiting's: one cancel, a quit or stopAll ends the whole of it. Together they are read to at most
    // `together` bytes; a file past that is refused. False when the wait was cancelled or stopped before every
    // file was handed on.
    static bool readFilesWaiting(const std::vector<std::string>& paths, const std::string& what,
                                 const FileArrived& arrived, std::int64_t together = PictureFile::togetherLargest);

    // The same on threads of their own, one for each reader (Limits::readers), the answers handed on there. The
    // pictures share one budget of PictureBudget::mapPixels, charged in their order: the pictures it refuses are
    // the same whichever reader is quicker.
    static std::shared_ptr<PictureReading> start(std::vector<std::shared_ptr<const Bytes>> pictures, Limits limits,
                                                 Arrived arrived);
    ~PictureReading();
    PictureReading(const PictureReading&) = delete;
    PictureReading& operator=(const PictureReading&) = delete;
    // Stops the reading at once: its reader is ended and no more answers come.
    void cancel();
    // Waits until every answer has come or the reading stopped (true), or the time has passed (false).
    bool waitUntilDone(std::chrono::milliseconds most);
    bool done() const;

    // Stops every reading under way: the program ends. Readings started afterwards read.
    static void stopAll();
    // The reader's program: the one VELQUINE_PICTURE_READER names, else the one beside this program, or where it
    // is installed. Never the build folder's: test programs are told where that is.
    static std::string readerPath();
    // A reader program to use instead (a test's); empty for the usual one.
    static void setReaderPath(std::string path);

    // Why the picture read is not shown, for the user: the reader's refusal, or that the bytes are no picture.
    // Empty for a picture read, and for one the reading stopped before (nothing to tell).
    static std::string reasonNotShown(const PictureRead& read);
    static constexpr std::string_view notAPicture = "It is not a picture Velquine can read.";

    // The sentences of ends that are not the reader's own refusals.
    static std::string crashed();
    static std::string forbidden(); // a system call the reader's filter refuses
    static std::string notStarted();
    // a reader that made no progress for the limit's time (Limits::stall)
    static std::string stalled(std::chrono::milliseconds limit);

private:
    // What the reading's thread shares with its owner, which may let go of it first.
    struct State {
        std::atomic<bool> cancelled{false};
        int running = 0; // the threads still reading
        std::mutex mutex;
        std::condition_variable finished;
    };
    PictureReading() = default;

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::thread> threads_;
};

} // namespace velquine
