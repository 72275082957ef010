#pragma once

// A folder in which no file can be made while an object of this lives, by any thread of the process: its
// permissions allow reading only, and the superuser, whom permissions do not stop, acts as another user
// ("nobody") meanwhile, which the C library makes every thread do. The folders above are opened for that user to
// pass through; what the process writes meanwhile elsewhere must be open to that user too.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velquine::testing {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder)
    {
        EXPECT_EQ(::chmod(folder_.c_str(), 0555), 0);
        if (::geteuid() != 0)
            return;
        for (std::filesystem::path above = std::filesystem::path(folder_).parent_path();
             !above.empty() && above != above.root_path(); above = above.parent_path()) {
            struct stat status {};
            if (::stat(above.c_str(), &status) == 0)
                ::chmod(above.c_str(), (status.st_mode & 07777) | 0011);
        }
        EXPECT_EQ(::seteuid(65534), 0);
        acting_ = true;
    }
    ~ReadOnlyFolder()
    {
        if (acting_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
        ::chmod(folder_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string folder_;
    bool acting_ = false;
};

} // namespace velquine::testing
