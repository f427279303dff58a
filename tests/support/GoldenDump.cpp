// The dumper form of matchesGoldenFile: the byte comparison of GoldenBytes,
// followed on a mismatch by a diff of both outputs in readable form.
#include "GoldenBytes.h"

#include "DumpDiff.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace drvtest {

::testing::AssertionResult matchesGoldenFile(const std::string& relativePath,
                                             std::span<const std::uint8_t> actual, const GoldenDumper& dumper)
{
    ::testing::AssertionResult result = matchesGoldenFile(relativePath, actual);
    if (result || !dumper)
        return result;
    std::ifstream in(std::filesystem::path(DRV_SOURCE_DIR) / relativePath, std::ios::binary);
    if (!in)
        return result;
    Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return result << "\n  dump diff (golden -> actual):\n"
                  << unifiedDiff(dumper(expected), dumper(actual), "golden", "actual");
}

} // namespace drvtest
