// Arbitrary bytes through the PCL XL checker, as a whole framed job and as a
// bare token sequence: it must report, never crash or read past the input.
#include "PclXlChecker.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    auto whole = drvtest::pclxl::checkPclXl(bytes);
    auto fragment = drvtest::pclxl::checkPclXl(bytes, drvtest::pclxl::Options::fragment());
    (void)whole.summary();
    (void)fragment.summary();
    return 0;
}
