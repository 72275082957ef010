/*
 * Reads and writes the recent list as one JSON array string in the user defaults; paths() and
 * note() each start from stored(), and paths() writes the list back, without the missing files,
 * only when some were dropped.
 */
#include "platform/RecentDocuments.h"

#include <algorithm>
#include <filesystem>

#include "base/FilePaths.h"
#include "platform/Json.h"
#include "platform/KeyedValue.h"
#include "platform/UserDefaults.h"

namespace velquine {

std::vector<std::string> RecentDocuments::stored()
{
    std::vector<std::string> paths;
    const std::optional<std::string> text = UserDefaults::standard().stringForKey(std::string(settingsKey));
    if (!text)
        return paths;
    try {
        const KeyedValue list = Json::read(*text);
        if (!list.isArray())
            return paths;
        // Items that are not strings, or are empty, are skipped without discarding the rest of the
        // list.
        for (const KeyedValue& item : list.asArray())
            if (item.isString() && !item.asString().empty())
                paths.push_back(pathFromText(item.asString()));
    } catch (const std::exception&) {
        return {}; // a damaged list is started afresh
    }
    return paths;
}

void RecentDocuments::store(const std::vector<std::string>& paths)
{
    KeyedValue::Array items;
    for (const std::string& path : paths)
        items.emplace_back(pathAsText(path));
    UserDefaults::standard().set(std::string(settingsKey), Json::write(KeyedValue(std::move(items))));
}

std::vector<std::string> RecentDocuments::paths()
{
    const std::vector<std::string> all = stored();
    std::vector<std::string> present;
    for (const std::string& path : all) {
        std::error_code error;
        // With the error code, a path that cannot be checked does not throw; it counts as absent.
        if (std::filesystem::is_regular_file(toPath(path), error))
            present.push_back(path);
    }
    if (present.size() != all.size())
        store(present);
    return present;
}

void RecentDocuments::note(const std::string& path)
{
    std::vector<std::string> paths = stored();
    // Removing any earlier copy first keeps each path once: noting B in [A, B, C] gives [B, A, C].
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > maximumCount)
        paths.resize(maximumCount);
    store(paths);
}

void RecentDocuments::clear()
{
    store({});
}

} // namespace velquine
