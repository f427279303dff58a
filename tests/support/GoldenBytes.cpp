/*
 * Compares output bytes with an expected run or with a golden file below DRV_SOURCE_DIR, and words
 * the failure for a test log. The file check ends in the byte comparison, which finds the first
 * difference and prints a hex window of each side there. With UPDATE_GOLDEN=1 the same call writes
 * the golden file and compares nothing.
 */
#include "GoldenBytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace drvtest {

Bytes toBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Shows up to eight bytes before `at`, the byte itself in brackets, and up to seven after it:
// offset 20 gives 12 to 27, offset 3 gives 0 to 10. When `at` is the end of the shorter run,
// nothing is bracketed.
static std::string hexWindow(std::span<const std::uint8_t> b, std::size_t at)
{
    std::ostringstream os;
    std::size_t from = at > 8 ? at - 8 : 0;
    std::size_t to = std::min(b.size(), at + 8);
    char buf[8];
    for (std::size_t i = from; i < to; ++i) {
        std::snprintf(buf, sizeof buf, i == at ? "[%02X]" : " %02X", b[i]);
        os << buf;
    }
    return os.str();
}

::testing::AssertionResult sameBytes(std::span<const std::uint8_t> expected,
                                     std::span<const std::uint8_t> actual)
{
    std::size_t n = std::min(expected.size(), actual.size());
    std::size_t i = 0;
    // If one run is a prefix of the other, this stops at the shorter length, and the size check
    // below still makes it a mismatch.
    while (i < n && expected[i] == actual[i])
        ++i;
    if (i == n && expected.size() == actual.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "bytes differ at offset " << i << " (expected " << expected.size() << " bytes, got "
           << actual.size() << ")\n  expected:" << hexWindow(expected, i)
           << "\n  actual:  " << hexWindow(actual, i);
}

::testing::AssertionResult matchesGoldenFile(const std::string& relativePath,
                                             std::span<const std::uint8_t> actual)
{
    std::filesystem::path path = std::filesystem::path(DRV_SOURCE_DIR) / relativePath;
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(actual.data()),
                  static_cast<std::streamsize>(actual.size()));
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure()
               << "missing golden file " << path << " (run with UPDATE_GOLDEN=1 to create it)";
    Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sameBytes(expected, actual) << "\n  golden file: " << path;
}

} // namespace drvtest
