/*
 * Defines the probe accessor, whose function-local static is built on the first call.
 */
#include "AddOnProbe.h"

namespace drvtest {

AddOnProbe& addOnProbe() noexcept
{
    static AddOnProbe probe;
    return probe;
}

} // namespace drvtest
