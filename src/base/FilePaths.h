#pragma once

// Paths as the program holds them: the file system's own bytes in a std::string, UTF-8 text for nearly every name,
// and kept byte for byte for a name that is not (a name from an old archive or a network share in Latin-1 is a
// legal name, and the only name of its file). Text made of a path for the user may replace such bytes; a path
// kept in a store of text goes through pathAsText.

#include <filesystem>
#include <string>

namespace velquine {

inline std::filesystem::path toPath(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string fromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path from the root as the kernel reaches the file: its folder with every link followed and "." and ".."
// taken as the kernel takes them (after a link to a folder, ".." is the parent of the link's folder, not the
// folder the link stands in), and the last name kept as given, a link too, so that the file keeps the name the user
// gave it (a save through a link writes the link's file). The part of the folder that is not there is taken by
// its names; a folder that cannot be looked into is left for the kernel to resolve.
std::string absolutePath(const std::string& path);
// The path with every link followed, by which two names of one file compare equal; absolutePath for a file that
// is not there.
std::string canonicalPath(const std::string& path);

// The name "base.extension" (base alone with no extension) for a file in the folder, as UTF-8 text, which is all a
// panel of names shows and gives back: a base that is not text would come back with replacement characters, a
// name of its own that may be another file's. Such a base is offered as its text with "_" for each byte that is
// not, numbered ("base 2") until no file in the folder has the name, so that the name names no other file.
std::string nameAsText(const std::string& folder, const std::string& base, const std::string& extension);

// A path as UTF-8 text that any store of text keeps: the path itself when it is UTF-8 text, else a "file://" URL
// whose every byte other than an ASCII letter, digit, '/', '-', '.', '_' or '~' is written %XX.
std::string pathAsText(const std::string& path);
// The path that a text made by pathAsText (or a plain path, as stored before) names.
std::string pathFromText(const std::string& text);

} // namespace velquine
