/*
 * Encodes a QImage as PNG bytes. Rows are turned into 8-bit RGB or RGBA, filtered, and deflated in
 * bands on worker threads, with at most cores() bands outstanding at once. finish() joins every
 * worker, splices the bands' raw deflate data into one zlib stream with a combined Adler-32, and
 * wraps it in IHDR, optional pHYs, IDAT and IEND chunks. Bands must be added in row order, because
 * a band counts as the last once the rows added reach the height. writePNG cuts one picture into
 * between one and cores() bands of equal share.
 */
#include "platform/PngWriter.h"

#include <QRgb>

#include <zlib.h>

#include "platform/OutOfMemory.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

namespace velquine {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Below this many rows a band is not worth a thread of its own.
constexpr int minimumRowsPerBand = 256;
// The zlib stream is cut into IDAT chunks of 1 MiB; for example, a 2.5 MiB stream becomes three
// chunks.
constexpr std::size_t idatChunkSize = 1 << 20;

// PNG integers are big-endian, so the most significant byte is pushed first.
void put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC covers the type and the data but not the length, which is why it starts at `start`,
// after the length.
void putChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

// Decides whether the PNG needs alpha: one pixel with alpha below 255 makes it RGBA, and an image
// without an alpha channel is never scanned.
bool everyPixelOpaque(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return true;
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (std::any_of(row, row + width, [](QRgb pixel) { return qAlpha(pixel) != 255; }))
            return false;
    }
    return true;
}

} // namespace

struct PngEncoder::Layout {
    // Set from the constructor's alpha argument, not from the source format.
    bool alpha = false;          // RGBA rather than RGB
    bool premultiplied = false;  // the source's colours are premultiplied by alpha
    std::size_t width = 0;
    // Pixel bytes per row without the filter byte: width × 3 for RGB, width × 4 for RGBA.
    std::size_t rowBytes = 0;
};

// One band of rows as raw deflate data: ended by a sync flush (byte-aligned, not final) so that the next
// band's data can follow it, or finished when it is the last band. adler is the checksum of the band's
// filtered bytes alone, to be combined with the others'.
struct PngEncoder::Band {
    // Keeps a reference to the source so the worker can read its rows after addRows has returned.
    QImage picture;
    int firstRow = 0;
    int endRow = 0;
    Bytes deflated;
    // deflated may be larger than what was written; only the first `used` bytes are compressed
    // data.
    std::size_t used = 0;
    // 1 is Adler-32's starting value, so a band with no bytes combines as a no-op.
    uLong adler = 1;
    std::size_t rawSize = 0;
    bool ok = false;
    bool ranOut = false;
};

namespace {

using Layout = PngEncoder::Layout;
using Band = PngEncoder::Band;

// Premultiplied pixels are unpremultiplied, because PNG stores straight alpha.
void convertRow(const QImage& picture, int y, const Layout& layout, std::uint8_t* out)
{
    const auto* pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    const QRgb* end = pixel + layout.width;
    if (!layout.alpha) {
        for (; pixel != end; ++pixel, out += 3) {
            out[0] = static_cast<std::uint8_t>(qRed(*pixel));
            out[1] = static_cast<std::uint8_t>(qGreen(*pixel));
            out[2] = static_cast<std::uint8_t>(qBlue(*pixel));
        }
        return;
    }
    for (; pixel != end; ++pixel, out += 4) {
        const QRgb straight = layout.premultiplied ? qUnpremultiply(*pixel) : *pixel;
        out[0] = static_cast<std::uint8_t>(qRed(straight));
        out[1] = static_cast<std::uint8_t>(qGreen(straight));
        out[2] = static_cast<std::uint8_t>(qBlue(straight));
        out[3] = static_cast<std::uint8_t>(qAlpha(straight));
    }
}

// Output room is grown so that at least 64 KiB are free, doubling the buffer each time. The room
// is capped at 1 GiB so it fits in uInt. A non-final flush is complete only when all input was
// taken and output space remained, which means deflate had nothing left to write.
bool feed(z_stream& stream, const std::uint8_t* data, std::size_t size, int flush, Band& band)
{
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
        if (band.deflated.size() - band.used < 65536)
            band.deflated.resize(std::max<std::size_t>(band.deflated.size() * 2, band.used + 65536));
        const std::size_t room = std::min<std::size_t>(band.deflated.size() - band.used, 1u << 30);
        stream.next_out = band.deflated.data() + band.used;
        stream.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream, flush);
        band.used += room - stream.avail_out;
        if (result == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0)
            return true;
    }
}

void compressRows(const Layout& layout, bool last, Band& band)
{
    const QImage& picture = band.picture;
    z_stream stream{};
    // The negative window bits give raw deflate without a zlib header or trailer, so bands can be
    // joined; finish() writes the header and the combined checksum once.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        return;
    Bytes previous(layout.rowBytes, 0);
    Bytes current(layout.rowBytes);
    Bytes filtered(layout.rowBytes + 1);
    // The first row of a later band is filtered against the real row above it, so the joined
    // stream decodes as a single image.
    if (band.firstRow > 0)
        convertRow(picture, band.firstRow - 1, layout, previous.data());
    bool ok = true;
    for (int y = band.firstRow; ok && y < band.endRow; ++y) {
        // "Up", but for a band's first row when the row above is in another picture: "None" (the same
        // bytes against zeros, without telling the reader to add a row it has and this band had not).
        filtered[0] = y == 0 ? 0 : 2;
        convertRow(picture, y, layout, current.data());
        // Subtraction wraps modulo 256: a current byte of 10 over a previous byte of 200 gives 66.
        for (std::size_t i = 0; i < layout.rowBytes; ++i)
            filtered[i + 1] = static_cast<std::uint8_t>(current[i] - previous[i]);
        // The checksum includes each row's filter byte, and rawSize counts those bytes too,
        // because adler32_combine needs the band's exact length.
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        band.rawSize += filtered.size();
        // A band of rows 0 to 300 that is not the last ends row 299 with a sync flush; the last
        // band finishes its stream.
        const int flush = y + 1 < band.endRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        ok = feed(stream, filtered.data(), filtered.size(), flush, band);
        // After the swap, previous holds this row's converted bytes for the next row's Up filter.
        std::swap(previous, current);
    }
    deflateEnd(&stream);
    band.ok = ok;
    band.picture = QImage();  // the rows are no longer needed
}

// On a thread of its own, which must let nothing escape: memory running out leaves the band not done, and says so.
void compressBand(const Layout& layout, bool last, Band& band) noexcept
{
    try {
        compressRows(layout, last, band);
    } catch (...) {
        band.ok = false;
        band.ranOut = true;
        band.deflated = Bytes();
        band.picture = QImage();
    }
}

} // namespace

int PngEncoder::cores()
{
    // hardware_concurrency() may return 0, so the count is kept between 1 and 8.
    return static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
}

PngEncoder::PngEncoder(int width, int height, bool alpha, int dotsPerMeterX, int dotsPerMeterY)
    : layout_(std::make_unique<Layout>()), width_(width), height_(height), dotsPerMeterX_(dotsPerMeterX),
      dotsPerMeterY_(dotsPerMeterY)
{
    layout_->alpha = alpha;
    // A negative width gives zero row bytes; finish() then refuses it.
    layout_->width = std::size_t(std::max(0, width));
    layout_->rowBytes = layout_->width * (alpha ? 4 : 3);
}

PngEncoder::~PngEncoder()
{
    // The workers write into bands_, so each must be joined before the bands are destroyed.
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

void PngEncoder::addRows(const QImage& picture, int firstRow, int endRow)
{
    const QImage::Format format = picture.format();
    // Every other format is converted, so convertRow can always read 32-bit QRgb values.
    const QImage source = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                                  || format == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    layout_->premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
    // A band of the wrong width, or with an empty or out-of-range row span, marks the whole
    // encoding failed; finish() then returns nothing.
    if (source.width() != width_ || firstRow < 0 || endRow > source.height() || firstRow >= endRow) {
        failed_ = true;
        return;
    }
    // At most one band per core is waiting or being compressed.
    if (int(workers_.size()) - joined_ >= cores())
        workers_[std::size_t(joined_++)].join();
    auto band = std::make_unique<Band>();
    band->picture = source;
    band->firstRow = firstRow;
    band->endRow = endRow;
    rowsAdded_ += endRow - firstRow;
    // The count is cumulative: with a height of 1000, the band whose rows bring the total to 1000
    // is the one that finishes the stream.
    const bool last = rowsAdded_ >= height_;
    // The band lives behind a unique_ptr, so this pointer stays valid while bands_ grows.
    Band* work = band.get();
    // The worker gets its own copy of the layout.
    const Layout layout = *layout_;
    bands_.push_back(std::move(band));
    try {
        workers_.emplace_back([layout, last, work] { compressBand(layout, last, *work); });
    } catch (const std::system_error&) {
        // No thread could be made (its stack is memory too): the band is compressed here.
        compressBand(layout, last, *work);
    }
}

std::optional<Bytes> PngEncoder::finish()
{
    // The bands are read only after every worker has been joined.
    for (; joined_ < int(workers_.size()); ++joined_)
        workers_[std::size_t(joined_)].join();
    if (failed_ || rowsAdded_ != height_ || width_ <= 0 || height_ <= 0)
        return std::nullopt;
    // This is a zlib header for deflate with a 32 KiB window; 0x7801 is a multiple of 31, as the
    // check bits require.
    Bytes stream{0x78, 0x01};
    uLong adler = 1;
    for (const std::unique_ptr<Band>& band : bands_) {
        OutOfMemory::unless(!band->ranOut);
        if (!band->ok)
            return std::nullopt;
        stream.insert(stream.end(), band->deflated.begin(), band->deflated.begin() + std::ptrdiff_t(band->used));
        // Joins each band's checksum to the running one using the band's raw length, giving the
        // Adler-32 of the whole filtered image.
        adler = adler32_combine(adler, band->adler, static_cast<z_off_t>(band->rawSize));
        *band = Band();
    }
    // The zlib trailer: the combined Adler-32, big-endian.
    put32(stream, static_cast<std::uint32_t>(adler));

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(width_));
    put32(header, static_cast<std::uint32_t>(height_));
    // The fields are bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter method
    // and no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(layout_->alpha ? 6 : 2), 0, 0, 0});
    putChunk(out, "IHDR", header.data(), header.size());
    // pHYs is written only when both resolutions are positive; unit 1 means dots per metre.
    if (dotsPerMeterX_ > 0 && dotsPerMeterY_ > 0) {
        Bytes resolution;
        put32(resolution, static_cast<std::uint32_t>(dotsPerMeterX_));
        put32(resolution, static_cast<std::uint32_t>(dotsPerMeterY_));
        resolution.push_back(1);  // per metre
        putChunk(out, "pHYs", resolution.data(), resolution.size());
    }
    // Each chunk adds 12 bytes (length, type and CRC), plus room for IHDR-sized leftovers and
    // IEND.
    out.reserve(out.size() + stream.size() + (stream.size() / idatChunkSize + 2) * 12);
    for (std::size_t at = 0; at < stream.size(); at += idatChunkSize)
        putChunk(out, "IDAT", stream.data() + at, std::min(idatChunkSize, stream.size() - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

std::optional<Bytes> writePNG(const QImage& picture, int dotsPerMeterX, int dotsPerMeterY)
{
    if (picture.isNull())
        return std::nullopt;
    PngEncoder encoder(picture.width(), picture.height(), !everyPixelOpaque(picture), dotsPerMeterX, dotsPerMeterY);
    // For a height of 1000 and 8 cores this gives 1000 / 256 = 3 bands: rows 0–333, 333–666 and
    // 666–1000. Pictures under 512 rows get one band.
    const int bandCount = std::clamp(picture.height() / minimumRowsPerBand, 1, PngEncoder::cores());
    for (int i = 0; i < bandCount; ++i)
        encoder.addRows(picture, int(std::int64_t(picture.height()) * i / bandCount),
                        int(std::int64_t(picture.height()) * (i + 1) / bandCount));
    return encoder.finish();
}

} // namespace velquine
