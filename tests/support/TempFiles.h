#pragma once

// Throw-away folders and whole files as bytes, for the tests that read and write files.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velquine::testing {

// A throw-away folder; its paths are plain and absolute.
class Folder {
public:
    Folder() { EXPECT_TRUE(dir_.isValid()); }
    std::string path() const { return dir_.path().toStdString(); }
    std::string operator/(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir_;
};

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of the size whose bytes are all holes: nothing is written to the disk.
inline void makeSparse(const std::string& path, std::int64_t size)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, off_t(size)), 0);
    ::close(file);
}

// Lets a read that waits on the pipe at the path go on, and every later open of the path too: the open waiting
// is given a writer that leaves at once (its reads end), and the pipe's name then names an empty file.
inline void releasePipe(const std::string& path)
{
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ::unlink(path.c_str());
    writeBytes(path, "");
    if (writer >= 0)
        ::close(writer);
}

// The names in a folder, sorted.
inline std::vector<std::string> folderNames(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace velquine::testing
