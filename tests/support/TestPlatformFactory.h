#pragma once
// The stand-in platform as every test uses it: its folder is a test folder
// "drvtest-platform-XXXXXX" (see TempDir), so a death test's child leaves
// none behind.

#include "StandInPlatform.h"
#include "TestLock.h"
#include "TempDir.h"

#include <unistd.h>

namespace drvtest {

class TestPlatformFactory : public qvplatform::StandInPlatform {
public:
    explicit TestPlatformFactory(Install install = Install::asInstance)
        : StandInPlatform(makeUnmanagedTempDir("platform"), install)
    {
    }

    /// A full disk for the files the core makes from now on: each new name
    /// is a link to /dev/full, which opens and takes no byte ("no space
    /// left on device"). The links are the test's to remove.
    void fillDisk() noexcept { diskFull_ = true; }
    int createFile(const RWWString& path) override
    {
        if (!diskFull_)
            return StandInPlatform::createFile(path);
        return ::symlink("/dev/full", hostPath(path).c_str()) == 0 ? 1 : 0;
    }

private:
    bool diskFull_ = false;
};

} // namespace drvtest
