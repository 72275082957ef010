#pragma once

// The room a save of a map needs, asked before it writes anything: what the save will write, on each disk it
// writes to. A save (DocumentArchive::writeProject) builds the map's database in a working copy in the data folder,
// copies it into a scratch folder in the cache folder and zips it from there, stored whole, into a new file beside
// the map; when the data or cache folder cannot take it, it builds the database in a scratch folder beside the map
// instead. What one step leaves on a disk while the next writes there counts together.

#include <cstdint>
#include <string>

namespace velquine {

class SaveRoom {
public:
    // The zip's records around the one entry of a map's archive, at most.
    static constexpr std::uint64_t archiveRecords = 1024;

    // The room a database measured at that size takes in a save: a little more, as the map may have grown since.
    static std::uint64_t databaseRoom(std::uint64_t measured);
    // 0 when the disks have room for a save to url of a database measured at that size, in one of the save's two
    // ways; else ENOSPC, with the map's folder in folder (which the save needs room in either way). A disk whose
    // room is not known counts as having it: the save finds out.
    static int blocked(const std::string& url, std::uint64_t databaseSize, std::string* folder);
};

} // namespace velquine
