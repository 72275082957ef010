// The checks of an MNG animation (and a JNG picture) before its decoder reads it.

#include "picture/PictureCheckParts.h"

#include <QImageReader>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velquine::checks {

namespace {

// The pixels one picture may have: the image reader's allocation limit, in 32-bit pixels (none when lifted).
std::int64_t readablePixels()
{
    const int megabytes = QImageReader::allocationLimit();
    return megabytes <= 0 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t(megabytes) << 20) / 4;
}

// What an MNG animation sets out as it is read, chunk by chunk. It is made of PNG chunks: its frame's size
// (MHDR), and pictures of sizes of their own (IHDR for a PNG one; JHDR for a JNG one, whose JPEG stream comes in
// JDAT chunks; BASI for one of a single colour; DHDR changing one read before) that its decoder sets out whole.
// The decoder keeps a copy of each to play the animation again, whether it draws it into the frame or keeps it
// hidden to show later (an object DEFI defines), and of each full copy CLON makes: so each picture's size is
// bounded as a picture's on its own, and the frame and all pictures together as one picture's. MAGN magnifies
// pictures read before and after it (up to 65,535 times a side), setting them out again: once an animation
// magnifies any, all its pictures count as magnified by the most it states, in its loops too. Every chunk lies
// within the file (the decoder sets memory aside for each first), and a JNG picture's scans are bounded as a
// JPEG's.
//
// The decoder plays the animation's loops (LOOP … ENDL) as it reads them, until its first frame shows: when a
// second layer is drawn after a delay above zero (a picture drawn is a layer, or with FRAM's framing modes 2 and 4
// the frame a FRAM chunk ends). A loop that draws nothing is played through, however many passes it states
// (2,147,483,647 never end), nested loops multiplying theirs; one that draws ends within two passes. So the work
// of the loops played before the first frame is bounded, in pixels set out: each picture's own (at least 4,096:
// its decoder takes about a microsecond for one of any size) and 64 for each other chunk of a pass.
class MngReading {
public:
    // Reads the chunk; false once the animation is refused or ends.
    bool read(std::string_view type, std::string_view body);
    PictureStatement finish();
    void refuse(const std::string& reason)
    {
        if (statement_.refusal.empty())
            statement_.refusal = reason;
    }

private:
    // An object the animation's pictures are read into: its pixels, and whether it is drawn.
    struct Object {
        std::int64_t pixels = 0;
        bool hidden = false;
    };
    // A loop being read: its level, its passes, and in one pass the work done and the layers drawn.
    struct Loop {
        int level;
        std::int64_t passes;
        std::int64_t work = 0;
        std::int64_t layers = 0;
    };
    static constexpr std::int64_t chunkWork = 64;
    static constexpr std::int64_t pictureWork = 4096;
    void picture(std::string_view type, std::string_view body);
    void frame(std::string_view body);
    void layer();
    void endLoop(int level);
    void close(std::int64_t passes);
    void checkLoops();
    void work(std::int64_t pixels);
    void define(std::string_view body);
    void copy(std::string_view body);
    void magnify(std::string_view body);
    void checkJpeg();
    void setOut(std::int64_t pixels) { pictures_ = std::min(pictures_ + pixels, std::int64_t(1) << 62); }

    PictureStatement statement_;
    std::int64_t framePixels_ = 0;
    std::int64_t pictures_ = 0;            // the pixels of all pictures together
    std::int64_t magnified_ = 1;           // the most MAGN magnifies a picture's pixels by
    std::unordered_map<int, Object> objects_;
    int object_ = 0;                       // the object DEFI names for the pictures that follow
    QSize picture_;                        // of the picture being read
    int pictureObject_ = 0;                // the object it is read into
    bool viewable_ = false;                // whether it is drawn once read, when its object is not hidden
    std::string jpeg_;                     // its JPEG stream, for a JNG picture
    std::vector<Loop> loops_;              // open, the innermost last
    std::array<int, 256> openAtLevel_{};   // how many of them are open at each level
    std::int64_t loopWork_ = 0;            // of the loops closed outside all others
    std::int64_t layers_ = 0;              // drawn outside all loops; the first frame shows at the second
    int framing_ = 1;                      // FRAM's framing mode
    std::int64_t delay_ = 1;               // the delay before the next frame, in ticks
};

// Work counted up to just past the bound.
std::int64_t plusWork(std::int64_t a, std::int64_t b)
{
    return std::min(a + b, PictureChecks::maximumLoopPixels + 1);
}

std::int64_t timesWork(std::int64_t work, std::int64_t passes)
{
    constexpr std::int64_t most = PictureChecks::maximumLoopPixels + 1;
    return passes > 0 && work > most / passes ? most : std::min(work * passes, most);
}

void MngReading::work(std::int64_t pixels)
{
    if (!loops_.empty())
        loops_.back().work = plusWork(loops_.back().work, pixels);
}

// A layer drawn after a delay above zero: the second one shows the first frame.
void MngReading::layer()
{
    if (delay_ <= 0)
        return;
    std::int64_t& layers = loops_.empty() ? layers_ : loops_.back().layers;
    layers = std::min<std::int64_t>(layers + 1, 2);
}

// FRAM may change the framing mode (its first byte; 0 keeps it) and, after the subframe's name and the byte
// that says so, the delay. In modes 2 and 4 the frame ends at FRAM rather than at each layer.
void MngReading::frame(std::string_view body)
{
    const int mode = body.empty() || body[0] == 0 ? framing_ : std::uint8_t(body[0]);
    if ((framing_ == 2 || framing_ == 4) && mode != 1 && mode != 3)
        layer();
    framing_ = mode;
    const std::size_t name = body.find('\0', 1);
    if (body.size() > 1 && name != std::string_view::npos && be(body, name + 1, 1) != 0)
        delay_ = be(body, name + 5, 4);
}

// The innermost loop closes after its passes: one that draws a layer ends within two.
void MngReading::close(std::int64_t passes)
{
    const Loop loop = loops_.back();
    loops_.pop_back();
    --openAtLevel_[std::size_t(loop.level)];
    if (loop.layers > 0)
        passes = std::min<std::int64_t>(passes, 2);
    const std::int64_t work = timesWork(loop.work, passes);
    const std::int64_t layers = std::min<std::int64_t>(loop.layers * passes, 2);
    if (loops_.empty()) {
        loopWork_ = plusWork(loopWork_, work);
        layers_ = std::min<std::int64_t>(layers_ + layers, 2);
    } else {
        loops_.back().work = plusWork(loops_.back().work, work);
        loops_.back().layers = std::min<std::int64_t>(loops_.back().layers + layers, 2);
    }
    checkLoops();
}

void MngReading::checkLoops()
{
    if (timesWork(loopWork_, magnified_) > PictureChecks::maximumLoopPixels)
        refuse("The MNG picture's loops set out more than " + millionsOf(PictureChecks::maximumLoopPixels)
               + " pixels before its first frame shows; Velquine reads MNG pictures whose loops set out up to that "
                 "many.");
}

// ENDL ends the innermost loop of its level; the loops inside it that have not ended are passed once. (An ENDL
// of a level none is open at is passed over at once: the walk never looks through the open loops for nothing.)
void MngReading::endLoop(int level)
{
    if (openAtLevel_[std::size_t(level)] == 0)
        return;
    const auto open
        = std::find_if(loops_.rbegin(), loops_.rend(), [&](const Loop& loop) { return loop.level == level; });
    if (open == loops_.rend())
        return;
    const std::size_t remaining = std::size_t(loops_.rend() - open) - 1;
    while (loops_.size() > remaining + 1)
        close(1);
    close(loops_.back().passes);
}

void MngReading::checkJpeg()
{
    if (!jpeg_.empty())
        refuse(scanRefusal("The MNG picture's JPEG picture is", readJpegFrame(jpeg_).scans,
                           std::int64_t(picture_.width()) * picture_.height()));
    jpeg_.clear();
}

void MngReading::picture(std::string_view type, std::string_view body)
{
    checkJpeg();
    const int object = type == "DHDR" ? int(be(body, 0, 2)) : object_;
    pictureObject_ = object;
    // A BASI picture is drawn when it says so.
    viewable_ = type != "BASI" || be(body, 21, 1) != 0;
    std::int64_t pixels = objects_[object].pixels; // a change to a picture read before sets it out again
    if (type != "DHDR") {
        // Sixteen bits a sample set out 64-bit pixels, but for grey (JHDR states its colour where IHDR and BASI
        // state their depth).
        const bool deep = type != "JHDR" && be(body, 8, 1) == 16 && be(body, 9, 1) != 0;
        picture_ = sizeOf(be(body, 0, 4), be(body, 4, 4));
        refuse(PictureChecks::sizeRefusal(picture_, deep ? 64 : 32));
        pixels = objects_[object].pixels = PictureChecks::pixelsOf(picture_, deep ? 64 : 32);
    }
    setOut(pixels);
    work(std::max(pixels, pictureWork));
}

// DEFI names the object the pictures after it are read into, and may hide it.
void MngReading::define(std::string_view body)
{
    object_ = int(be(body, 0, 2));
    Object& object = objects_[object_];
    if (body.size() >= 3)
        object.hidden = body[2] == 1;
}

// CLON makes an object of another: a full copy (clone type 0, when none is stated) sets its pixels out again.
void MngReading::copy(std::string_view body)
{
    const Object source = objects_[int(be(body, 0, 2))];
    Object& clone = objects_[int(be(body, 2, 2))];
    clone = source;
    if (body.size() >= 6)
        clone.hidden = body[5] == 1;
    if (body.size() < 5 || body[4] == 0) {
        setOut(source.pixels);
        work(std::max(source.pixels, pictureWork));
    }
}

// What MAGN magnifies a picture's pixels by at most, read in one layout: after the objects' ids, the method for
// the width (`method` bytes long, 0 for none), the factors for the inside of each side, the edges' factors (each,
// when not stated, as the inside's) and the method for the height (when not stated, as the width's).
std::int64_t magnification(std::string_view body, int method)
{
    const std::size_t at = 4 + std::size_t(method);
    const auto factor = [&](std::size_t place, std::uint32_t otherwise) {
        return body.size() >= at + place + 2 ? be(body, at + place, 2) : otherwise;
    };
    const std::uint32_t methodX = be(body, 4, method) & 0xff;
    const std::uint32_t methodY = body.size() >= at + 12 + method ? be(body, at + 12, method) & 0xff : methodX;
    const std::uint32_t x = factor(0, 1);
    const std::uint32_t y = factor(2, x);
    const std::int64_t width = methodX == 0 ? 1 : std::max({x, factor(4, x), factor(6, x)});
    const std::int64_t height = methodY == 0 ? 1 : std::max({y, factor(8, y), factor(10, y)});
    return width * height;
}

// libmng reads MAGN with methods of one byte, or of two as some writers wrote them, by its length and fields: the
// larger of the two readings counts. Played in a loop, it sets the pictures out magnified at each pass.
void MngReading::magnify(std::string_view body)
{
    const std::int64_t factor = std::max(magnification(body, 1), magnification(body, 2));
    magnified_ = std::max(magnified_, factor);
    work(std::max(timesWork(pictures_, factor), pictureWork));
}

bool MngReading::read(std::string_view type, std::string_view body)
{
    // Loops count until the first frame shows.
    const bool beforeFrame = layers_ < 2;
    if (beforeFrame)
        work(chunkWork);
    if (type == "MHDR") {
        const PictureStatement frame = sized(sizeOf(be(body, 0, 4), be(body, 4, 4)), 32);
        refuse(frame.refusal);
        statement_.size = frame.size;
        framePixels_ = frame.pixels;
    } else if (type == "IHDR" || type == "JHDR" || type == "BASI" || type == "DHDR") {
        picture(type, body);
    } else if (type == "JDAT") {
        jpeg_.append(body);
    } else if (type == "IEND") {
        checkJpeg();
        if (viewable_ && !objects_[pictureObject_].hidden && (framing_ == 1 || framing_ == 3))
            layer();
        viewable_ = false;
    } else if (type == "FRAM") {
        frame(body);
    } else if (type == "LOOP" && beforeFrame) {
        loops_.push_back({int(be(body, 0, 1)), std::int64_t(be(body, 1, 4))});
        ++openAtLevel_[std::size_t(loops_.back().level)];
    } else if (type == "ENDL") {
        endLoop(int(be(body, 0, 1)));
    } else if (type == "DEFI") {
        define(body);
    } else if (type == "CLON") {
        copy(body);
    } else if (type == "MAGN") {
        magnify(body);
    } else if (type == "MEND") {
        return false;
    }
    return statement_.refusal.empty();
}

PictureStatement MngReading::finish()
{
    checkJpeg();
    checkLoops();
    constexpr std::int64_t most = std::int64_t(1) << 62;
    const std::int64_t pixels = framePixels_ + (pictures_ > most / magnified_ ? most : pictures_ * magnified_);
    if (pixels > readablePixels())
        refuse("The MNG picture sets out " + millionsOf(pixels) + " pixels in its frame and pictures together; "
               "Velquine reads pictures of up to " + millionsOf(readablePixels()) + " pixels.");
    statement_.pixels = statement_.refusal.empty() ? pixels : 0;
    return statement_;
}

} // namespace

PictureStatement inspectMng(std::string_view data)
{
    MngReading reading;
    forEachPngChunk(data, [&](std::string_view type, std::uint32_t length, std::size_t room) {
        if (std::uint64_t(length) + 4 > room) {
            reading.refuse(chunkDamage("MNG", type, length));
            return false;
        }
        return reading.read(type, data.substr(std::size_t(type.data() - data.data()) + 4, length));
    });
    return reading.finish();
}

} // namespace velquine::checks
