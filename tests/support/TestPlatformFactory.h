#pragma once
// The stand-in platform as every test uses it: its folder is a test folder
// "drvtest-platform-XXXXXX" (see TempDir), so a death test's child leaves
// none behind.

#include "StandInPlatform.h"
#include "TestLock.h"
#include "TempDir.h"

namespace drvtest {

class TestPlatformFactory : public qvplatform::StandInPlatform {
public:
    explicit TestPlatformFactory(Install install = Install::asInstance)
        : StandInPlatform(makeUnmanagedTempDir("platform"), install)
    {
    }
};

} // namespace drvtest
