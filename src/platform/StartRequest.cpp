/*
 * Encodes a start request into the bytes sent over the socket, and reads one back from bytes that
 * may have arrived only in part. bytes() writes the magic, then little-endian 32-bit numbers and
 * raw text in the header's order. read() walks the same order with a Cursor and checks each
 * announced length against its bound before it waits for the bytes that length announces, so it
 * answers incomplete (wait for more), refused or complete. validPath and validStartupId serve both
 * fits() and read(), so a request that fits() is one that read() takes once all its bytes are in.
 */
#include "platform/StartRequest.h"

#include <algorithm>

namespace velquine {

namespace {

constexpr char magic[] = "VQS1";
// Four: the literal's terminating NUL is not sent.
constexpr std::size_t magicBytes = sizeof magic - 1;

void putNumber(std::string& out, std::uint32_t number)
{
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((number >> shift) & 0xff));
}

bool validPath(const std::string& path)
{
    // A path that is empty or does not start with '/' fails; it may hold any other byte, including
    // bytes that are not UTF-8.
    return !path.empty() && path.size() <= StartRequest::maximumPathBytes && path.front() == '/'
        && path.find('\0') == std::string::npos;
}

bool validStartupId(const std::string& id)
{
    // Each byte must be printable ASCII other than space, so bytes 0x80 and up fail whether char
    // is signed or not; an empty id passes.
    return id.size() <= StartRequest::maximumStartupIdBytes
        && std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Reads the received bytes in order; each read fails once they have ended.
class Cursor {
public:
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
    bool number(std::uint32_t* value)
    {
        // Subtracting first cannot overflow, because at_ never passes the size, while at_ + 4
        // could.
        if (bytes_.size() - at_ < 4)
            return false;
        *value = 0;
        // Reassembles little-endian: byte 3 is shifted in first, so the bytes 04 03 02 01 give
        // 0x01020304.
        for (int i = 3; i >= 0; --i)
            *value = (*value << 8) | static_cast<unsigned char>(bytes_[at_ + std::size_t(i)]);
        at_ += 4;
        return true;
    }
    bool text(std::size_t length, std::string* value)
    {
        if (bytes_.size() - at_ < length)
            return false;
        value->assign(bytes_, at_, length);
        at_ += length;
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

} // namespace

bool StartRequest::fits() const
{
    return paths.size() <= maximumPaths && std::all_of(paths.begin(), paths.end(), validPath)
        && validStartupId(startupId);
}

std::string StartRequest::bytes() const
{
    std::string out(magic, magicBytes);
    putNumber(out, userTime);
    putNumber(out, std::uint32_t(startupId.size()));
    out += startupId;
    putNumber(out, std::uint32_t(paths.size()));
    for (const std::string& path : paths) {
        putNumber(out, std::uint32_t(path.size()));
        out += path;
    }
    return out;
}

// Decodes into a local and moves it into *request only on complete, so request is untouched on
// incomplete or refused. The magic check compares only the bytes that have arrived: "VQ" waits for
// more, while "VX" is refused.
StartRequest::Read StartRequest::read(const std::string& received, StartRequest* request)
{
    // Each length is checked before the bytes it announces are waited for: a request that cannot be is refused at
    // once, not read on.
    if (received.compare(0, magicBytes, magic, std::min(received.size(), magicBytes)) != 0)
        return Read::refused;
    std::string skipped;
    Cursor cursor(received);
    StartRequest read;
    std::uint32_t length = 0;
    // The magic was checked above and is only stepped over here; fewer than 12 bytes so far means
    // incomplete.
    if (!cursor.text(magicBytes, &skipped) || !cursor.number(&read.userTime) || !cursor.number(&length))
        return Read::incomplete;
    // Bounded before any wait: a length of 0xffffffff is refused at once rather than waited on for
    // 4 GiB.
    if (length > maximumStartupIdBytes)
        return Read::refused;
    if (!cursor.text(length, &read.startupId))
        return Read::incomplete;
    if (!validStartupId(read.startupId))
        return Read::refused;
    std::uint32_t count = 0;
    if (!cursor.number(&count))
        return Read::incomplete;
    if (count > maximumPaths)
        return Read::refused;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!cursor.number(&length))
            return Read::incomplete;
        // Zero is refused here, before any wait, since validPath would refuse the empty path
        // anyway.
        if (length == 0 || length > maximumPathBytes)
            return Read::refused;
        std::string path;
        if (!cursor.text(length, &path))
            return Read::incomplete;
        if (!validPath(path))
            return Read::refused;
        read.paths.push_back(std::move(path));
    }
    *request = std::move(read);
    return Read::complete;
}

// Takes the digits after the last "_TIME": "abc_TIME12345" gives 12345. A non-digit after it,
// nothing after it, or a value past 32 bits gives 0.
std::uint32_t StartRequest::timeOfStartupId(const std::string& startupId)
{
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string::npos || at + 5 >= startupId.size())
        return 0;
    std::uint64_t time = 0;
    for (std::size_t i = at + 5; i < startupId.size(); ++i) {
        const char c = startupId[i];
        // Checked before each multiply, time stays at most 0xffffffff × 10 + 9 within 64 bits,
        // however many digits follow.
        if (c < '0' || c > '9' || time > 0xffffffffu)
            return 0;
        time = time * 10 + std::uint64_t(c - '0');
    }
    return time > 0xffffffffu ? 0 : std::uint32_t(time);
}

} // namespace velquine
