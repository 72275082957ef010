/*
 * Stores each document's window frame text in user defaults as a JSON array of [key, frame] string
 * pairs, newest first. frame() looks a path up. note() rereads the whole list, moves the path's
 * entry to the front and keeps at most maximumCount. Both turn the path into its key through
 * pathAsText, so the two look up the same key for one path.
 */
#include "platform/WindowFrames.h"

#include <vector>

#include "base/FilePaths.h"
#include "platform/Json.h"
#include "platform/KeyedValue.h"
#include "platform/UserDefaults.h"

namespace velquine {

namespace {

// The key of the file's frame: its path (a document's, as the document keeps it) as stored text.
std::string keyOf(const std::string& path)
{
    return pathAsText(path);
}

using Entry = std::pair<std::string, std::string>;

std::vector<Entry> stored()
{
    std::vector<Entry> entries;
    // No setting yet gives an empty list.
    const std::optional<std::string> text = UserDefaults::standard().stringForKey(std::string(WindowFrames::settingsKey));
    if (!text)
        return entries;
    try {
        const KeyedValue list = Json::read(*text);
        if (!list.isArray())
            return entries;
        for (const KeyedValue& item : list.asArray()) {
            // Items of another shape are skipped one by one, so one bad item does not drop the
            // rest.
            if (!item.isArray() || item.asArray().size() != 2)
                continue;
            const KeyedValue& path = item.asArray()[0];
            const KeyedValue& frame = item.asArray()[1];
            if (path.isString() && frame.isString())
                entries.emplace_back(path.asString(), frame.asString());
        }
    } catch (const std::exception&) {
        return {}; // a damaged list is started afresh
    }
    return entries;
}

} // namespace

std::optional<std::string> WindowFrames::frame(const std::string& path)
{
    const std::string absolute = keyOf(path);
    // Reads the settings anew on each call; note keeps one entry per key, so the first match is
    // the only one.
    for (const auto& [stored, frame] : stored())
        if (stored == absolute)
            return frame;
    return std::nullopt;
}

void WindowFrames::note(const std::string& path, const std::string& frame)
{
    const std::string absolute = keyOf(path);
    std::vector<Entry> entries = stored();
    // Removing the old entry first keeps one entry per path; with 50 entries kept, noting a new
    // 51st path drops the oldest.
    std::erase_if(entries, [&](const Entry& entry) { return entry.first == absolute; });
    entries.insert(entries.begin(), {absolute, frame});
    if (entries.size() > maximumCount)
        entries.resize(maximumCount);
    KeyedValue::Array items;
    for (const auto& [stored, frame] : entries)
        items.push_back(KeyedValue::array({KeyedValue(stored), KeyedValue(frame)}));
    UserDefaults::standard().set(std::string(settingsKey), Json::write(KeyedValue(std::move(items))));
}

} // namespace velquine
