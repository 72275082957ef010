#include "base/FilePaths.h"

#include "base/Hex.h"
#include "base/Utf8.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace velquine {

namespace {

constexpr std::string_view urlStart = "file://";
// The numbers a name free in its folder is looked for with: a folder holding every one gets the last, and the
// question whether to replace it.
constexpr int maximumNumbered = 1000;

bool keptInURL(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

} // namespace

std::string absolutePath(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // From the working folder as the kernel has it (getcwd: its links already followed).
    const fs::path absolute = fs::absolute(toPath(path), error);
    // An empty path, or one fs::absolute fails on, is returned as given.
    if (error || path.empty())
        return path;
    const fs::path name = absolute.filename();
    // A path that ends in a folder ("x/..", "x/.", "x/") is that folder, resolved whole.
    const bool folderOnly = name.empty() || name == "." || name == "..";
    // Only the folder is resolved, so a final link keeps its own name: for "/a/link", /a is
    // canonicalised and "link" appended.
    const fs::path folder = fs::weakly_canonical(folderOnly ? absolute : absolute.parent_path(), error);
    if (error)
        return fromPath(absolute);
    return fromPath(folderOnly ? folder : folder / name);
}

std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(toPath(path), error);
    // A file that does not exist makes canonical fail, and the fallback resolves only its folder.
    return error ? absolutePath(path) : fromPath(canonical);
}

std::string nameAsText(const std::string& folder, const std::string& base, const std::string& extension)
{
    const auto named = [&](const std::string& text) { return extension.empty() ? text : text + "." + extension; };
    if (isValidUtf8(base))
        return named(base);
    std::string text;
    for (std::size_t at = 0; at < base.size();) {
        const std::size_t length = utf8SequenceLength(base, at);
        // Each byte that starts no valid sequence becomes one "_". The scan advances by at least
        // one byte, so it never stalls.
        text += length > 0 ? base.substr(at, length) : std::string("_");
        at += std::max<std::size_t>(length, 1);
    }
    const auto taken = [&](const std::string& name) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(toPath(folder) / toPath(name), error));
    };
    std::string name = named(text);
    for (int number = 2; number <= maximumNumbered && taken(name); ++number)
        name = named(text + " " + std::to_string(number));
    return name;
}

std::string pathAsText(const std::string& path)
{
    if (isValidUtf8(path) && !path.starts_with(urlStart))
        return path;
    std::string text(urlStart);
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInURL(byte)) {
            text += c;
        } else {
            text += '%';
            appendHexByte(text, byte, HexCase::upper);
        }
    }
    return text;
}

std::string pathFromText(const std::string& text)
{
    if (!text.starts_with(urlStart))
        return text;
    std::string path;
    for (std::size_t at = urlStart.size(); at < text.size(); ++at) {
        // A '%' is decoded only when two characters follow and both are hex digits. "%2F" becomes
        // '/', while "%4G" is kept literally.
        const int high = text[at] == '%' && at + 2 < text.size() ? hexDigitValue(text[at + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[at + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            path += text[at];
        }
    }
    return path;
}

} // namespace velquine
