#include "platform/UserReason.h"

#include <new>
#include <stdexcept>

namespace velquine {

bool UserReason::isOutOfMemory(const std::exception& failure)
{
    return dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure);
}

std::string UserReason::of(const std::exception& failure, std::string_view whenOutOfMemory)
{
    return isOutOfMemory(failure) ? std::string(whenOutOfMemory) : std::string(failure.what());
}

} // namespace velquine
