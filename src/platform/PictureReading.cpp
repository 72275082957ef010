#include "platform/PictureReading.h"

#include "picture/PictureMessages.h"
#include "picture/PictureReader.h"
#include "picture/PictureSandbox.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/PictureFile.h"
#include "platform/PictureLedger.h"
#include "platform/PictureReaderProcess.h"
#include "platform/PictureReaderWait.h"
#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace velquine {

namespace {

std::atomic<std::uint64_t> stopGeneration{0};
std::mutex readerPathMutex;
std::string chosenReaderPath;

using reading::Exchange;
using reading::exchange;
using reading::PictureLedger;
using reading::ReaderProcess;
using reading::ReaderProgress;
using reading::reasonOfEnd;

// The first reply of a reader that could not apply part of its sandbox is logged, once for the program.
void noteSandbox(const PictureReply& reply)
{
    static std::atomic<bool> told{false};
    if (reply.unenforced == 0 || told.exchange(true))
        return;
    std::string missing;
    if (reply.unenforced & PictureReply::noLandlock)
        missing = "Landlock (it may read any file its user may)";
    if (reply.unenforced & PictureReply::noCallFilter)
        missing += std::string(missing.empty() ? "" : " and without ")
            + "its filter of system calls (it may open sockets, start processes and state any path)";
    VQ_LOG("PictureReading", "the picture reader runs without " + missing
               + (PictureSandbox::underSanitizer() ? ", in a sanitizer build" : ", which the kernel does not offer"));
}

// What the reader's answer says of the picture.
PictureRead readOf(const PictureReply& reply, const PictureReading::Limits& limits)
{
    PictureRead read;
    read.answered = true;
    read.stated = reply.stated;
    read.processorSeconds = reply.processorSeconds;
    read.grownKB = reply.grownKB;
    switch (reply.outcome) {
    case PictureReply::Outcome::picture:
        read.image = Image(reply.bitmap, Size{reply.points.width(), reply.points.height()});
        break;
    case PictureReply::Outcome::refused:
        read.refusal = reply.refusal;
        break;
    case PictureReply::Outcome::outOfMemory:
        // The reader says its own bound, which may not be the one asked for.
        read.refusal = reply.refusal.empty() ? PictureReader::neededTooMuch(limits.memoryMegabytes) : reply.refusal;
        break;
    case PictureReply::Outcome::none:
        break;
    }
    return read;
}

PictureRead refused(std::string reason)
{
    PictureRead read;
    read.answered = true;
    read.refusal = std::move(reason);
    return read;
}

// The request as sent; none when there is no memory for it.
std::optional<QByteArray> framed(const PictureRequest& request)
{
    try {
        return PictureMessages::frame(request);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Reads the pictures at the places (in order) on the calling thread: PictureReading::read for a share of a
// reading's pictures, the answers handed on with their places and charged to the ledger when there is one.
void readInOrder(const std::vector<std::shared_ptr<const Bytes>>& pictures, const std::vector<std::size_t>& places,
                 const PictureReading::Limits& limits, PictureLedger* ledger, const PictureReading::Arrived& arrived,
                 const std::function<bool()>& shouldStop)
{
    const std::uint64_t generation = stopGeneration.load();
    const auto stop = [&] { return stopGeneration.load() != generation || (shouldStop && shouldStop()); };
    // False when the reading stopped before the answer's turn came.
    const auto handOn = [&](std::size_t place, PictureRead read, std::int64_t taken) {
        if (ledger && !ledger->settle(place, read, taken, stop))
            return false;
        arrived(place, std::move(read));
        return true;
    };
    std::unique_ptr<ReaderProcess> reader;
    QByteArray body;
    for (const std::size_t place : places) {
        if (stop())
            return;
        const Bytes& bytes = *pictures[place];
        // The reader holds the bytes twice before it decodes them: bytes its memory cannot hold are refused here
        // as it would refuse them, instead of ending it.
        if (bytes.size() > std::size_t(limits.memoryMegabytes) * (std::size_t(1) << 20) / 3) {
            if (!handOn(place, refused(PictureReader::neededTooMuch(limits.memoryMegabytes)), 0))
                return;
            continue;
        }
        PictureRequest request;
        request.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        request.budgetTotal = ledger ? ledger->total() : -1;
        request.budgetLeft = ledger ? ledger->left() : -1;
        request.fitWidth = limits.box.width();
        request.fitHeight = limits.box.height();
        if (!reader)
            reader = ReaderProcess::spawn(limits);
        if (!reader) {
            if (!handOn(place, refused(PictureReading::notStarted()), 0))
                return;
            continue;
        }
        const std::optional<QByteArray> frame = framed(request);
        if (!frame) {
            if (!handOn(place, refused(PictureReader::neededTooMuch(limits.memoryMegabytes)), 0))
                return;
            continue;
        }
        ReaderProgress progress(reader->pid(), limits.stall * PictureSandbox::slowdown());
        const Exchange exchanged = exchange(*reader, *frame,
                                            PictureMessages::longestReply(request.fitWidth, request.fitHeight),
                                            progress, stop, body);
        if (exchanged == Exchange::stopped) {
            reader->end();
            return;
        }
        std::optional<PictureReply> reply;
        if (exchanged == Exchange::answered)
            reply = PictureMessages::reply(body, request.fitWidth, request.fitHeight);
        if (reply) {
            noteSandbox(*reply);
            // Its memory is left as the failure left it; or it has no processor time left for another picture.
            if (reply->outcome == PictureReply::Outcome::outOfMemory || reply->last)
                reader.reset();
            if (!handOn(place, readOf(*reply, limits), reply->taken))
                return;
            continue;
        }
        // An answer that is none (too long for what was asked, or not one at all) is the reader's failure.
        std::string reason = exchanged == Exchange::stalled ? PictureReading::stalled(limits.stall)
            : exchanged == Exchange::ended                  ? reasonOfEnd(reader->ended(), limits)
                                                            : PictureReading::crashed();
        reader->end();
        reader.reset();
        if (!handOn(place, refused(std::move(reason)), 0))
            return;
    }
}

} // namespace

void PictureReading::read(const std::vector<std::shared_ptr<const Bytes>>& pictures, const Limits& limits,
                          PictureBudget* budget, const Arrived& arrived, const std::function<bool()>& shouldStop)
{
    std::vector<std::size_t> places(pictures.size());
    std::iota(places.begin(), places.end(), std::size_t(0));
    std::optional<PictureLedger> ledger;
    if (budget)
        ledger.emplace(*budget, pictures.size());
    readInOrder(pictures, places, limits, ledger ? &*ledger : nullptr, arrived, shouldStop);
}

PictureRead PictureReading::readOne(const Bytes& picture, PictureBudget* budget)
{
    PictureRead result;
    // The caller's bytes, not copied.
    const std::shared_ptr<const Bytes> bytes(std::shared_ptr<const Bytes>(), &picture);
    read({bytes}, Limits(), budget, [&](std::size_t, PictureRead read) { result = std::move(read); },
         [] { return LongWork::cancelled(); });
    return result;
}

namespace {

// Runs the reading on a worker while the user waits (on the main thread), offering to cancel and to quit, either
// of which stops it; elsewhere at once. What the reading does is told what stops it. False when the wait was
// cancelled.
bool readingWaited(const std::string& what, const std::function<void(const std::function<bool()>& stop)>& reading)
{
    // A quit asked from the progress window stops the reading now (LongWork::quitAsked()), and the program quits
    // once the wait has ended.
    const auto work = [&] { reading([] { return LongWork::cancelled() || LongWork::quitAsked(); }); };
    if (!QCoreApplication::instance() || !RunLoop::isMainThread()) {
        work();
        return true;
    }
    LongWork::Offer offer;
    offer.cancel = [] {};
    if (LongWork::quitCommand())
        offer.quit = [asked = std::make_shared<bool>(false)] {
            if (!std::exchange(*asked, true))
                LongWork::whenNotBusy(LongWork::quitCommand());
        };
    try {
        LongWork::wait(what, work, offer);
    } catch (const LongWork::Cancelled&) {
        // What was not read is left unanswered.
        return false;
    }
    return true;
}

} // namespace

std::vector<PictureRead> PictureReading::readWaiting(const std::vector<std::shared_ptr<const Bytes>>& pictures,
                                                     const std::string& what)
{
    std::vector<PictureRead> reads(pictures.size());
    readingWaited(what, [&](const std::function<bool()>& stop) {
        read(pictures, Limits(), nullptr,
             [&](std::size_t index, PictureRead answer) { reads[index] = std::move(answer); }, stop);
    });
    return reads;
}

bool PictureReading::readFilesWaiting(const std::vector<std::string>& paths, const std::string& what,
                                      const FileArrived& arrived, std::int64_t together)
{
    bool whole = false;
    // The program's end (stopAll) stops the reading of a file as it stops the reader.
    const std::uint64_t generation = stopGeneration.load();
    const bool waited = readingWaited(what, [&](const std::function<bool()>& asked) {
        const auto stop = [&] { return asked() || stopGeneration.load() != generation; };
        std::int64_t left = together;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            PictureFile::Read file = PictureFile::read(paths[index], stop, std::min(left, PictureFile::largest));
            if (file.stopped() || stop())
                return;
            PictureRead result;
            if (!file.bytes) {
                const bool pastTogether = file.tooLarge && left < PictureFile::largest;
                result = refused(pastTogether ? PictureFile::tooLargeTogether(together)
                                              : std::move(file.refusal));
            } else {
                left -= std::int64_t(file.bytes->size());
                // The caller's bytes, not copied.
                const std::shared_ptr<const Bytes> bytes(std::shared_ptr<const Bytes>(), &*file.bytes);
                read({bytes}, Limits(), nullptr, [&](std::size_t, PictureRead answer) { result = std::move(answer); },
                     stop);
                if (!result.answered)
                    return;
            }
            if (!arrived(index, std::move(result), file.bytes ? *file.bytes : Bytes()))
                break;
        }
        whole = !stop();
    });
    return waited && whole;
}

std::string PictureReading::reasonNotShown(const PictureRead& read)
{
    if (read.image || !read.answered)
        return {};
    return read.refusal.empty() ? std::string(notAPicture) : read.refusal;
}

std::shared_ptr<PictureReading> PictureReading::start(std::vector<std::shared_ptr<const Bytes>> pictures,
                                                      Limits limits, Arrived arrived)
{
    std::shared_ptr<PictureReading> reading(new PictureReading());
    // Each reader takes every n-th picture, in order; the pictures share one budget, charged in their order
    // (PictureLedger).
    const std::size_t readers = std::clamp<std::size_t>(limits.readers, 1, std::max<std::size_t>(pictures.size(), 1));
    reading->state_->running = int(readers);
    auto shared = std::make_shared<const std::vector<std::shared_ptr<const Bytes>>>(std::move(pictures));
    auto budget = std::make_shared<PictureBudget>(PictureBudget::mapPixels);
    auto ledger = std::make_shared<PictureLedger>(*budget, shared->size());
    for (std::size_t first = 0; first < readers; ++first)
        reading->threads_.emplace_back([state = reading->state_, shared, budget, ledger, limits, arrived, first,
                                        readers] {
            std::vector<std::size_t> mine;
            for (std::size_t place = first; place < shared->size(); place += readers)
                mine.push_back(place);
            readInOrder(*shared, mine, limits, ledger.get(), arrived, [&state] { return state->cancelled.load(); });
            // What it did not hand on, stopped, holds up no other reader.
            for (const std::size_t place : mine)
                ledger->pass(place);
            const std::lock_guard lock(state->mutex);
            if (--state->running == 0)
                state->finished.notify_all();
        });
    return reading;
}

PictureReading::~PictureReading()
{
    cancel();
    for (std::thread& thread : threads_) {
        if (!thread.joinable())
            continue;
        // Let go of by an answer handed on from one of its own threads: that one ends by itself, holding what
        // it shares.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void PictureReading::cancel()
{
    state_->cancelled = true;
}

bool PictureReading::waitUntilDone(std::chrono::milliseconds most)
{
    std::unique_lock lock(state_->mutex);
    return state_->finished.wait_for(lock, most, [this] { return state_->running == 0; });
}

bool PictureReading::done() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->running == 0;
}

void PictureReading::stopAll()
{
    ++stopGeneration;
}

void PictureReading::setReaderPath(std::string path)
{
    const std::lock_guard lock(readerPathMutex);
    chosenReaderPath = std::move(path);
}

std::string PictureReading::readerPath()
{
    {
        const std::lock_guard lock(readerPathMutex);
        if (!chosenReaderPath.empty())
            return chosenReaderPath;
    }
    if (const char* named = std::getenv("VELQUINE_PICTURE_READER"); named && *named)
        return named;
    const QString here = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString folder = QCoreApplication::instance() ? here : QFileInfo(here).absolutePath();
    const QString name = QString::fromLatin1(PictureReader::programName);
    for (const QString& candidate : {folder + u'/' + name,
                                     folder + QStringLiteral("/" VELQUINE_READER_INSTALLED "/") + name}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath().toStdString();
    }
    return {};
}

std::string PictureReading::crashed()
{
    return "The picture could not be read: its decoder failed on it.";
}

std::string PictureReading::forbidden()
{
    return "The picture could not be read: its decoder tried to do what a picture reader may not, and was stopped.";
}

std::string PictureReading::notStarted()
{
    return "The picture could not be read: Velquine's picture reader did not start.";
}

std::string PictureReading::stalled(std::chrono::milliseconds limit)
{
    return "The picture could not be read: Velquine's picture reader made no progress on it for "
        + std::to_string((limit.count() + 999) / 1000) + " seconds (it was stopped or stuck), and was ended.";
}

} // namespace velquine
