#pragma once

// The bounds the picture reader puts on itself before it reads a picture (PictureReader).

#include <cstdint>
#include <string>
#include <vector>

namespace velquine {

class PictureSandbox {
public:
    // Gives up every right to the file system but reading beneath the folders (and then files are only read),
    // and every network and signal right the kernel's Landlock can take away. False where the kernel does not
    // offer Landlock, and under the sanitizers; what it offers is taken whatever its version.
    static bool restrictTo(const std::vector<std::string>& readableFolders);
    // The Landlock version the kernel offers, 0 for none.
    static int landlockVersion();
    // The folders the font database reads fonts and its caches from.
    static std::vector<std::string> fontFolders();

    // The process may map at most this much more memory than it has mapped now; false when the limit cannot be
    // set. Not under the sanitizers, whose shadow memory is mapped whole at the start.
    static bool limitMemory(std::int64_t megabytesMore);
    // Each picture may take the seconds of processor time (three times as many under the sanitizers), counted
    // from startPicture(): the process is then ended (SIGXCPU). Whatever it does with that signal, the kernel
    // ends it (SIGKILL) once it has taken, from now on, the time of two pictures at that bound and a second
    // more; it reads another picture only while roomForAnotherPicture(). False when either bound cannot be set.
    static bool limitProcessorTime(int seconds);
    static void startPicture();
    static void endPicture();
    static bool roomForAnotherPicture();
    // The processor time the process has taken, in seconds.
    static double processorSecondsUsed();
    // Whether this is a build with the sanitizers, whose code runs a few times slower, and how many times: the
    // bounds of time are that many times as long.
    static bool underSanitizer();
    static int slowdown();
    // Writes no byte to any file: a write to one fails (RLIMIT_FSIZE 0, its signal SIGXFSZ ignored), as does a
    // write to a pipe or socket whose reader has gone (SIGPIPE ignored); pipes and sockets are written as before.
    // False when the limit cannot be set, and under the sanitizers, whose reports may go to a file.
    static bool limitWrites();
    // No core file for an end by a signal, and SIGXCPU ending the process as it does by default.
    static void endQuietly();
};

} // namespace velquine
