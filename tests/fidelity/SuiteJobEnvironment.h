#pragma once

#include "JobRunner.h"
#include "TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace drvtest {

/// The job environment a whole test suite plays its jobs in, over a state
/// folder of its own that is removed with it.
class SuiteJobEnvironment {
public:
    void open(const std::string& tag)
    {
        state_ = makeUnmanagedTempDir(tag);
        environment_ = std::make_unique<jobtext::JobEnvironment>(state_);
    }
    void close()
    {
        environment_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(state_, ignored);
    }
    jobtext::JobEnvironment* get() const noexcept { return environment_.get(); }

private:
    std::string state_;
    std::unique_ptr<jobtext::JobEnvironment> environment_;
};

} // namespace drvtest
