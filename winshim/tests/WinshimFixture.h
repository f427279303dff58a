#pragma once
// A fresh state directory per test, and helpers to place files in it.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace winshimtest {

class WinshimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The host path of a Windows path (fails the test when unmappable).
    std::string host(std::u16string_view windowsPath) const;
    /// Writes a file at a Windows path, making its folders.
    void place(std::u16string_view windowsPath, std::string_view bytes) const;
    /// Copies a host file to a Windows path.
    void placeCopy(const std::string& hostFile, std::u16string_view windowsPath) const;
    std::string read(const std::string& hostFile) const;

    drvtest::TempDir state_{"winshim"};
};

} // namespace winshimtest
