/*
 * Turns exceptions and system error numbers into sentences for the user, putting a sentence
 * supplied by the caller in place of the library's texts for memory running out.
 */
#include "platform/UserReason.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/OutOfMemory.h"

namespace velquine {

bool UserReason::isOutOfMemory(const std::exception& failure)
{
    // A system_error is judged by its code alone: EAGAIN or ENOMEM counts, and any other code does
    // not.
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure))
        return system->code() == std::errc::resource_unavailable_try_again
            || system->code() == std::errc::not_enough_memory;
    return dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure);
}

std::string UserReason::of(const std::exception& failure, std::string_view whenOutOfMemory)
{
    // An OutOfMemory that told its own sentence wins over the caller's; one that did not goes
    // through isOutOfMemory like any other failure.
    if (const auto* own = dynamic_cast<const OutOfMemory*>(&failure); own && own->told())
        return own->what();
    return isOutOfMemory(failure) ? std::string(whenOutOfMemory) : std::string(failure.what());
}

std::string UserReason::noMemoryToOpen(const std::string& name)
{
    return "The document \u201c" + name + "\u201d could not be opened. " + std::string(tooLargeToOpen);
}

std::string UserReason::folderProblem(const std::string& folder, int errorNumber)
{
    const std::string quoted = "\u201c" + folder + "\u201d";
    // A full disk and a full quota both read as lack of space; EACCES and EPERM both read as lack
    // of permission.
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return "There is not enough free space in " + quoted + ".";
    case EROFS:
        return quoted + " is on a disk that can only be read.";
    case EACCES:
    case EPERM:
        return "Velquine may not write in " + quoted + ".";
    default:
        // Any other number, EIO for one, gets the system's own text.
        return quoted + " can not be written to: " + std::strerror(errorNumber) + ".";
    }
}

} // namespace velquine
