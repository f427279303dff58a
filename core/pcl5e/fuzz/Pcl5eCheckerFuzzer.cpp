// Arbitrary bytes through the PCL 5e checker, framed and bare: it must
// report, never crash or read past the input.
#include "Pcl5eChecker.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    auto framed = drvtest::pcl5e::checkPcl5e(bytes);
    auto bare = drvtest::pcl5e::checkPcl5e(bytes, drvtest::pcl5e::Options::bare());
    (void)framed.summary();
    (void)bare.summary();
    return 0;
}
