#pragma once
// A temporary folder for a test, removed with what it holds however the
// test ends (a failed assertion returns early).

#include "GoldenBytes.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace tltest {

class TempDir {
public:
    explicit TempDir(const std::string& tag) : path_(drvtest::makeTempDir(tag)) {}
    TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir& operator=(TempDir&&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tltest
