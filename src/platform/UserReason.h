#pragma once

// What the user reads of a failure. Our own errors say what went wrong in the user's words; the standard library's
// words for memory running out ("std::bad_alloc", "basic_string::_M_create") say nothing to a user, and a sentence
// of ours stands in their place.

#include <exception>
#include <string>
#include <string_view>

namespace velquine {

namespace UserReason {

// Memory ran out opening or reading a file in.
inline constexpr std::string_view tooLargeToOpen = "It is too large to open: there is not enough memory for it.";
// Memory ran out saving or exporting.
inline constexpr std::string_view noMemoryToSave = "There is not enough memory to save it.";
inline constexpr std::string_view noMemoryToExport = "There is not enough memory to export it.";
// Memory ran out printing, copying, or changing the map through the clipboard (which is left as it was).
inline constexpr std::string_view noMemoryToPrint = "There is not enough memory to print it.";
inline constexpr std::string_view noMemoryToCopy = "There is not enough memory to copy it.";
inline constexpr std::string_view noMemoryToCut = "There is not enough memory to cut it: the map is as it was.";
inline constexpr std::string_view noMemoryToPaste = "There is not enough memory to paste it: the map is as it was.";
inline constexpr std::string_view noMemoryToDuplicate =
    "There is not enough memory to duplicate it: the map is as it was.";
// Memory ran out opening the file of that name, reading it or making its window.
std::string noMemoryToOpen(const std::string& name);
// Memory ran out in work that had no sentence of its own.
inline constexpr std::string_view noMemoryToFinish =
    "There is not enough memory to finish what Velquine was doing. Your maps are open as they were.";

// Whether the failure is memory running out: std::bad_alloc (OutOfMemory among them), std::length_error (a length
// past what the library can hold, asked for by a size read from outside), or a thread the system could not make
// (std::system_error of EAGAIN or ENOMEM: its stack is memory too).
bool isOutOfMemory(const std::exception& failure);

// The failure's text for the user: when memory ran out, the sentence an OutOfMemory carries, else whenOutOfMemory;
// else what().
std::string of(const std::exception& failure, std::string_view whenOutOfMemory);

// What keeps the folder from taking a file, by the system's error number: "There is not enough free space in
// “F”." for a full disk or quota, "“F” is on a disk that can only be read.", "Velquine may not write in “F”.",
// else "“F” can not be written to: " and the system's text.
std::string folderProblem(const std::string& folder, int errorNumber);

} // namespace UserReason

} // namespace velquine
