// The desktop's clock: the calendar time in whole seconds, read once at
// start-up to seed the first terrain.
#include "app/shell.h"

#include <ctime>

std::uint32_t clockSeed()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}
