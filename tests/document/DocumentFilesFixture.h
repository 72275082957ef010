#pragma once

// Documents saved and opened through files on disk under test: the entries and scratch folders they leave,
// children run without privileges or with mounts of their own, and the fixture with a rich project.

#include "DocumentFilesTestSupport.h"
#include "DocumentTestSupport.h"
#include "document/DocumentFactory.h"
#include "support/FileSizeLimit.h"
#include "support/PicturesRead.h"

#include "document/VQDocumentFiles.h"
#include "files/Database.h"
#include "files/ProjectWriter.h"
#include "files/QXZipArchive.h"
#include "sql/Connection.h"

#include <csignal>
#include <cstdlib>
#include <limits>
#include <random>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velquine::testing {

constexpr const char* ownType = "io.kelvarn.velquine.mindmap";
const std::string newerVersionText = "The document format version is v3.0. This app only supports documents up to "
                                     "version v2.0. Please update Velquine to the newest version!";

struct ArchiveEntry {
    std::string name;
    QXZipEntryInfo info;
};

inline std::vector<ArchiveEntry> archiveEntries(const std::string& archive, const std::string& into)
{
    std::vector<ArchiveEntry> entries;
    const bool unzipped = QXZipArchive::unzipFileAtPath(
        archive, into,
        [&](const std::string& entry, const QXZipEntryInfo& info, long, long) { entries.push_back({entry, info}); },
        nullptr);
    EXPECT_TRUE(unzipped);
    return entries;
}

// The scratch folders in the caches and the working copies of saves made for them.
inline std::vector<std::string> scratchState()
{
    std::vector<std::string> state = folderNames(cacheFolder());
    for (const std::string& name : folderNames(Database::workingFolder()))
        state.push_back("working:" + name);
    return state;
}

// Runs the body once prepare has succeeded, then ends the process with the body's code: 77 when the preparation
// failed, 254 when the body threw.
[[noreturn]] inline void runThenEnd(const std::function<bool()>& prepare, const std::function<int()>& body)
{
    int code = 255;
    try {
        code = prepare() ? body() : 77;
    } catch (...) {
        code = 254;
    }
    std::_Exit(code);
}

// Runs the body in a child process once prepare has succeeded there. The exit code of the body, 77 when the
// preparation failed, 254 when the body threw, -1 when a signal ended it; an end other than 0 or 77 fails the test
// here too, showing what the child wrote. The child is this program started anew (a death test in the thread-safe
// style) and run up to here: a bare fork of it, threaded, could wait for ever on a lock another thread held.
inline int runInChild(const std::function<bool()>& prepare, const std::function<int()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int code = -1;
    const auto ended = [&code](int status) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 0 || code == 77;
    };
    EXPECT_EXIT(runThenEnd(prepare, body), ended, "");
    return code;
}

// Runs the body in a child process; as the superuser the child first becomes "nobody" with a home of its
// own, so that folder permissions bind. The exit code of the body, 77 when the child could not drop its rights.
inline int runUnprivileged(const std::string& home, const std::function<int()>& body)
{
    return runInChild(
        [&] {
            if (::geteuid() != 0)
                return true;
            ::setenv("HOME", home.c_str(), 1);
            return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        },
        body);
}

// Every item below the program's folder in the data folder, where the working copies of saves lie.
inline std::vector<std::string> programFolderState()
{
    std::vector<std::string> state;
    std::error_code error;
    const std::string program = Database::programFolder();
    for (std::filesystem::recursive_directory_iterator it(program, error), end; !error && it != end;
         it.increment(error))
        state.push_back(it->path().lexically_relative(program).string());
    std::sort(state.begin(), state.end());
    return state;
}

// Writes the text to a file of /proc; false when it cannot.
inline bool writeProcFile(const char* path, const std::string& text)
{
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = descriptor >= 0 && ::write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    if (descriptor >= 0)
        ::close(descriptor);
    return written;
}

// Mounts of this process's own from here on: as the superuser directly, else as the superuser of a user
// namespace of its own where the system allows one. False when neither is allowed.
inline bool ownMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs the body in a child process with mounts of its own: a small file system mounted over a folder there
// fills up for real, and nobody else sees it. The exit code of the body, 77 when the system gives no mounts.
inline int runWithOwnMounts(const std::function<int()>& body)
{
    return runInChild(ownMounts, body);
}

// An empty file system of about that many bytes over the folder, made first; false when it cannot be mounted.
inline bool mountSmallDisk(const std::string& folder, std::uintmax_t bytes)
{
    std::filesystem::create_directories(folder);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

class DocumentFiles : public DocumentTest {
protected:
    // Listens for the test's whole length (the document holds its listeners weakly).
    void attach() { kept.push_back(listen()); }
    std::vector<std::shared_ptr<RecordingListener>> kept;

    // A document archive of the rich project at the path.
    void saveRichProject(const std::string& path)
    {
        VQDocument source;
        source.projectForLoading() = richProject();
        std::optional<std::string> error;
        ASSERT_TRUE(source.writeToURL(path, ownType, &error)) << error.value_or("");
    }
    // A bare document database of the project at the path.
    static void saveBareDatabase(const VQProject& project, const std::string& path)
    {
        writeProjectDatabase(project, path);
    }
    // Opens the path with a listener attached; the error's text, or nothing when the read succeeded.
    std::optional<std::string> open(const std::string& path, const std::string& type = ownType)
    {
        document = std::make_unique<VQDocument>();
        document->setFileURL(path);
        attach();
        std::optional<std::string> error;
        const bool read = document->readFromURL(path, type, &error);
        EXPECT_EQ(read, !error.has_value());
        // The pictures the open did not wait for come in as the run loop goes on.
        EXPECT_TRUE(picturesRead(*document));
        return error;
    }

    Folder folder;
};

} // namespace velquine::testing
