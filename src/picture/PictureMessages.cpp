/*
 * Turns requests and replies into frames for the pipes between the program and its picture reader,
 * and frames back into them. Writer appends each field's bytes as they lie in memory, a byte array
 * after its eight-byte length, and framed puts the body's length in front. Reader takes the same
 * fields back in the same order and fails when too few bytes remain. Nothing in a body names its
 * fields, so each frame function and its reading function must list them in one order. A reply's
 * pixels are checked against the box the request asked for before any bitmap is made.
 */
#include "picture/PictureMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace velquine {

namespace {

class Writer {
public:
    template <class T>
    void put(T value)
    {
        // Only numbers are copied byte by byte; a type holding pointers would send addresses.
        static_assert(std::is_arithmetic_v<T>);
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        body_.append(raw, qsizetype(sizeof(T)));
    }
    void put(const QByteArray& bytes)
    {
        // The eight-byte length lets Reader find where the array ends.
        put(std::uint64_t(bytes.size()));
        body_.append(bytes);
    }
    QByteArray framed() const
    {
        QByteArray whole;
        whole.reserve(body_.size() + PictureMessages::headerBytes);
        const std::uint64_t length = std::uint64_t(body_.size());
        char raw[sizeof length];
        std::memcpy(raw, &length, sizeof length);
        whole.append(raw, qsizetype(sizeof length));
        whole.append(body_);
        return whole;
    }

private:
    QByteArray body_;
};

class Reader {
public:
    explicit Reader(const QByteArray& body) : body_(body) { }
    template <class T>
    bool get(T& value)
    {
        // Compared as a difference, so at_ plus a size never overflows. With 3 bytes left, an
        // 8-byte field is refused and at_ stays put.
        if (body_.size() - at_ < qsizetype(sizeof(T)))
            return false;
        std::memcpy(&value, body_.constData() + at_, sizeof(T));
        at_ += qsizetype(sizeof(T));
        return true;
    }
    bool get(QByteArray& bytes, std::uint64_t longest)
    {
        std::uint64_t length = 0;
        // The length is checked against both the caller's limit and what remains before mid copies
        // anything. A claimed 2^40 bytes with 100 left fails here.
        if (!get(length) || length > longest || length > std::uint64_t(body_.size() - at_))
            return false;
        bytes = body_.mid(at_, qsizetype(length));
        at_ += qsizetype(length);
        return true;
    }
    // Callers require the end, so trailing bytes make a body no message.
    bool atEnd() const { return at_ == body_.size(); }

private:
    // A reference: the body must outlive the Reader.
    const QByteArray& body_;
    qsizetype at_ = 0;
};

// Refusals are sentences: a few kilobytes at most.
constexpr std::uint64_t longestRefusal = 64 * 1024;
// A reply's fixed fields take 82 bytes, counting the two lengths before the refusal and the rows,
// which is within these 128.
constexpr std::uint64_t replyFields = 128;

// A side of the box a reply's picture is fitted into: a million points when the request states none.
double boxSide(double box)
{
    // A box of 0 or less gives 1e6, 500 gives 500, and 2e6 gives 1e6.
    return box > 0 ? std::min(box, 1e6) : 1e6;
}

bool fitsBox(int pixels, double box)
{
    // A width of 501 in a 500.5 box fails, since int(500.5) is 500.
    return pixels >= 0 && pixels <= int(boxSide(box));
}

// A side of a picture as fitting leaves it (isFittedInto): at least one point, within the box, and a pixel for
// each whole point.
bool fitted(int pixels, double points, double box)
{
    // 300.7 points with 300 pixels passes; 301 pixels fails.
    return std::isfinite(points) && points >= 1 && points <= boxSide(box) && pixels == int(points);
}

} // namespace

QByteArray PictureMessages::frame(const PictureRequest& request)
{
    Writer writer;
    writer.put(request.budgetTotal);
    writer.put(request.budgetLeft);
    writer.put(request.fitWidth);
    writer.put(request.fitHeight);
    writer.put(request.bytes);
    return writer.framed();
}

QByteArray PictureMessages::frame(const PictureReply& reply)
{
    Writer writer;
    // Field order must match reply(), which reads them back one by one.
    writer.put(std::uint8_t(reply.outcome));
    writer.put(QByteArray::fromStdString(reply.refusal));
    writer.put(std::int32_t(reply.stated.width()));
    writer.put(std::int32_t(reply.stated.height()));
    writer.put(reply.taken);
    writer.put(reply.processorSeconds);
    writer.put(reply.grownKB);
    // The unenforced bits take the low two bits and last takes bit 4; reply() refuses any flags
    // above 7.
    writer.put(std::uint8_t((reply.unenforced & 3) | (reply.last ? 4 : 0)));
    // Any other bitmap goes as 0 × 0 with no rows, which reply() refuses for a picture outcome.
    const bool pixels = reply.outcome == PictureReply::Outcome::picture && !reply.bitmap.isNull()
        && reply.bitmap.format() == QImage::Format_ARGB32_Premultiplied;
    writer.put(std::int32_t(pixels ? reply.bitmap.width() : 0));
    writer.put(std::int32_t(pixels ? reply.bitmap.height() : 0));
    writer.put(reply.points.width());
    writer.put(reply.points.height());
    QByteArray rows;
    if (pixels) {
        // Only width × 4 bytes of each scan line are sent, so rows can be rebuilt from width and
        // height alone.
        const qsizetype line = qsizetype(reply.bitmap.width()) * 4;
        rows.reserve(line * reply.bitmap.height());
        for (int y = 0; y < reply.bitmap.height(); ++y)
            rows.append(reinterpret_cast<const char*>(reply.bitmap.constScanLine(y)), line);
    }
    writer.put(rows);
    return writer.framed();
}

std::uint64_t PictureMessages::bodyLength(const char* header)
{
    std::uint64_t length = 0;
    std::memcpy(&length, header, sizeof length);
    return length;
}

std::uint64_t PictureMessages::longestReply(double fitWidth, double fitHeight)
{
    // An 800 × 600 box allows 801 × 601 × 4 = 1,925,604 pixel bytes, plus 128 and 65,536.
    const auto side = [](double box) { return std::uint64_t(std::clamp(box, 0.0, 1e6)) + 1; };
    return replyFields + longestRefusal + side(fitWidth) * side(fitHeight) * 4;
}

std::optional<PictureRequest> PictureMessages::request(const QByteArray& body)
{
    Reader reader(body);
    PictureRequest request;
    if (!reader.get(request.budgetTotal) || !reader.get(request.budgetLeft) || !reader.get(request.fitWidth)
        || !reader.get(request.fitHeight) || !reader.get(request.bytes, longestRequest) || !reader.atEnd())
        return std::nullopt;
    return request;
}

std::optional<PictureReply> PictureMessages::reply(const QByteArray& body, double fitWidth, double fitHeight)
{
    Reader reader(body);
    PictureReply reply;
    std::uint8_t outcome = 0, flags = 0;
    QByteArray refusal;
    std::int32_t statedWidth = 0, statedHeight = 0, width = 0, height = 0;
    double pointsWidth = 0, pointsHeight = 0;
    QByteArray rows;
    // Outcomes above outOfMemory are refused. The rows' length is bounded by the sides already
    // checked against the box, so a body cannot make this allocate more than the box allows.
    if (!reader.get(outcome) || outcome > std::uint8_t(PictureReply::Outcome::outOfMemory)
        || !reader.get(refusal, longestRefusal) || !reader.get(statedWidth) || !reader.get(statedHeight)
        || !reader.get(reply.taken) || !reader.get(reply.processorSeconds) || !reader.get(reply.grownKB)
        || !reader.get(flags) || flags > 7 || !reader.get(width) || !reader.get(height)
        || !reader.get(pointsWidth) || !reader.get(pointsHeight)
        || !fitsBox(width, fitWidth) || !fitsBox(height, fitHeight)
        || !reader.get(rows, std::uint64_t(width) * std::uint64_t(height) * 4) || !reader.atEnd() || reply.taken < 0)
        return std::nullopt;
    reply.outcome = PictureReply::Outcome(outcome);
    reply.refusal = refusal.toStdString();
    reply.stated = QSize(statedWidth, statedHeight);
    reply.unenforced = flags & 3;
    reply.last = (flags & 4) != 0;
    // Other outcomes carry no bitmap, so their sizes need no further check.
    if (reply.outcome != PictureReply::Outcome::picture)
        return reply;
    // Every row whole, and the points those the raster is shown at, within the box.
    if (width <= 0 || height <= 0 || rows.size() != qsizetype(width) * height * 4
        || !fitted(width, pointsWidth, fitWidth) || !fitted(height, pointsHeight, fitHeight))
        return std::nullopt;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    // A null image means its memory could not be had.
    if (bitmap.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.scanLine(y), rows.constData() + qsizetype(y) * width * 4, std::size_t(width) * 4);
    reply.bitmap = std::move(bitmap);
    reply.points = QSizeF(pointsWidth, pointsHeight);
    return reply;
}

} // namespace velquine
