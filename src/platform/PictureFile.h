#pragma once

// The one way a file that may become a picture is read (a file dropped on the canvas or an image well, chosen
// through Choose…, Add Photo or Insert ▸ Image…), before the picture reader sees its bytes.
//
// It is read as a BoundedFile, no further than a bound, and in pieces, asking between two whether to stop: a
// cancel, a quit or a termination signal ends the read at once. Any other file than a regular one is refused with
// the reason (FileKind), and so is one there is no memory for.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Base64.h"

namespace velquine {

class PictureFile {
public:
    // The most one file may hold.
    static constexpr std::int64_t largest = std::int64_t(256) << 20;
    // The most the files of one drop may hold together.
    static constexpr std::int64_t togetherLargest = std::int64_t(512) << 20;
    // What reading a file came to: its bytes, or the reason for the user why there are none (empty when the read
    // was stopped).
    struct Read {
        std::optional<Bytes> bytes;
        std::string refusal;
        bool tooLarge = false; // refused as larger than the bound
        bool stopped() const { return !bytes && refusal.empty(); }
    };

    // Reads the file at the path whole on the calling thread, at most `most` bytes (a larger one is refused), in
    // pieces; stop is asked before each.
    static Read read(const std::string& path, const std::function<bool()>& stop, std::int64_t most = largest);

    // The reasons for the user.
    static std::string tooLarge(std::int64_t most);
    static std::string tooLargeTogether(std::int64_t most);
};

} // namespace velquine
