#pragma once

// The picture reader: a process of the program's own that decodes pictures for it, so that a decoder that runs
// for ever, takes gigabytes or crashes on a crafted file costs that process alone.
//
// It is handed bytes through its standard input (PictureMessages) and answers each request on its standard
// output with the picture fitted into the box asked for, or the reason it refused it, until its input ends. Its
// standard error is a pipe the program that started it reads into its log, within a bound. It opens nothing of
// its own, works in the root folder, and is started with an empty environment. Once Qt's image plugins and the font database are loaded
// it gives up, where the system offers that, every right to the file system but reading fonts, and every
// network and signal right (Landlock); it may write no byte to a file (RLIMIT_FSIZE 0: the write fails); and it
// lets the kernel end it at any system call beyond those reading a picture needs: reads and writes on the
// descriptors it has, opening files to read (not as a path alone, O_PATH), memory, futexes, threads, the clock
// (seccomp: SIGSYS). The operating system ends it once a picture has taken its processor time (SIGXCPU, and
// SIGKILL past what it may take in all) and refuses it memory past its bound (RLIMIT_AS). The program that
// started it tells those ends apart by how it ended.

#include <array>
#include <cstdint>
#include <string>

namespace velquine {

class PictureReader {
public:
    // The name of the reader's program, installed beside the editor's.
    static constexpr const char* programName = "velquine-picture-reader";
    // Its arguments: each bound's option, followed by the number.
    static constexpr const char* processorOption = "--processor-seconds";
    static constexpr const char* memoryOption = "--memory-megabytes";
    // NAME=VALUE of one of the variables the font configuration reads (fontVariables): the reader's own
    // environment is empty.
    static constexpr const char* fontOption = "--font-setting";
    static constexpr std::array<const char*, 7> fontVariables = {
        "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
        "FONTCONFIG_SYSROOT"};
    // Tests ask the reader what its sandbox lets it do: followed by a call's name (tryCall), it makes that call
    // once set up as for pictures, says what the call returned, and ends.
    static constexpr const char* tryOption = "--try";

    // What the reader may take for one picture. Its memory is counted beyond what it holds once Qt is loaded.
    struct Bounds {
        int processorSeconds = 3;
        int memoryMegabytes = 400;
    };

    // Reads requests on standard input and answers them on standard output until the input ends; the process's
    // exit code. allocationFailed (reset to false as it answers) tells whether an allocation failed since it was
    // last asked: the reader's program counts the failures of its allocator, which runs out where the bound does.
    // filterCalls installs the filter of system calls (the reader's program links the library that builds it);
    // false when the kernel has none.
    static int run(int argc, char** argv, bool (*allocationFailed)(), bool (*filterCalls)());
    // Written to standard output in place of a reply when memory runs out where nothing can go on.
    static void answerOutOfMemory();

    // The sentences a refusal for a bound gives.
    static std::string tookTooLong(int processorSeconds);
    static std::string neededTooMuch(int memoryMegabytes);
};

} // namespace velquine
