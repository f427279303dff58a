#pragma once
// The platform's StandInLock under the name the tests use.

#include "StandInLock.h"

namespace drvtest {

using TestLock = qvplatform::StandInLock;

} // namespace drvtest
