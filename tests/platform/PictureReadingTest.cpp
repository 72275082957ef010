// The picture reader apart from the editor: a picture beyond its processor or memory bound, or one its decoder
// crashes on, is refused with a sentence for the user while the program goes on, and a reading stops at once
// when it is cancelled or the program ends.

#include "platform/PictureReading.h"

#include "picture/PictureMessages.h"
#include "picture/PictureReader.h"

#include "picture/PictureSandbox.h"
#include "platform/Log.h"
#include "platform/PictureReaderErrors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <cctype>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "picture/CraftedPictures.h"
#include "support/OrdinaryPictures.h"
#include "support/TempFiles.h"

using namespace velquine;
using namespace velquine::testing;

namespace {

std::shared_ptr<const Bytes> bytesOf(const QByteArray& data)
{
    return std::make_shared<const Bytes>(data.begin(), data.end());
}

std::vector<PictureRead> readAll(const std::vector<std::shared_ptr<const Bytes>>& pictures,
                                 const PictureReading::Limits& limits, PictureBudget* budget = nullptr)
{
    std::vector<PictureRead> reads(pictures.size());
    PictureReading::read(pictures, limits, budget, [&](std::size_t index, PictureRead read) { reads[index] = read; });
    return reads;
}

// A stand-in for the reader's program, written as a shell script.
class FakeReader {
public:
    explicit FakeReader(const std::string& script)
    {
        const std::string path = folder_ / "reader";
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0700);
        PictureReading::setReaderPath(path);
    }
    ~FakeReader() { PictureReading::setReaderPath({}); }

private:
    Folder folder_;
};

// A process's /proc stat line; empty once it has gone (a read of a file of a process that has just ended fails,
// which a stream turns into an exception).
std::string statOf(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    char text[1024];
    const ssize_t got = ::read(file, text, sizeof text);
    ::close(file);
    return got > 0 ? std::string(text, std::size_t(got)) : std::string();
}

// The picture reader this test program started that is at work now (its program started), or 0, as /proc tells.
pid_t runningReader()
{
    const std::string name = std::string(PictureReader::programName).substr(0, 15);
    DIR* folder = ::opendir("/proc");
    pid_t found = 0;
    while (dirent* entry = folder ? ::readdir(folder) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const std::string text = statOf(std::string("/proc/") + entry->d_name + "/stat");
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || text.substr(open + 1, close - open - 1) != name)
            continue;
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        long long parent = 0;
        if (fields >> state >> parent && parent == ::getpid() && state != 'Z')
            found = pid_t(std::stoll(text.substr(0, open)));
    }
    if (folder)
        ::closedir(folder);
    return found;
}

// The processor time, user and system, of the readers this test program started that have ended.
double readersSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the pictures as PictureReading::read does, on a thread of its own (PictureReading::start, one reader),
// waiting at most `most`: a reading still under way then is a fault, which fails the test; the reading is
// cancelled, its reader ended.
void readWithin(const std::vector<std::shared_ptr<const Bytes>>& pictures, const PictureReading::Limits& limits,
                const PictureReading::Arrived& arrived, std::chrono::seconds most = std::chrono::seconds(60))
{
    PictureReading::Limits one = limits;
    one.readers = 1;
    const auto reading = PictureReading::start(pictures, one, arrived);
    const bool done = reading->waitUntilDone(most * PictureSandbox::slowdown());
    if (!done)
        reading->cancel();
    EXPECT_TRUE(done) << "the reading did not end within " << most.count() << " s";
}

} // namespace

// The reader ends a picture at its processor bound and one past its memory bound, each refused with the sentence
// of its bound, and reads the next picture in a reader of its own: the pictures on either side are read.
TEST(PictureReading, APictureBeyondABoundOfTheReaderIsRefusedAndTheNextIsRead)
{
    PictureReading::Limits limits;
    limits.processorSeconds = 1;
    limits.memoryMegabytes = 40;
    const std::vector<std::shared_ptr<const Bytes>> pictures = {
        bytesOf(pngOf(30, 20)), bytesOf(zigzagSvg(1000)), bytesOf(pngOf(4000, 3000)), bytesOf(pngOf(50, 40))};
    PictureBudget budget;
    const double before = readersSeconds();
    const std::vector<PictureRead> reads = readAll(pictures, limits, &budget);
    ASSERT_TRUE(reads[0].image);
    EXPECT_EQ(reads[0].image->pixelsWide(), 30);
    EXPECT_EQ(reads[1].refusal, "The picture took more than 1 seconds to read.");
    EXPECT_FALSE(reads[1].image);
    if (!PictureSandbox::underSanitizer()) {
        EXPECT_EQ(reads[2].refusal, "The picture needed more than 40 MB to read.");
    }
    ASSERT_TRUE(reads[3].image);
    EXPECT_EQ(reads[3].image->pixelsWide(), 50);
    // Under the sanitizers the reader has no memory bound, and reads the third picture.
    const std::int64_t third = reads[2].image ? 4000 * 3000 : 0;
    EXPECT_EQ(budget.pixelsLeft(), budget.total() - 30 * 20 - third - 50 * 40);
    // The processor time the readers had, which a busy machine does not stretch as it does the time that passes.
    EXPECT_LT(readersSeconds() - before, 10.0 * PictureSandbox::slowdown()) << "ended at its bound of processor time";
}

// A decoder that crashes ends its process alone; a reader that gives no answer, or none that fits what was
// asked, and one that cannot be started, refuse the picture with a sentence, and the program goes on.
TEST(PictureReading, AReaderThatCrashesOrFailsRefusesThePictureAlone)
{
    const std::vector<std::shared_ptr<const Bytes>> one = {bytesOf(pngOf(10, 10))};
    {
        FakeReader crashing("head -c 20 >/dev/null; kill -SEGV $$");
        EXPECT_EQ(readAll(one, {})[0].refusal, PictureReading::crashed());
    }
    {
        // A frame stating more bytes than any answer to the request may have.
        FakeReader lying("head -c 20 >/dev/null; printf '\\377\\377\\377\\377\\377\\377\\377\\177'; sleep 5");
        EXPECT_EQ(readAll(one, {})[0].refusal, PictureReading::crashed());
    }
    PictureReading::setReaderPath("/nonexistent/velquine-picture-reader");
    EXPECT_EQ(readAll(one, {})[0].refusal, PictureReading::notStarted());
    PictureReading::setReaderPath({});
    EXPECT_TRUE(readAll(one, {})[0].image);
}

// What a reader writes to its standard error reaches the log (PictureReaderErrors), its first bytes line by line
// (what is no printable character shown as '?') and the rest not read, which is noted once; never the editor's
// own standard error, which may be a file without bound. The reading goes on as with any reader: this one then
// crashes.
TEST(PictureReading, AReadersStandardErrorReachesTheLogBounded)
{
    if (PictureSandbox::underSanitizer())
        GTEST_SKIP() << "The sanitizers' reports go to the editor's standard error whole";
    Folder folder;
    const std::string editorErrors = folder / "errors";
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(editorErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    LogCapture log;
    std::string refusal;
    {
        FakeReader chatty("head -c 20 >/dev/null; printf 'first \\033[31mwords\\n' >&2; "
                          "head -c 50000000 /dev/zero | tr '\\0' x >&2; kill -SEGV $$");
        refusal = readAll({bytesOf(pngOf(10, 10))}, {})[0].refusal;
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(refusal, PictureReading::crashed());
    const std::string said = "the picture reader said: ";
    std::vector<std::string> lines;
    int notes = 0;
    std::size_t logged = 0;
    for (const std::string& line : log.lines()) {
        notes += line.find("the picture reader wrote more than " + std::to_string(PictureReaderErrors::loggedBytes)
                           + " bytes to its standard error; the rest is not read") != std::string::npos;
        if (const std::size_t at = line.find(said); at != std::string::npos) {
            lines.push_back(line.substr(at + said.size()));
            while (!lines.back().empty() && lines.back().back() == '\n')
                lines.back().pop_back();
            logged += lines.back().size() + 1;
        }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "first ?[31mwords");
    EXPECT_LE(logged, PictureReaderErrors::loggedBytes + 1);
    EXPECT_GT(logged, PictureReaderErrors::loggedBytes / 2);
    EXPECT_EQ(notes, 1);
    const std::string editorSaw = fileBytes(editorErrors);
    EXPECT_EQ(editorSaw.find("words"), std::string::npos);
    EXPECT_EQ(editorSaw.find("xxxx"), std::string::npos) << editorSaw.size() << " bytes";
}

// Replies that lie are no replies: a 1 × 1 raster stated to show at 1e300 points, a raster larger than the box,
// rows shorter than the raster they state, pixels taken from the budget fewer than none. A raster shown at the
// points of its own pixels, whole or not, is taken.
TEST(PictureReading, AReplyIsTakenOnlyAsFarAsItIsChecked)
{
    // A reply of the raster at the points, its rows cut short by some bytes.
    const auto replying = [](QSize raster, QSizeF points, int cut = 0, std::int64_t taken = 0) {
        PictureReply reply;
        reply.outcome = PictureReply::Outcome::picture;
        reply.taken = taken;
        reply.bitmap = QImage(raster, QImage::Format_ARGB32_Premultiplied);
        reply.points = points;
        const std::uint32_t rows = std::uint32_t(raster.width() * raster.height() * 4), kept = rows - cut;
        const QByteArray body = PictureMessages::frame(reply).mid(8).chopped(rows + 8) + littleEndian(kept)
            + littleEndian(0) + QByteArray(kept, 'x');
        Folder folder;
        writeBytes(folder / "reply", (littleEndian(std::uint32_t(body.size())) + littleEndian(0) + body).toStdString());
        FakeReader reader("head -c 20 >/dev/null; cat '" + folder / "reply" + "'; cat >/dev/null");
        return readAll({bytesOf(pngOf(10, 10))}, {})[0];
    };
    EXPECT_EQ(replying({3, 2}, {3, 2}).image->pixelsWide(), 3);
    EXPECT_EQ(replying({1, 1}, {1.5, 1.9}).image->size().width, 1.5);
    for (const PictureRead& lie : {replying({1, 1}, {1e300, 1e300}), replying({1, 1}, {2, 1}),
                                   replying({1025, 1}, {1025, 1}), replying({3, 2}, {3, 2}, 4),
                                   replying({3, 2}, {3, 2}, 0, -1)}) {
        EXPECT_FALSE(lie.image);
        EXPECT_EQ(lie.refusal, PictureReading::crashed());
    }
}

// Cancelled or stopped by the program's end, a reading stops at once: the pictures it did not read are not
// answered.
TEST(PictureReading, AReadingStopsAtOnceWhenCancelledOrStopped)
{
    const std::vector<std::shared_ptr<const Bytes>> slow = {bytesOf(zigzagSvg(1000)), bytesOf(zigzagSvg(1000))};
    PictureReading::Limits sideBySide;
    sideBySide.readers = 2;
    for (const bool all : {false, true}) {
        std::atomic<int> answers{0};
        const auto reading = PictureReading::start(slow, sideBySide, [&](std::size_t, PictureRead) { ++answers; });
        EXPECT_FALSE(reading->waitUntilDone(std::chrono::milliseconds(300)));
        QElapsedTimer took;
        took.start();
        if (all)
            PictureReading::stopAll();
        else
            reading->cancel();
        // Not stopped, it would go on until each reader had used its 3 s of processor time: 2 s tell the two
        // apart on a busy machine.
        EXPECT_TRUE(reading->waitUntilDone(std::chrono::milliseconds(2000)));
        EXPECT_LT(took.elapsed(), 2000);
        EXPECT_EQ(answers, 0);
    }
}

// A reader stopped from outside (as a busy or suspended machine may leave it) for less than the stall limit each
// time, and so for longer than the limit in all, is waited for: every picture shows. Stopped and never continued,
// it is ended when the limit has passed, its picture refused with the sentence of a stalled reader, and the next
// picture is read by a reader of its own.
TEST(PictureReading, AStoppedReaderIsWaitedForUntilItStallsThenEnded)
{
    PictureReading::Limits limits;
    limits.stall = std::chrono::milliseconds(2500);
    const auto held = std::chrono::milliseconds(1500);
    const std::vector<std::shared_ptr<const Bytes>> pictures(4, bytesOf(pngOf(60, 40)));
    std::vector<std::thread> continuing;
    std::vector<PictureRead> reads(pictures.size());
    QElapsedTimer took;
    took.start();
    // Each of the first three answers stops the reader before it is handed the next picture.
    readWithin(pictures, limits, [&](std::size_t index, PictureRead read) {
        reads[index] = read;
        const pid_t reader = index < 3 ? runningReader() : 0;
        ASSERT_TRUE(index == 3 || reader != 0);
        if (reader != 0 && ::kill(reader, SIGSTOP) == 0)
            continuing.emplace_back([reader, held] {
                std::this_thread::sleep_for(held);
                ::kill(reader, SIGCONT);
            });
    });
    for (std::thread& thread : continuing)
        thread.join();
    EXPECT_EQ(continuing.size(), 3u);
    for (const PictureRead& read : reads)
        EXPECT_TRUE(read.image) << read.refusal;
    EXPECT_GE(took.elapsed(), 3 * held.count()) << "stopped for longer than the stall limit in all";

    // Stopped after the first picture, and never continued.
    pid_t stopped = 0;
    limits.stall = std::chrono::milliseconds(1000);
    readWithin({pictures[0], pictures[1], pictures[2]}, limits, [&](std::size_t index, PictureRead read) {
        reads[index] = read;
        if (index == 0 && (stopped = runningReader()) != 0)
            ::kill(stopped, SIGSTOP);
    });
    ASSERT_NE(stopped, 0);
    EXPECT_TRUE(reads[0].image);
    EXPECT_FALSE(reads[1].image);
    EXPECT_EQ(reads[1].refusal, PictureReading::stalled(limits.stall));
    EXPECT_TRUE(reads[2].image) << reads[2].refusal;
    EXPECT_EQ(::kill(stopped, 0), -1) << "the stalled reader was ended";
    EXPECT_EQ(PictureReading::stalled(std::chrono::seconds(10)),
              "The picture could not be read: Velquine's picture reader made no progress on it for 10 seconds (it was "
              "stopped or stuck), and was ended.");
}

// A reader given the processor seldom (as on a machine far busier than it has cores) reads a picture for longer
// than the stall limit, and is not refused: its processor time grows. The stand-in reader works in eight turns,
// each a little processor time (two clock ticks of its own), then none for 0.5 s (a sixth of the limit, leaving
// room for a busy machine's delays, and more than the limit in all), and then answers with the picture: its work
// is the same on every machine.
TEST(PictureReading, AReaderThatProgressesSlowlyIsNotRefused)
{
    PictureReading::Limits limits;
    limits.stall = std::chrono::milliseconds(3000);
    constexpr int turns = 8;
    constexpr double idle = 0.5;
    static_assert(turns * idle * 1000 > 3000, "the reader takes longer than the stall limit");
    PictureReply reply;
    reply.outcome = PictureReply::Outcome::picture;
    reply.bitmap = QImage(QSize(30, 20), QImage::Format_ARGB32_Premultiplied);
    reply.bitmap.fill(Qt::red);
    reply.points = QSizeF(30, 20);
    Folder folder;
    writeBytes(folder / "reply", PictureMessages::frame(reply).toStdString());
    // Its own processor time in clock ticks, read without a process of its own: user and system time, the 12th
    // and 13th fields after the program's name.
    const std::string ticks = "read -r s </proc/$$/stat; set -- ${s##*\") \"}; t=$((${12} + ${13}))";
    // The request waits in the socket until the end: no process but sleep is started meanwhile.
    FakeReader reader("turn=0; while [ $turn -lt " + std::to_string(turns) + " ]; do " + ticks
                      + "; from=$t; while [ $t -lt $((from + 2)) ]; do " + ticks + "; done; echo $turn >>'"
                      + folder / "turns" + "'; sleep " + std::to_string(idle) + "; turn=$((turn + 1)); done; cat '"
                      + folder / "reply" + "'; cat >/dev/null");
    QElapsedTimer took;
    took.start();
    std::vector<PictureRead> reads(1);
    readWithin({bytesOf(pngOf(10, 10))}, limits, [&](std::size_t index, PictureRead read) { reads[index] = read; });
    const qint64 elapsed = took.elapsed();
    ASSERT_TRUE(reads[0].image) << reads[0].refusal;
    EXPECT_EQ(reads[0].image->pixelsWide(), 30);
    EXPECT_EQ(fileBytes(folder / "turns"), "0\n1\n2\n3\n4\n5\n6\n7\n") << "the reader worked in every turn";
    EXPECT_GT(elapsed, limits.stall.count()) << "read for longer than the stall limit";
}

// Pictures shared among readers side by side come back each in its place.
TEST(PictureReading, PicturesReadSideBySideComeBackInTheirPlaces)
{
    std::vector<std::shared_ptr<const Bytes>> pictures;
    for (int width = 1; width <= 7; ++width)
        pictures.push_back(bytesOf(pngOf(width, 3)));
    PictureReading::Limits limits;
    limits.readers = 3;
    std::mutex mutex;
    std::map<std::size_t, int> widths;
    const auto reading = PictureReading::start(pictures, limits, [&](std::size_t index, PictureRead read) {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(widths.emplace(index, read.image ? int(read.image->bitmap().width()) : 0).second) << index;
    });
    ASSERT_TRUE(reading->waitUntilDone(std::chrono::seconds(30)));
    ASSERT_EQ(widths.size(), pictures.size());
    for (const auto& [index, width] : widths)
        EXPECT_EQ(width, int(index) + 1);
}

namespace {

// A PNG of one bit a pixel, all black, at 72 DPI: pixels that cost the reader little to decode.
QByteArray blackAndWhitePngOf(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    picture.fill(0);
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    return written(picture, "PNG");
}

} // namespace

// Eight pictures of 5,792 × 5,792 pixels (268.38 million together, within the map's 268.44 million) on every
// other place: all go to one of two readers, and all show. The picture past the budget is refused, though the
// other reader reads it long before the eight are read, and takes nothing from the picture after it. The large
// pictures are of one bit a pixel, so that each takes its reader a small part of its processor time, also in a
// sanitized build beside other work.
TEST(PictureReading, PicturesReadSideBySideShareOneBudgetChargedInTheirOrder)
{
    const auto big = bytesOf(blackAndWhitePngOf(5792, 5792));
    const auto small = bytesOf(pngOf(10, 10));
    std::vector<std::shared_ptr<const Bytes>> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.insert(pictures.end(), {small, big});
    pictures.insert(pictures.end(), {bytesOf(pngOf(240, 240)), small}); // 57,600 pixels, of 56,544 left
    PictureReading::Limits limits;
    limits.readers = 2;
    std::vector<PictureRead> reads(pictures.size());
    const auto reading = PictureReading::start(pictures, limits, [&](std::size_t index, PictureRead read) {
        reads[index] = read;
    });
    // Bounded far beyond what the readers need, however busy the machine.
    ASSERT_TRUE(reading->waitUntilDone(std::chrono::minutes(10) * PictureSandbox::slowdown()));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(bool(reads[i].image), i != 16) << i << ": " << reads[i].refusal;
    EXPECT_EQ(reads[16].refusal, PictureDecoding::overBudget(PictureBudget::mapPixels));
}

// Twelve photos of 6,000 × 4,000 pixels, 288 million together, past the map's 268 million. A JPEG picture to be
// fitted into the box is decoded at a quarter of its size, 1.5 million pixels: all twelve show, each of the size
// and the colours the photo decoded whole and then fitted has.
TEST(PictureReading, LargePhotosAreDecodedAtTheFractionTheirBoxNeedsAndAllShow)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x / 1500 + y / 1000) % 2 * 200);
    }
    const QByteArray jpeg = written(photo, "JPEG");
    const std::optional<Picture> whole = fittedInto(PictureDecoding::decode(jpeg).picture, 1024, 1024);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->bitmap.size(), QSize(1024, 682));
    PictureBudget charged;
    ASSERT_TRUE(PictureDecoding::decode(jpeg, &charged, QSizeF(1024, 1024)).refusal.empty());
    EXPECT_EQ(charged.total() - charged.pixelsLeft(), 1500 * 1000);

    PictureBudget budget;
    const std::vector<PictureRead> reads = readAll(std::vector(12, bytesOf(jpeg)), {}, &budget);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        ASSERT_TRUE(reads[i].image) << i << ": " << reads[i].refusal;
        const QImage& bitmap = reads[i].image->bitmap();
        ASSERT_EQ(bitmap.size(), whole->bitmap.size()) << i;
        EXPECT_EQ(reads[i].image->size(), (Size{1024, 682})) << i;
        double apart = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const QRgb here = bitmap.pixel(x, y);
                const QRgb there = whole->bitmap.pixel(x, y);
                apart += std::abs(qRed(here) - qRed(there)) + std::abs(qGreen(here) - qGreen(there))
                    + std::abs(qBlue(here) - qBlue(there));
            }
        EXPECT_LT(apart / (3.0 * bitmap.width() * bitmap.height()), 2.0) << i;
    }
}

// What the user is told of a picture not shown: a file that is no picture says so, and a picture cut short says it
// is damaged; a picture read, or one the reading stopped before, tells nothing.
TEST(PictureReading, APictureNotShownIsToldAsNoPictureOrAsDamaged)
{
    const QByteArray png = pngOf(300, 200);
    const std::vector<PictureRead> reads
        = readAll({bytesOf("just some text, named .png"), bytesOf(png.left(png.size() / 2)), bytesOf(png)}, {});
    EXPECT_EQ(PictureReading::reasonNotShown(reads[0]), "It is not a picture Velquine can read.");
    EXPECT_EQ(PictureReading::reasonNotShown(reads[1]), "The PNG picture is damaged: its pixels could not be read.");
    EXPECT_EQ(PictureReading::reasonNotShown(reads[2]), "");
    EXPECT_EQ(PictureReading::reasonNotShown(PictureRead{}), "");
}
