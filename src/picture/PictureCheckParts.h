#pragma once

// What the checks of the formats share among their files (PictureChecks.cpp, MngChecks.cpp): reading numbers
// and PNG chunks from a file's bytes, a JPEG stream's frame and scans, and the sentences they refuse with.

#include "picture/PictureChecks.h"

#include <QSize>

#include <cstdint>
#include <string>
#include <string_view>

namespace velquine::checks {

// A whole number as the sentences write it: "4,294,967,295".
std::string number(std::int64_t value);

// Big- and little-endian numbers at a place in the bytes; zero past their end.
std::uint32_t be(std::string_view data, std::size_t at, int length);
std::uint32_t le(std::string_view data, std::size_t at, int length);

QSize sizeOf(std::int64_t width, std::int64_t height);
// The statement of a picture of the size and bits, refused when its pixels pass the allocation limit.
PictureStatement sized(QSize size, int bitsPerPixel);

// Calls visit(type, length, room) for the chunks of a PNG file in order, room being the bytes of the file after
// the chunk's length and type, until visit answers false or a chunk runs past the end.
template <class Visit>
void forEachPngChunk(std::string_view data, Visit&& visit)
{
    std::size_t at = 8;
    while (at + 8 <= data.size()) {
        const std::uint32_t length = be(data, at, 4);
        const std::size_t room = data.size() - at - 8;
        // The length and the checksum after the data lie within the file, or the walk ends there.
        if (!visit(data.substr(at + 4, 4), length, room) || std::uint64_t(length) + 4 > room)
            return;
        at += 8 + std::size_t(length) + 4;
    }
}
// Why a file (of the format named) is damaged whose chunk states more bytes than it holds.
std::string chunkDamage(const char* format, std::string_view type, std::uint32_t length);

// What a JPEG stream states: the size and components of its frame, and its scans.
struct JpegFrame {
    QSize size;
    int components = 3;
    std::int64_t scans = 0;
};
JpegFrame readJpegFrame(std::string_view data);
// Why a JPEG stream of so many scans over pixels (the subject names it) is not decoded, or nothing.
std::string scanRefusal(const std::string& subject, std::int64_t scans, std::int64_t pixelsPerScan);

// An MNG or JNG file's frame and pictures, and the loops it plays before its first frame shows (MngChecks.cpp).
PictureStatement inspectMng(std::string_view data);

} // namespace velquine::checks
